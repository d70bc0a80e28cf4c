import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

// Dates are shown in the computer's own zone; tests run in China time so their tables hold anywhere.
process.env.TZ = "Asia/Shanghai";

export default defineConfig({
  plugins: [react()],
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.{ts,tsx}"],
    restoreMocks: true,
    setupFiles: ["src/testSetup.ts"],
    // Several engineers and CI share small machines; a slow test is not a failed one.
    testTimeout: 20_000,
  },
});
