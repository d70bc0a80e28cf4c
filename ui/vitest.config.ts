import { availableParallelism } from "node:os";
import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { appVersion } from "./scripts/app_version.mjs";
import { TEST_LIMIT_MS } from "./src/testing/patience";

// Dates are shown in the computer's own zone; tests run in China time so their tables hold anywhere.
process.env.TZ = "Asia/Shanghai";

export default defineConfig({
  plugins: [react()],
  define: { __APP_VERSION__: JSON.stringify(appVersion()) },
  test: {
    // Queries by role and name read the computed style of every candidate and of each node its name
    // is made from; jsdom from version 29 on computes styles several times faster than 28 did, which
    // took the daily page's tests from seconds to under one each.
    environment: "jsdom",
    // The browser tests' own helpers are tested beside them, in Node.
    include: ["src/**/*.test.{ts,tsx}", "e2e/support/*.test.mjs"],
    restoreMocks: true,
    setupFiles: ["src/testSetup.ts"],
    // Several engineers and CI share small machines; a slow test is not a failed one.
    testTimeout: TEST_LIMIT_MS,
    hookTimeout: TEST_LIMIT_MS,
    // One worker per core the run may use (a taskset affinity included), at least two: the main
    // process mostly hands out files, so the default of one fewer than the cores halves the run on
    // a two-core machine.
    maxWorkers: Math.max(2, availableParallelism()),
  },
});
