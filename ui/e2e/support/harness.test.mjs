// @vitest-environment node
// A browser test file must end with its summary line whatever goes wrong in it, since the runner
// reads the counts from that line: each case runs a small file that uses the harness as the test
// files do, in a Node process of its own, and reads what it printed.
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";
import { afterAll, describe, expect, it } from "vitest";

const harness = pathToFileURL(join(import.meta.dirname, "harness.mjs")).href;
const dir = mkdtempSync(join(tmpdir(), "tolvane-harness-"));
afterAll(() => rmSync(dir, { recursive: true, force: true }));

/** Runs `body` as a test file's code after the harness's imports; resolves with its output and status. */
function runFile(name, body) {
  const file = join(dir, `${name}.mjs`);
  writeFileSync(
    file,
    `import { spawn } from "node:child_process";
import { checkCount, endsWithTheFile, stepRunner } from ${JSON.stringify(harness)};
const pause = (ms) => new Promise((done) => setTimeout(done, ms));
${body}`,
  );
  return new Promise((resolve) => {
    const child = spawn(process.execPath, [file], { stdio: ["ignore", "pipe", "pipe"] });
    let out = "";
    child.stdout.on("data", (chunk) => (out += chunk));
    child.stderr.on("data", (chunk) => (out += chunk));
    child.on("exit", (status) => resolve({ lines: out.trimEnd().split("\n"), status }));
  });
}

describe("a browser test file's summary", () => {
  it.each([
    {
      name: "an error thrown in a callback fails the step that is running, and the next steps run",
      body: `const { check, summary } = checkCount();
await check("a route handler throws", async () => {
  setTimeout(() => { throw new Error("socket hang up"); }, 0);
  await pause(50);
});
await check("the next step", async () => {});
summary();`,
      expected: [
        "  FAIL a route handler throws",
        "       socket hang up",
        "  ok   the next step",
        "1 passed, 1 failed",
      ],
    },
    {
      name: "a rejection nobody waits for between the steps counts as a failure of its own",
      body: `const { check, summary } = checkCount();
await check("a step", async () => {});
Promise.reject(new Error("lost"));
await pause(50);
await check("another step", async () => {});
summary();`,
      expected: [
        "  ok   a step",
        "  FAIL (outside the steps)",
        "       lost",
        "  ok   another step",
        "2 passed, 1 failed",
      ],
    },
    {
      name: "the file's own code stopping on an error still prints the summary",
      body: `const { step } = stepRunner(${JSON.stringify(join(dir, "shots"))});
await step("a step", null, async () => {});
throw new Error("cannot start the host");`,
      expected: ["  ok   a step", "  FAIL (the file stopped)", "       cannot start the host", "1 passed, 1 failed"],
    },
  ])("$name", async ({ name, body, expected }) => {
    const { lines, status } = await runFile(name.replace(/\W+/g, "-"), body);
    expect(lines).toEqual(expected);
    expect(status).toBe(1);
  });

  it("ends the processes the file started when it stops on an error", async () => {
    const pidFile = join(dir, "child.pid");
    const { lines } = await runFile(
      "children",
      `const child = endsWithTheFile(spawn("sleep", ["300"], { stdio: "ignore" }));
(await import("node:fs")).writeFileSync(${JSON.stringify(pidFile)}, String(child.pid));
checkCount();
throw new Error("stopped");`,
    );
    expect(lines.at(-1)).toBe("0 passed, 1 failed");
    const pid = Number(readFileSync(pidFile, "utf8"));
    // Ended, or a zombie: the machine's first process may be slow to reap what it inherits.
    const alive = () => {
      try {
        return !/^\d+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, "utf8"));
      } catch {
        return false;
      }
    };
    await expect.poll(alive).toBe(false);
  });
});
