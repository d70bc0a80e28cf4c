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

/**
 * Steps that each end with a numbered screenshot in `shots` (emptied first; `shot` adds screenshot
 * options for one step); `finish` prints the summary and ends the process with its status.
 */
export function stepRunner(shots, { omitBackground = false } = {}) {
  rmSync(shots, { recursive: true, force: true });
  mkdirSync(shots, { recursive: true });
  let passed = 0;
  let failed = 0;
  let shotNumber = 0;
  // The next numbered file name in `shots`, also for pictures a step takes itself.
  const shotPath = (name) =>
    join(shots, `${String(++shotNumber).padStart(2, "0")}-${name.replace(/[^a-z0-9]+/gi, "-")}.png`);
  async function step(name, page, body, shot = {}) {
    try {
      await body();
      passed += 1;
      console.log(`  ok   ${name}`);
    } catch (error) {
      failed += 1;
      console.log(
        `  FAIL ${name}\n       ${String(error?.message ?? error)
          .split("\n")
          .join("\n       ")}`,
      );
    }
    if (page) await page.screenshot({ path: shotPath(name), omitBackground, ...shot }).catch(() => {});
  }
  function finish(label) {
    console.log(`${label} screenshots: ${shots}`);
    console.log(`${passed} passed, ${failed} failed`);
    process.exit(failed === 0 ? 0 : 1);
  }
  return { step, finish, shotPath };
}
