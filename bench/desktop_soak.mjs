#!/usr/bin/env node
// desktop_soak: whether the desktop program's processes grow with use. It drives the real program
// under Xvfb with a window manager (openbox) and a compositor (xcompmgr), with real pointer and key
// input (xdotool), as a user would over a working day, and samples the proportional set size (PSS,
// /proc/PID/smaps_rollup) of the program, of each of WebKit's web processes (named after the pages
// they serve) and of its network process. Run it by hand (it is not part of the test run):
//
//   node bench/desktop_soak.mjs PROGRAM TOLV_HOST [--minutes=60] [--showings=1000]
//       [--reference-minutes=10] [--sample-seconds=30] [--step-seconds=20] [--shots=DIR]
//
// e.g. node bench/desktop_soak.mjs build/release/src/tolvane-desktop-assistant \
//          build/release/src/tools/tolv-host
// A short try: --minutes=4 --reference-minutes=1 --showings=20 --sample-seconds=10. A smoke run that
// only shows that it runs (about a minute): --minutes=0.5 --reference-minutes=0.25 --showings=2
// --sample-seconds=2.
//
// Two phases on one start of the program, on a fresh data folder with an adopted pet:
//   use     for --minutes: every --step-seconds one action, in turn: the pointer rests on the pet
//           until the hover panel shows and then moves away; a click on the pet opens the main
//           window; four sections of the main window are visited from its side bar; the main window
//           is closed (Alt+F4); the panel is shown twice more; then the desktop is left alone for
//           four minutes, long enough for the pet to start wandering.
//   hover   --showings showings of the hover panel in a row (the pointer rests 1.5 s on the pet
//           once the panel is up, then 1.2 s away once it is down).
// It prints each process's level after the first --reference-minutes, its growth per hour over the
// rest of the use phase and the growth per 100 showings of the hover phase, each also as a ratio to
// that level. With --shots, a picture of the screen after the first of each kind of action is
// saved in DIR, to see that the actions do what they say. The goals: no process grows by more than 10 % of it over an hour of use, and 1,000
// showings add under 10 MiB.
//
// The care tasks and the lunch and end-of-work reminders are switched off in the data folder: their
// cards hold the hover panel back while they are up, and a card waits for the user.
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { cpus, loadavg, tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { onOwnDisplay, programWindows, removeHome } from "../ui/e2e/support/desktop.mjs";
import { workdaySettings } from "../ui/e2e/support/harness.mjs";
import { lineHost } from "../ui/e2e/support/host.mjs";
import { until } from "../ui/e2e/support/patience.mjs";
import { screenCamera, windowState } from "../ui/e2e/support/xscreen.mjs";
import { soakRows, soakTable, withinGoals } from "./soak_figures.mjs";

const usage =
  "usage: node bench/desktop_soak.mjs PROGRAM TOLV_HOST [--minutes=60] [--showings=1000] " +
  "[--reference-minutes=10] [--sample-seconds=30] [--step-seconds=20]";
const positional = process.argv.slice(2).filter((arg) => !arg.startsWith("--"));
const option = (name, fallback) => {
  const found = process.argv.find((arg) => arg.startsWith(`--${name}=`));
  const value = found ? Number(found.slice(name.length + 3)) : fallback;
  if (!Number.isFinite(value) || value < 0) {
    console.error(`desktop_soak: --${name} takes a number\n${usage}`);
    process.exit(2);
  }
  return value;
};
if (positional.length < 2) {
  console.error(usage);
  process.exit(2);
}
const program = resolve(positional[0]);
const host = resolve(positional[1]);
const minutes = option("minutes", 60);
const showings = Math.round(option("showings", 1000));
const referenceMinutes = Math.min(option("reference-minutes", 10), minutes);
const sampleMs = option("sample-seconds", 30) * 1000;
const stepMs = option("step-seconds", 20) * 1000;
const shotsDir = process.argv.find((arg) => arg.startsWith("--shots="))?.slice("--shots=".length);
// A showing takes about 3.5 s on a loaded machine; the rest is start-up and settling.
onOwnDisplay(fileURLToPath(import.meta.url), (minutes * 60 + showings * 6 + 900) * 1000);

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const xdotool = (...args) => execFileSync("xdotool", args.map(String));

// --- the data folder ---------------------------------------------------------------------------
/** A work day in a zone where it is late morning now, every day of the week, with no lunch break. */
function soakSettings() {
  const utcHour = new Date().getUTCHours();
  let offset = (11 - utcHour + 24) % 24;
  if (offset > 14) offset -= 24;
  const timezone = offset >= 0 ? `Etc/GMT-${offset}` : `Etc/GMT+${-offset}`;
  return workdaySettings({
    workStart: "06:00",
    breakStart: "14:00",
    breakEnd: "14:00",
    workEnd: "23:00",
    weekdays: [1, 2, 3, 4, 5, 6, 7],
    timezone,
  });
}

async function prepareHome() {
  const home = mkdtempSync(join(tmpdir(), "tolvane-soak-"));
  const dataDir = join(home, "data", "cn.tolvane", "assistant");
  mkdirSync(dataDir, { recursive: true });
  const prepare = lineHost(host, { data: dataDir });
  await prepare.call("setup_privacy", {
    password: "soak2468",
    confirmation: "soak2468",
  });
  await prepare.call("adopt_pet", {
    settings: soakSettings(),
    requestId: "soak-adopt",
  });
  const tasks = await prepare.call("list_daily_tasks");
  await prepare.call("save_task_schedule", {
    schedule: { ...tasks.schedule, enabled: false },
    requestId: "soak-tasks",
  });
  await prepare.call("save_work_reminder_settings", {
    settings: { lunchEnabled: false, offEnabled: false },
  });
  await prepare.end();
  writeFileSync(join(dataDir, "idle-activity.json"), '{"enabled":true}');
  return home;
}

// --- processes -----------------------------------------------------------------------------------
/** The process and every process it started, as { pid, name } (names cut to 15 characters by /proc). */
function processTree(root) {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const name = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (!children.has(ppid)) children.set(ppid, []);
      children.get(ppid).push({ pid: Number(entry), name });
    } catch {
      // The process ended while the list was read.
    }
  }
  const found = [{ pid: root, name: "program" }];
  for (let i = 0; i < found.length; i += 1) found.push(...(children.get(found[i].pid) ?? []));
  return found;
}

/** The process's PSS and its part without the pages of files, in KiB (see bench/soak_figures.mjs). */
function pssOf(pid) {
  try {
    const rollup = readFileSync(`/proc/${pid}/smaps_rollup`, "utf8");
    const field = (name) => Number(new RegExp(`^${name}:\\s+(\\d+)`, "m").exec(rollup)?.[1]);
    const pss = field("Pss");
    const file = field("Pss_File");
    return Number.isFinite(pss) && Number.isFinite(file) ? { pss, own: pss - file } : null;
  } catch {
    return null;
  }
}

/**
 * Names the program's processes after what they serve. The web process that runs when the program
 * has shown its pet serves the pet, hover and reminder pages (they share it); the main window's page
 * loads when that window is first shown, and the web process that starts then serves it.
 */
function processNamer(programPid) {
  const names = new Map([[programPid, "program"]]);
  let webProcesses = 0;
  return {
    /** Names every process of the tree not yet named; `serving` names new web processes. */
    adopt(serving) {
      for (const { pid, name } of processTree(programPid)) {
        if (names.has(pid)) continue;
        if (name.startsWith("WebKitWebProc")) {
          webProcesses += 1;
          const taken = [...names.values()].includes(serving);
          names.set(pid, taken ? `web process ${webProcesses}` : serving);
        } else if (name.startsWith("WebKitNetwork")) names.set(pid, "network process");
        else names.set(pid, `${name} (${pid})`);
      }
    },
    sample() {
      const levels = new Map();
      for (const [pid, label] of names) {
        const level = pssOf(pid);
        if (level !== null) levels.set(label, level);
      }
      return levels;
    },
    labels: () => [...new Set(names.values())],
  };
}

// --- the desktop -----------------------------------------------------------------------------------
/** Asks the X server again when a window went away while it answered (the window manager's frames). */
function retried(read) {
  for (let attempt = 1; ; attempt += 1) {
    try {
      return read();
    } catch (error) {
      if (attempt === 10) throw error;
    }
  }
}
const windowOf = (width, height) =>
  retried(() => programWindows().find((w) => w.width === width && w.height === height));
const stateOf = (window) => retried(() => windowState(window.id));
const shown = (width, height) => {
  const window = windowOf(width, height);
  return Boolean(window && stateOf(window).viewable);
};
const PET = [180, 210];
const HOVER = [360, 548];
const MAIN = [1120, 820];
// Far from the pet, which stands at the right of the screen and wanders along its bottom.
const AWAY = [12, 12];

/** The middle of the pet's figure, where the pointer rests on it. */
function petPoint() {
  const pet = windowOf(...PET);
  if (!pet) throw new Error("the pet window is gone");
  const state = stateOf(pet);
  return [state.x + PET[0] / 2, state.y + Math.round(PET[1] * 0.45)];
}

/** A picture of the screen after the first action of each kind, when --shots names a folder. */
const shotsTaken = new Set();
function shot(name) {
  if (!shotsDir || shotsTaken.has(name)) return;
  shotsTaken.add(name);
  mkdirSync(shotsDir, { recursive: true });
  execFileSync("import", ["-silent", "-window", "root", join(shotsDir, `${shotsTaken.size}-${name}.png`)]);
}

const WAIT = 30_000;
let missedShowings = 0;

/** One showing of the hover panel: the pointer rests on the pet until the panel is up, then leaves. */
async function showHover(restMs = 1500, awayMs = 1200) {
  xdotool("mousemove", ...petPoint());
  try {
    await until("the hover panel to show", () => shown(...HOVER), WAIT);
  } catch {
    missedShowings += 1;
  }
  await sleep(restMs);
  shot("hover");
  xdotool("mousemove", ...AWAY);
  await until("the hover panel to hide", () => !shown(...HOVER), WAIT);
  await sleep(awayMs);
}

/** A click on the pet opens the main window on its dashboard. */
async function openMain() {
  xdotool("mousemove", ...petPoint());
  await sleep(300);
  xdotool("click", 1);
  await until("the main window to show", () => shown(...MAIN), 120_000);
  xdotool("mousemove", ...AWAY);
  shot("main");
}

// The side bar's entries, in the main window at 1120 × 820: 日常陪伴, 桌宠装扮, and at its foot 日常作息
// and 应用设置, then 活跃概览 (the dashboard) again. Places from the top left of the window's page.
const SECTIONS = [
  { name: "daily tasks", x: 90, y: 169 },
  { name: "dress", x: 90, y: 218 },
  { name: "routine", x: 90, y: 733 },
  { name: "settings", x: 90, y: 780 },
  { name: "dashboard", x: 90, y: 121 },
];
let sectionTurn = 0;

async function visitSection() {
  const main = windowOf(...MAIN);
  if (!main || !stateOf(main).viewable) return;
  const state = stateOf(main);
  const section = SECTIONS[sectionTurn++ % SECTIONS.length];
  xdotool("mousemove", state.x + section.x, state.y + section.y);
  xdotool("click", 1);
  xdotool("mousemove", ...AWAY);
  if (shotsDir && !shotsTaken.has(section.name)) {
    await sleep(3_000); // The section's page draws before the picture.
    shot(section.name);
  }
}

async function closeMain() {
  const main = windowOf(...MAIN);
  if (!main || !stateOf(main).viewable) return;
  xdotool("windowactivate", "--sync", main.id);
  xdotool("key", "alt+F4");
  await until("the main window to close", () => !shown(...MAIN), WAIT);
  shot("closed");
}

const USE_ROUND = [
  showHover,
  openMain,
  visitSection,
  visitSection,
  visitSection,
  visitSection,
  closeMain,
  showHover,
  showHover,
  "wander",
];
const WANDER_MS = 240_000;

// --- the run -------------------------------------------------------------------------------------
const helpers = [];
const started = (command, args) => {
  const child = spawn(command, args, { stdio: "ignore" });
  helpers.push(child);
  return child;
};

for (const tool of ["openbox", "xcompmgr", "xdotool", "xprop", "import"]) {
  try {
    execFileSync("sh", ["-c", `command -v ${tool}`], { stdio: "ignore" });
  } catch {
    console.error(`desktop_soak: ${tool} is missing (Debian: openbox, xcompmgr, xdotool, x11-utils, imagemagick)`);
    process.exit(1);
  }
}
const home = await prepareHome();
let app = null;
try {
  console.log(
    `machine: ${cpus().length} cores, load ${loadavg()
      .map((l) => l.toFixed(2))
      .join(" ")}; use ${minutes} min (level after ${referenceMinutes} min), ${showings} showings`,
  );
  started("openbox", ["--sm-disable"]);
  started("xcompmgr", []);
  await until("the window manager", () => {
    try {
      return /_NET_SUPPORTING_WM_CHECK\(WINDOW\)/.test(execFileSync("xprop", ["-root"], { encoding: "utf8" }));
    } catch {
      return false;
    }
  });

  app = spawn(program, [], {
    stdio: ["ignore", "ignore", "inherit"],
    env: {
      ...process.env,
      XDG_DATA_HOME: join(home, "data"),
      XDG_CONFIG_HOME: join(home, "config"),
      XDG_CACHE_HOME: join(home, "cache"),
    },
  });
  const startedAt = Date.now();
  await until("the pet to show", () => shown(...PET), 120_000);
  // Its page has drawn the pet on the screen: the program has started as a user sees it.
  mkdirSync(join(home, "pictures"));
  await screenCamera(join(home, "pictures")).painted("pet", stateOf(windowOf(...PET)), 50, 120_000);
  const namer = processNamer(app.pid);
  namer.adopt("small windows' pages");

  const samples = [];
  const take = (phase, extra = {}) => {
    namer.adopt("main window's page");
    const sample = {
      phase,
      minute: (Date.now() - startedAt) / 60_000,
      levels: namer.sample(),
      ...extra,
    };
    samples.push(sample);
    return sample;
  };
  const line = (sample) =>
    `${sample.minute.toFixed(1).padStart(6)} min  ${[...sample.levels]
      .map(([label, { pss, own }]) => `${label} ${(pss / 1024).toFixed(1)} (own ${(own / 1024).toFixed(1)})`)
      .join(", ")} MiB`;

  // The use phase: one action per step on a fixed schedule, a sample on another.
  console.log("use:");
  const useEnds = startedAt + minutes * 60_000;
  let nextSample = Date.now();
  let nextStep = Date.now();
  let turn = 0;
  while (Date.now() < useEnds) {
    const now = Date.now();
    if (now >= nextSample) {
      const sample = take("use");
      if (samples.length % Math.max(1, Math.round(120_000 / sampleMs)) === 1) console.log(line(sample));
      nextSample += sampleMs;
    }
    if (now >= nextStep) {
      const action = USE_ROUND[turn++ % USE_ROUND.length];
      if (action === "wander") nextStep = now + Math.min(WANDER_MS, Math.max(0, useEnds - now));
      else {
        await action();
        nextStep += stepMs;
      }
      continue;
    }
    await sleep(Math.min(nextSample, nextStep, useEnds) - Date.now());
  }
  await closeMain().catch(() => {});

  // The hover phase: showings in a row, a sample every hundred.
  console.log("hover:");
  // Before and after the showings: a pause, then three samples.
  const settle = async () => {
    await sleep(Math.min(20_000, 2 * sampleMs));
    for (let i = 0; i < 3; i += 1) {
      take("hover", { showing: done, settled: true });
      await sleep(Math.min(5_000, sampleMs / 2));
    }
  };
  let done = 0;
  await settle();
  console.log(line(samples[samples.length - 1]));
  while (done < showings) {
    await showHover();
    done += 1;
    if (done % 100 === 0) console.log(line(take("hover", { showing: done })));
  }
  await settle();
  console.log(line(samples[samples.length - 1]));

  // The figures.
  const windowMinutes = Math.min(3, referenceMinutes / 2, minutes / 3);
  const rows = soakRows(samples, {
    labels: namer.labels(),
    minutes,
    referenceMinutes,
    windowMinutes,
    showings,
  });
  console.log(`\n${soakTable(rows, { referenceMinutes, showings })}`);
  console.log(
    `(MiB. PSS: at ${referenceMinutes} min, the mean over the ${windowMinutes} min before; own: PSS less the pages ` +
      `of files; growth/hour: the slope of own after ${referenceMinutes} min; per 100: the slope of own over the ` +
      `hover phase; ratios to the PSS at ${referenceMinutes} min)`,
  );
  if (missedShowings > 0) console.log(`the hover panel did not show ${missedShowings} times`);
  if (rows.length === 0) console.log(`no figures: no sample of use was taken by minute ${referenceMinutes}`);
  console.log(
    `goals (under 10 % an hour, under 10 MiB per 1,000 showings): ${withinGoals(rows, showings) ? "met" : "NOT met"}`,
  );
  console.log(
    `machine load at the end: ${loadavg()
      .map((l) => l.toFixed(2))
      .join(" ")}`,
  );
} finally {
  if (app && app.exitCode === null) {
    app.kill("SIGTERM");
    await Promise.race([new Promise((done) => app.once("exit", done)), sleep(5_000)]);
    if (app.exitCode === null) app.kill("SIGKILL");
  }
  for (const child of helpers) child.kill("SIGTERM");
  removeHome(home);
}
