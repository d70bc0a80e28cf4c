#!/usr/bin/env node
// End-to-end test of the application settings in the real desktop program, under Xvfb with a
// window manager (openbox, so that the desktop's window state is kept as on a user's desktop) and
// WebKit's WebDriver: switching "开机自启" on writes the desktop's autostart entry and switching it
// off removes it again; switching "保持置顶" off takes the pet window out of the always-on-top
// layer (_NET_WM_STATE_ABOVE, read with xprop) and switching it on puts it back. Screenshots of the
// main window land in test-results/preferences-desktop/.
//
//   TOLV_PROGRAM=/path/to/tolvane-desktop-assistant node e2e/preferences_desktop.mjs
//   (or TOLV_HOST=/path/to/build/src/tools/tolv-host: the program is looked for next to it)
//
// Ends with "N passed, N failed".
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { assert, checkCount, equal, workdaySettings } from "./support/harness.mjs";
import { onOwnDisplay, programWindows, removeHome, startProgram } from "./support/desktop.mjs";
import { RUN_MS, until } from "./support/patience.mjs";

const self = fileURLToPath(import.meta.url);
const ui = fileURLToPath(new URL("..", import.meta.url));
const shots = join(ui, "test-results", "preferences-desktop");
const program =
  process.env.TOLV_PROGRAM ??
  (process.env.TOLV_HOST ? resolve(dirname(process.env.TOLV_HOST), "..", "tolvane-desktop-assistant") : "");

if (!program || !existsSync(program)) {
  console.error(`preferences in the desktop program: set TOLV_PROGRAM to the built program (looked at "${program}")`);
  console.log("0 passed, 1 failed");
  process.exit(1);
}

onOwnDisplay(self, RUN_MS);

rmSync(shots, { recursive: true, force: true });
mkdirSync(shots, { recursive: true });
const count = checkCount();
let shotNumber = 0;
function screen(name) {
  execFileSync("import", [
    "-silent",
    "-window",
    "root",
    join(shots, `${String(++shotNumber).padStart(2, "0")}-${name}.png`),
  ]);
}
async function step(name, body) {
  await count.check(name, body);
  screen(name.replace(/[^a-z0-9]+/gi, "-"));
}

/**
 * The id of the program's window of the given height (the window manager may widen a small
 * undecorated window, so the width is not compared).
 */
function windowOfHeight(height) {
  const found = programWindows().find((w) => w.height === height);
  if (!found) throw new Error(`no program window ${height} px high: ${JSON.stringify(programWindows())}`);
  return found.id;
}

/** Whether the window manager keeps the window above the others. */
const keptAbove = (id) =>
  execFileSync("xprop", ["-id", id, "_NET_WM_STATE"], { encoding: "utf8" }).includes("_NET_WM_STATE_ABOVE");

const home = mkdtempSync(join(tmpdir(), "tolvane-preferences-desktop-"));
const autostartEntry = join(home, "config", "autostart", "tolvane-desktop-assistant.desktop");
const windowManager = spawn("openbox", ["--sm-disable"], { stdio: "ignore" });
let run = null;
try {
  // The window manager has to run before the program maps its windows.
  await until("the window manager to start", () =>
    /window id # 0x/.test(execFileSync("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"], { encoding: "utf8" })),
  );
  run = await startProgram(program, home);
  const { session, on } = run;
  const invoke = (command, args = {}) => session.runAsync((c, a) => window.__TOLVANE__.invoke(c, a), command, args);
  const switchNamed = (name) =>
    session.pick(
      `switch "${name}"`,
      (label) => document.querySelector(`[role="switch"][aria-label="${label}"]:not([disabled])`),
      [name],
    );
  const checked = (name) =>
    session.run(
      (label) => document.querySelector(`[role="switch"][aria-label="${label}"]`)?.getAttribute("aria-checked"),
      name,
    );
  const toast = (text) =>
    session.waitFor(
      `the toast "${text}"`,
      (t) => [...document.querySelectorAll(".action-toast p")].some((p) => p.textContent === t),
      [text],
    );

  await on("main");
  await session.waitFor("the page", () => document.readyState === "complete" && window.__TOLVANE__);
  await invoke("setup_privacy", { password: "tolv2026", confirmation: "tolv2026" });
  await invoke("adopt_pet", { settings: workdaySettings(), requestId: "preferences-desktop-adopt" });
  // The navigation the tray and the hover panel use leads to the settings section.
  await session.waitFor("the side bar", () => document.querySelector('nav[aria-label="偏好设置"]'));
  await invoke("open_main", { section: "settings" });
  await session.waitFor("the settings section", () =>
    [...document.querySelectorAll(".preferences-card h2")].some((h) => h.textContent === "我的小伙伴"),
  );

  await step("start at log-in on writes the desktop's autostart entry, off removes it", async () => {
    assert(!existsSync(autostartEntry), `an autostart entry before the switch: ${autostartEntry}`);
    await session.click(await switchNamed("开机自启"));
    await toast("开机自启已开启");
    equal(await checked("开机自启"), "true", "switch after turning it on");
    const entry = readFileSync(autostartEntry, "utf8");
    assert(/^Exec=.*--autostart$/m.test(entry), `autostart entry without the start-up flag:\n${entry}`);
    await session.click(await switchNamed("开机自启"));
    await toast("开机自启已关闭");
    await until("the autostart entry to go", () => !existsSync(autostartEntry));
  });

  await step("keep on top off and on changes the pet window's state", async () => {
    const pet = windowOfHeight(210);
    await until("the window manager to keep the pet above", () => keptAbove(pet));
    await session.click(await switchNamed("保持置顶"));
    await toast("保持置顶已关闭。");
    await until("the pet window to leave the above layer", () => !keptAbove(pet));
    equal((await invoke("get_snapshot")).data.settings.alwaysOnTop, false, "stored keep-on-top");
    await session.click(await switchNamed("保持置顶"));
    await toast("保持置顶已开启。");
    await until("the pet window to be kept above again", () => keptAbove(pet));
  });
} catch (error) {
  count.fail(error);
} finally {
  await run?.stop();
  windowManager.kill("SIGTERM");
  removeHome(home);
}

if (count.failures() > 0 && run?.errors()) console.log(`program's standard error:\n${run.errors()}`);
console.log(`preferences desktop screenshots: ${shots}`);
count.summary();
