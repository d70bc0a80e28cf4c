#!/usr/bin/env node
// main_page_heap: whether the main window's page keeps what it no longer needs in its own JavaScript.
// It opens the page in Debian's Chromium against the real back end (tolv-host --serve on a fresh data
// folder with an adopted pet) and repeats a round of use as a user would: the five sections from the
// side bar (日常陪伴, 桌宠装扮, 日常作息, 应用设置, then 活跃概览 again), each waited for until its
// data shows, then the window closed and opened again (the page hidden and shown, as the desktop
// program hides the window and leaves its page loaded, and the shell's open_main that follows). Every
// --every rounds it collects the garbage and records what survives: the JavaScript heap in use and,
// from a heap snapshot, its three parts (the page's own values: objects, closures, arrays and
// strings; the code the engine compiled; the browser's native objects), the documents, nodes and
// event listeners of the page, its pending timers, intervals and animation frames, and the bridge
// subscriptions it holds. Run it by hand (it is not part of the test run):
//
//   node bench/main_page_heap.mjs TOLV_HOST [--rounds=300] [--every=25] [--hide=1]
//       [--pages=ui/dist] [--snapshots=DIR]
//
// e.g. node bench/main_page_heap.mjs build/dev/src/tools/tolv-host   (after npm run build in ui/)
// A smoke run that only shows that it runs: --rounds=4 --every=2.
//
// It prints a table of the samples and, for each figure, its growth per 100 rounds after the first
// --every rounds (the least-squares slope), also as a ratio to the level then. A page that keeps
// nothing stays flat after its first rounds: its values do not grow, while the engine's code grows
// for a while as more of the page's functions are compiled. The kinds of objects whose count grew
// most between the first sample after the start and the last are listed by their constructor's name,
// the place to begin looking for what keeps them; with --snapshots both snapshots are written to DIR
// for a closer look (their object ids match: what the second has and the first lacks is new).
// The browser's native part includes its record of every request of the page, which it keeps while
// the tool that drives it listens (about 7 KiB a round, blink::NetworkResourcesData): that growth is
// the probe's own, and the desktop program keeps no such record.
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { launchChromium } from "../ui/e2e/support/browser.mjs";
import { workdaySettings } from "../ui/e2e/support/harness.mjs";
import { hostFetch, lineHost, startHost } from "../ui/e2e/support/host.mjs";
import { patient } from "../ui/e2e/support/patience.mjs";
import { slope } from "./soak_figures.mjs";

const usage =
  "usage: node bench/main_page_heap.mjs TOLV_HOST [--rounds=300] [--every=25] [--hide=1] [--pages=DIR] [--snapshots=DIR]";
const positional = process.argv.slice(2).filter((arg) => !arg.startsWith("--"));
const text = (name) => process.argv.find((arg) => arg.startsWith(`--${name}=`))?.slice(name.length + 3) ?? null;
const option = (name, fallback) => {
  const found = text(name);
  const value = found === null ? fallback : Number(found);
  if (!Number.isInteger(value) || value < 0) {
    console.error(`main_page_heap: --${name} takes a whole number\n${usage}`);
    process.exit(2);
  }
  return value;
};
if (positional.length < 1) {
  console.error(usage);
  process.exit(2);
}
const host = resolve(positional[0]);
const rounds = option("rounds", 300);
const every = Math.max(1, option("every", 25));
const hide = option("hide", 1) !== 0;
const pages = resolve(text("pages") ?? fileURLToPath(new URL("../ui/dist", import.meta.url)));
const snapshotsDir = text("snapshots");

// --- the page's own counters ---------------------------------------------------------------------
// Runs before the bridge and the page: counts the timers, intervals and animation frames still
// pending and the bridge subscriptions not yet ended, and lets the probe hide and show the document
// as the desktop program does when it hides the window.
const PROBE_SCRIPT = `(() => {
  const define = Object.defineProperty;
  const timeouts = new Set(), intervals = new Set(), frames = new Set();
  const subscriptions = new Map();
  const w = window;
  const setTimeoutOf = w.setTimeout, clearTimeoutOf = w.clearTimeout;
  const setIntervalOf = w.setInterval, clearIntervalOf = w.clearInterval;
  const frameOf = w.requestAnimationFrame, cancelFrameOf = w.cancelAnimationFrame;
  w.setTimeout = function (fn, ms, ...rest) {
    if (typeof fn !== "function") return setTimeoutOf.call(w, fn, ms, ...rest);
    const id = setTimeoutOf.call(w, (...a) => { timeouts.delete(id); return fn.apply(this, a); }, ms, ...rest);
    timeouts.add(id);
    return id;
  };
  w.setInterval = function (fn, ms, ...rest) {
    const id = setIntervalOf.call(w, fn, ms, ...rest);
    intervals.add(id);
    return id;
  };
  const clear = (id) => { timeouts.delete(id); intervals.delete(id); };
  w.clearTimeout = (id) => { clear(id); clearTimeoutOf.call(w, id); };
  w.clearInterval = (id) => { clear(id); clearIntervalOf.call(w, id); };
  w.requestAnimationFrame = (fn) => {
    const id = frameOf.call(w, (t) => { frames.delete(id); fn(t); });
    frames.add(id);
    return id;
  };
  w.cancelAnimationFrame = (id) => { frames.delete(id); cancelFrameOf.call(w, id); };

  const wrap = (bridge) => Object.freeze({
    ...bridge,
    invoke: (command, args) => bridge.invoke(command, args),
    listen: async (event, handler) => {
      subscriptions.set(event, (subscriptions.get(event) ?? 0) + 1);
      let stop;
      try {
        stop = await bridge.listen(event, handler);
      } catch (error) {
        subscriptions.set(event, subscriptions.get(event) - 1);
        throw error;
      }
      let ended = false;
      return () => {
        if (!ended) subscriptions.set(event, subscriptions.get(event) - 1);
        ended = true;
        stop();
      };
    },
  });
  Object.defineProperty = function (target, key, descriptor) {
    if (target === w && key === "__TOLVANE__" && descriptor && descriptor.value) {
      Object.defineProperty = define;
      descriptor = { ...descriptor, value: wrap(descriptor.value) };
    }
    return define.call(Object, target, key, descriptor);
  };

  let hidden = false;
  define(Document.prototype, "visibilityState", { configurable: true, get: () => (hidden ? "hidden" : "visible") });
  define(Document.prototype, "hidden", { configurable: true, get: () => hidden });
  define(w, "__heapProbe", { value: Object.freeze({
    setHidden(next) {
      hidden = next;
      document.dispatchEvent(new Event("visibilitychange"));
      w.dispatchEvent(new Event(next ? "blur" : "focus"));
    },
    counts: () => ({
      timeouts: timeouts.size,
      intervals: intervals.size,
      frames: frames.size,
      subscriptions: [...subscriptions.values()].reduce((sum, n) => sum + n, 0),
      byEvent: Object.fromEntries(subscriptions),
    }),
  }) });
})();`;

// --- the data folder and the back end ------------------------------------------------------------
const home = mkdtempSync(join(tmpdir(), "tolvane-heap-"));
const dataDir = join(home, "data");
mkdirSync(dataDir);
// Every day a working day around the clock, so the dashboard always counts down.
const settings = workdaySettings({
  workStart: "00:00",
  breakStart: "12:00",
  breakEnd: "12:00",
  workEnd: "23:59",
  weekdays: [1, 2, 3, 4, 5, 6, 7],
});
const clock = new Date().toISOString();
const prepare = lineHost(host, { data: dataDir, clock });
await prepare.call("setup_privacy", {
  password: "heap2468",
  confirmation: "heap2468",
});
await prepare.call("adopt_pet", { settings, requestId: "heap-adopt" });
await prepare.end();
const { child, url } = await startHost(host, { data: dataDir, clock, pages });

// --- the page ----------------------------------------------------------------------------------------
const browser = await launchChromium();
const context = patient(
  await browser.newContext({
    locale: "zh-CN",
    viewport: { width: 1120, height: 820 },
  }),
);
await context.addInitScript({ content: PROBE_SCRIPT });
await context.addInitScript({
  content: await (await hostFetch(new URL("__tolvane/bridge.js", url))).text(),
});
const page = await context.newPage();
const errors = [];
page.on("pageerror", (error) => errors.push(String(error)));
const cdp = await context.newCDPSession(page);

// Each section: its side-bar entry and what shows once its data is in.
const SECTIONS = [
  {
    label: "日常陪伴",
    ready: () => page.locator("main").getByText("喝一杯水", { exact: true }),
  },
  {
    label: "桌宠装扮",
    ready: () => page.locator("main").getByText(/^共 \d+ 款$/),
  },
  {
    label: "日常作息",
    ready: () => page.locator("main").getByRole("heading", { name: "节假日与个人例外" }),
  },
  {
    label: "应用设置",
    ready: () => page.locator("main").getByText("开机自启", { exact: true }),
  },
  {
    label: "活跃概览",
    ready: () => page.locator("main").getByText("距离下班", { exact: true }),
  },
];
const shown = async ({ label, ready }) => {
  await page.locator(`main[aria-label="${label}内容"]`).waitFor();
  await ready().first().waitFor();
};

async function round() {
  for (const section of SECTIONS) {
    await page.locator(".sidebar nav button", { hasText: section.label }).click();
    await shown(section);
  }
  if (!hide) return;
  // The window closes and opens again: hidden, then shown with the shell's open_main.
  await page.evaluate(() => window.__heapProbe.setHidden(true));
  await page.evaluate(() => window.__heapProbe.setHidden(false));
  await page.evaluate(() => window.__TOLVANE__.invoke("open_main", { section: "dashboard" }));
  await shown(SECTIONS[SECTIONS.length - 1]);
}

async function collectGarbage() {
  for (let i = 0; i < 3; i += 1) await cdp.send("HeapProfiler.collectGarbage");
}

/** The figures after a garbage collection; `snapshot` is the heap snapshot taken then. */
async function sample(done) {
  await collectGarbage();
  const heap = await cdp.send("Runtime.getHeapUsage");
  const dom = await cdp.send("Memory.getDOMCounters");
  const counts = await page.evaluate(() => window.__heapProbe.counts());
  const snapshot = await heapSnapshot();
  const { totals, counts: kinds } = snapshotFigures(snapshot);
  return {
    round: done,
    snapshot,
    kinds,
    heapKiB: heap.usedSize / 1024,
    valuesKiB: totals.values,
    codeKiB: totals.code,
    nativeKiB: totals.native,
    documents: dom.documents,
    nodes: dom.nodes,
    listeners: dom.jsEventListeners,
    timeouts: counts.timeouts,
    intervals: counts.intervals,
    frames: counts.frames,
    subscriptions: counts.subscriptions,
    byEvent: counts.byEvent,
  };
}

/** A heap snapshot as its JSON text. */
async function heapSnapshot() {
  const chunks = [];
  const take = (message) => chunks.push(message.chunk);
  cdp.on("HeapProfiler.addHeapSnapshotChunk", take);
  await cdp.send("HeapProfiler.takeHeapSnapshot", { reportProgress: false });
  cdp.off("HeapProfiler.addHeapSnapshotChunk", take);
  return chunks.join("");
}

// The kinds of a snapshot's nodes that are the page's own values; "code" is what the engine compiled
// and "native" the browser's own objects (styles, layout, its records of requests and timings).
const VALUE_TYPES = new Set([
  "object",
  "closure",
  "array",
  "string",
  "concatenated string",
  "sliced string",
  "regexp",
  "number",
  "symbol",
  "bigint",
]);

/**
 * A snapshot's totals in KiB ({ values, code, native }) and its object counts and sizes by kind
 * ("type name": an object's name is its constructor's).
 */
function snapshotFigures(snapshotText) {
  const snapshot = JSON.parse(snapshotText);
  const fields = snapshot.snapshot.meta.node_fields;
  const types = snapshot.snapshot.meta.node_types[0];
  const width = fields.length;
  const at = (field) => fields.indexOf(field);
  const [typeAt, nameAt, sizeAt] = [at("type"), at("name"), at("self_size")];
  const totals = { values: 0, code: 0, native: 0 };
  const counts = new Map();
  for (let i = 0; i < snapshot.nodes.length; i += width) {
    const type = types[snapshot.nodes[i + typeAt]];
    const size = snapshot.nodes[i + sizeAt];
    if (VALUE_TYPES.has(type)) totals.values += size;
    else if (type === "code" || type === "native") totals[type] += size;
    if (type === "hidden" || type === "number" || type === "concatenated string" || type === "sliced string") continue;
    const name = type === "string" ? "(string)" : snapshot.strings[snapshot.nodes[i + nameAt]].slice(0, 60);
    const key = `${type} ${name}`;
    const entry = counts.get(key) ?? { count: 0, size: 0 };
    entry.count += 1;
    entry.size += size;
    counts.set(key, entry);
  }
  for (const key of Object.keys(totals)) totals[key] /= 1024;
  return { totals, counts };
}

function compareCounts(a, b, roundsBetween) {
  const rows = [];
  for (const [key, entry] of b) {
    const old = a.get(key) ?? { count: 0, size: 0 };
    if (entry.count > old.count)
      rows.push({
        key,
        before: old.count,
        after: entry.count,
        bytes: entry.size - old.size,
      });
  }
  rows.sort((x, y) => y.after - y.before - (x.after - x.before) || y.bytes - x.bytes);
  console.log(`\nobjects whose count grew over ${roundsBetween} rounds (kind, count before → after, bytes added):`);
  if (rows.length === 0) console.log("  none");
  for (const row of rows.slice(0, 25)) {
    console.log(
      `  ${row.key.padEnd(50)} ${String(row.before).padStart(7)} → ${String(row.after).padEnd(7)} ${row.bytes}`,
    );
  }
}

// --- the run -------------------------------------------------------------------------------------------
const FIGURES = [
  ["heap KiB", "heapKiB"],
  ["values KiB", "valuesKiB"],
  ["code KiB", "codeKiB"],
  ["native KiB", "nativeKiB"],
  ["documents", "documents"],
  ["nodes", "nodes"],
  ["listeners", "listeners"],
  ["timeouts", "timeouts"],
  ["intervals", "intervals"],
  ["frames", "frames"],
  ["bridge subs", "subscriptions"],
];
const cell = (value) => (Number.isInteger(value) ? String(value) : value.toFixed(1)).padStart(12);
const printRow = (s) => console.log(String(s.round).padStart(6) + FIGURES.map(([, key]) => cell(s[key])).join(""));

const samples = [];
let status = 0;
try {
  await page.goto(new URL("index.html", url).href);
  await shown(SECTIONS[SECTIONS.length - 1]);
  console.log(
    `main_page_heap: ${rounds} rounds, a sample every ${every}${hide ? ", hidden and shown each round" : ""}`,
  );
  console.log("round" + FIGURES.map(([name]) => name.padStart(12)).join(""));
  let roundsMs = 0;
  for (let done = 0; ; done += 1) {
    if (done % every === 0 || done === rounds) {
      const s = await sample(done);
      printRow(s);
      if (snapshotsDir && (done === every || done === rounds)) {
        mkdirSync(snapshotsDir, { recursive: true });
        writeFileSync(join(snapshotsDir, `round-${done}.heapsnapshot`), s.snapshot);
      }
      // Only the counts of the first sample after the start and of the last are kept, to compare.
      if (done !== every && done !== rounds) delete s.kinds;
      delete s.snapshot;
      samples.push(s);
    }
    if (done === rounds) break;
    const started = Date.now();
    await round();
    roundsMs += Date.now() - started;
  }
  console.log(`(${(roundsMs / Math.max(1, rounds) / 1000).toFixed(2)} s a round, samples not counted)`);
  console.log(`bridge subscriptions at the end by event: ${JSON.stringify(samples.at(-1).byEvent)}`);

  const later = samples.filter((s) => s.round >= every);
  const reference = later[0];
  if (reference && later.length >= 2) {
    console.log(`\ngrowth per 100 rounds after round ${every} (ratio to the level at round ${every}):`);
    for (const [name, key] of FIGURES) {
      const per100 = slope(later.map((s) => ({ x: s.round, y: s[key] }))) * 100;
      const ratio = reference[key] === 0 ? "" : ` (${((per100 / reference[key]) * 100).toFixed(2)} %)`;
      console.log(
        `  ${name.padEnd(12)} ${cell(reference[key])} → ${cell(samples.at(-1)[key])}   ${per100.toFixed(2)}${ratio}`,
      );
    }
  }
  const first = samples.find((s) => s.round === every);
  const last = samples.at(-1);
  if (first && last.kinds && first !== last) compareCounts(first.kinds, last.kinds, rounds - every);
  if (errors.length > 0) {
    console.log(`\npage errors:\n  ${errors.join("\n  ")}`);
    status = 1;
  }
} catch (error) {
  console.error(`main_page_heap: ${error?.stack ?? error}`);
  await page.screenshot({ path: join(home, "failure.png") }).catch(() => {});
  console.error(`a picture of the page: ${join(home, "failure.png")}`);
  status = 1;
} finally {
  await browser.close().catch(() => {});
  child.kill();
}
if (status === 0) rmSync(home, { recursive: true, force: true });
process.exit(status);
