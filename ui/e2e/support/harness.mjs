// What every browser test file needs around its steps: the checks, a step runner that photographs
// each step and counts it, the closing "N passed, N failed" line, and the working-day settings most
// scenarios adopt their pet with.
import { existsSync, mkdirSync, rmSync } from "node:fs";
import { join } from "node:path";

/** Ends the run at once unless TOLV_HOST names a built tolv-host. */
export function requireHost(host) {
  if (host && existsSync(host)) return;
  console.error("e2e: set TOLV_HOST to the built tolv-host");
  console.log("0 passed, 1 failed");
  process.exit(1);
}

/**
 * Ends a process this file started when the file ends, however it ends: a file that stops on an
 * error must not leave a host serving or a program running on the machine.
 */
export function endsWithTheFile(child) {
  process.once("exit", () => {
    if (child.exitCode === null && child.signalCode === null) child.kill("SIGKILL");
  });
  return child;
}

export const assert = (condition, message) => {
  if (!condition) throw new Error(message);
};

export const equal = (actual, expected, what) => {
  const a = JSON.stringify(actual);
  const e = JSON.stringify(expected);
  assert(a === e, `${what}: expected ${e}, got ${a}`);
};

/** A Monday-to-Friday day of 09:00–18:00 in Shanghai with a lunch break, as adopt_pet takes it. */
export const workdaySettings = (changes = {}) => ({
  petName: "小禾",
  salaryMinor: "1200000",
  salaryBasis: "gross",
  workStart: "09:00",
  breakStart: "12:00",
  breakEnd: "13:30",
  workEnd: "18:00",
  weekdays: [1, 2, 3, 4, 5],
  timezone: "Asia/Shanghai",
  confirmedMonths: [],
  overrides: [],
  privacyMode: false,
  alwaysOnTop: true,
  reduceMotion: false,
  ...changes,
});

/** An error's message, indented to stand under the line that names what failed. */
const indented = (error) =>
  String(error?.message ?? error)
    .split("\n")
    .join("\n       ");

/**
 * The count of a test file's checks: `check(name, body)` runs one, prints "ok" or "FAIL" with the
 * reason and resolves with whether it passed; `fail(error)` counts a failure outside the checks,
 * `failures()` tells how many there were so far, and `summary()` prints "N passed, N failed" and
 * ends the process with its status.
 *
 * An error that nothing awaits counts too, so that every file ends with its summary and the runner
 * never meets a crash: one thrown in a route handler, a timer or a listener, or a promise rejected
 * with nobody waiting for it, fails the check that is running (once its body is over), and between
 * checks counts as a failure of its own. When the file's own code stops on an error, that is
 * counted and the summary printed at once.
 */
export function checkCount() {
  let passed = 0;
  let failed = 0;
  let running = null; // The errors that came in while a check ran, or null between checks.
  const report = (name, error) => {
    failed += 1;
    console.log(`  FAIL ${name}${name ? "\n       " : ""}${indented(error)}`);
  };
  function summary() {
    console.log(`${passed} passed, ${failed} failed`);
    process.exit(failed === 0 ? 0 : 1);
  }
  const stray = (error) => {
    if (running) running.push(error);
    else report("(outside the steps)", error);
  };
  process.on("unhandledRejection", stray);
  process.on("uncaughtException", (error, origin) => {
    // With a listener for unhandled rejections in place, a rejection that arrives here is the
    // file's own top-level code giving up: nothing of it runs any more.
    if (origin === "unhandledRejection") {
      report("(the file stopped)", error);
      summary();
    }
    stray(error);
  });
  async function check(name, body) {
    running = [];
    try {
      await body();
    } catch (error) {
      running.unshift(error);
    }
    const errors = running;
    running = null;
    if (errors.length === 0) {
      passed += 1;
      console.log(`  ok   ${name}`);
      return true;
    }
    report(name, errors.map((error) => String(error?.message ?? error)).join("\n"));
    return false;
  }
  return { check, fail: (error) => report("", error), failures: () => failed, summary };
}

/**
 * Steps that each end with a numbered screenshot in `shots` (emptied first; `shot` adds screenshot
 * options for one step); `finish` prints the summary and ends the process with its status.
 */
export function stepRunner(shots, { omitBackground = false } = {}) {
  rmSync(shots, { recursive: true, force: true });
  mkdirSync(shots, { recursive: true });
  const count = checkCount();
  let shotNumber = 0;
  // The next numbered file name in `shots`, also for pictures a step takes itself.
  const shotPath = (name) =>
    join(shots, `${String(++shotNumber).padStart(2, "0")}-${name.replace(/[^a-z0-9]+/gi, "-")}.png`);
  async function step(name, page, body, shot = {}) {
    await count.check(name, body);
    if (page) await page.screenshot({ path: shotPath(name), omitBackground, ...shot }).catch(() => {});
  }
  function finish(label) {
    console.log(`${label} screenshots: ${shots}`);
    count.summary();
  }
  return { step, finish, shotPath };
}
