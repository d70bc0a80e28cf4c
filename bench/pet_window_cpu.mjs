#!/usr/bin/env node
// Benchmark, run by hand (not part of the test run): the CPU time of the pet window's web process
// in the real desktop program under Xvfb (software rendering), over one window of time each
//   1. with moonbud, the 3-D pet, standing idle (idle wandering off),
//   2. with the 2-D pet,
//   3. with an empty page (a static file of the page set) in the same window,
// and each of the first two as a ratio to the third. The GPU process and the program's own process
// are shown too, since WebGL may draw there. moonbud is earned for real: tolv-host lives a working
// week of care on a fresh data folder, claims it and makes it active; the program then starts on
// that folder.
//
//   node bench/pet_window_cpu.mjs PROGRAM TOLV_HOST [SECONDS=60]
//
// The goal for the idle 3-D pet is under 5 % of one core.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { onOwnDisplay, startProgram } from "../ui/e2e/support/desktop.mjs";
import { workdaySettings } from "../ui/e2e/support/harness.mjs";
import { lineHost } from "../ui/e2e/support/host.mjs";
import { WEEK_START, earnMoonbud } from "../ui/e2e/support/week.mjs";

const [programArg, hostArg, secondsArg] = process.argv.slice(2);
if (!programArg || !hostArg) {
  console.error("usage: node bench/pet_window_cpu.mjs PROGRAM TOLV_HOST [SECONDS=60]");
  process.exit(2);
}
onOwnDisplay(fileURLToPath(import.meta.url), 30 * 60_000);

const program = resolve(programArg);
const host = resolve(hostArg);
const seconds = Number(secondsArg ?? 60);
const ticksPerSecond = Number(execFileSync("getconf", ["CLK_TCK"], { encoding: "utf8" }).trim());
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

const SETTINGS = workdaySettings();

/** CPU ticks (user + system) of a process, from /proc. */
function ticks(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return Number(fields[11]) + Number(fields[12]);
}

/** The program's helper processes: { pid, name }. */
function helpers(parent) {
  const found = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const name = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
      const ppid = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      if (ppid === parent && name.startsWith("WebKit")) found.push({ pid: Number(entry), name });
    } catch {
      // The process ended while the list was read.
    }
  }
  return found;
}

const home = mkdtempSync(join(tmpdir(), "tolvane-cpu-bench-"));
const dataDir = join(home, "data", "cn.tolvane", "assistant");
mkdirSync(dataDir, { recursive: true });
let run = null;
try {
  console.log("preparing the data folder: a week of care earns moonbud");
  const prepare = lineHost(host, { data: dataDir, clock: WEEK_START });
  await prepare.call("setup_privacy", { password: "tolv2026", confirmation: "tolv2026" });
  await prepare.call("adopt_pet", { settings: SETTINGS, requestId: "adopt-bench" });
  await earnMoonbud(prepare.call, prepare.setClock);
  await prepare.end();
  // The pet stands still: no idle wandering.
  writeFileSync(join(dataDir, "idle-activity.json"), '{"enabled":false}');

  run = await startProgram(program, home);
  const { session, on } = run;
  await on("pet");
  await session.waitFor("moonbud's canvas", () => document.querySelector(".companion-canvas canvas") && document.querySelector(".companion-canvas")?.dataset.frames, [], 60_000);

  // The pet's web process is the one that spends the time of a busy loop run in the pet's page
  // (/proc shortens the names to 15 characters).
  const before = new Map(helpers(run.app.pid).map((p) => [p.pid, ticks(p.pid)]));
  await session.run(() => {
    const end = Date.now() + 1500;
    while (Date.now() < end);
  });
  const busiest = helpers(run.app.pid)
    .filter((p) => p.name.startsWith("WebKitWebProc") && before.has(p.pid))
    .map((p) => ({ ...p, spent: ticks(p.pid) - before.get(p.pid) }))
    .sort((a, b) => b.spent - a.spent)[0];
  const pet = busiest.pid;
  const gpu = helpers(run.app.pid).filter((p) => p.name.startsWith("WebKitGPUProc"));

  const percent = (spent) => (100 * spent) / ticksPerSecond / seconds;
  const measure = async (label, detail) => {
    await sleep(5_000); // Let the page settle.
    const start = { pet: ticks(pet), ui: ticks(run.app.pid), gpu: gpu.map((p) => ticks(p.pid)) };
    const frames = await detail();
    await sleep(seconds * 1000);
    const result = {
      label,
      pet: percent(ticks(pet) - start.pet),
      ui: percent(ticks(run.app.pid) - start.ui),
      gpu: percent(gpu.reduce((sum, p, i) => sum + ticks(p.pid) - start.gpu[i], 0)),
    };
    const after = await detail();
    result.detail = frames && after ? `${((after.frames - frames.frames) / seconds).toFixed(1)} frames/s, motion ${after.motion}` : "";
    console.log(`  ${label}: pet web process ${result.pet.toFixed(2)} % of one core ${result.detail ? `(${result.detail})` : ""}`);
    return result;
  };
  const canvas = () =>
    session.run(() => {
      const el = document.querySelector(".companion-canvas");
      return el ? { frames: Number(el.dataset.frames), motion: el.dataset.motion } : null;
    });

  console.log(`measuring ${seconds} s each (pet web process ${pet})`);
  const threeD = await measure("3-D pet (moonbud), idle", canvas);

  await on("main");
  await session.runAsync(() => window.__TOLVANE__.invoke("switch_character", { characterId: "tolv", requestId: "bench-to-tolv" }));
  await on("pet");
  await session.waitFor("the 2-D pet", () => document.querySelector(".native-pet-button .pet-art") && !document.querySelector(".companion-canvas"), [], 30_000);
  const twoD = await measure("2-D pet (tolv)", async () => null);

  const file = await session.run(() => document.querySelector('link[rel="stylesheet"]')?.href ?? null);
  await session.send("POST", "/url", { url: file });
  const empty = await measure("empty page (a static file)", async () => null);

  console.log("\n| pet window shows | pet web process, % of one core | ratio to the empty page | GPU process % | program % |");
  console.log("|---|---|---|---|---|");
  for (const row of [threeD, twoD, empty]) {
    const ratio = empty.pet > 0 ? (row.pet / empty.pet).toFixed(1) : "n/a";
    console.log(`| ${row.label} | ${row.pet.toFixed(2)} | ${ratio} | ${row.gpu.toFixed(2)} | ${row.ui.toFixed(2)} |`);
  }
  console.log(`\nidle 3-D pet under 5 % of one core: ${threeD.pet < 5 ? "yes" : "no"}`);
} finally {
  await run?.stop();
  rmSync(home, { recursive: true, force: true, maxRetries: 5, retryDelay: 200 });
}
