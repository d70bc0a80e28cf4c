// What the runs of the real desktop program share: a virtual display and a session bus of their
// own, and the program started with its test flag with WebKit's WebDriver attached to it.
import { execFileSync, spawn, spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { createServer } from "node:net";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { checkCount, endsWithTheFile } from "./harness.mjs";
import { WAIT_MS } from "./patience.mjs";
import { newSession } from "./webdriver.mjs";

const onOwnDisplayScript = join(dirname(fileURLToPath(import.meta.url)), "../../../scripts/on_own_display.sh");

/**
 * Runs the script `self` again on an Xvfb server of its own (scripts/on_own_display.sh) under
 * dbus-run-session, and ends this process with its status; returns at once when already there. The
 * display and the bus are private to the run, so the program's single-instance lock meets no other
 * copy on the machine, and the bus activates nothing (no accessibility daemons to outlive the run).
 */
export function onOwnDisplay(self, timeoutMs) {
  if (process.env.TOLVANE_DESKTOP_E2E) return;
  const busDir = mkdtempSync(join(tmpdir(), "tolvane-bus-"));
  const busConfig = join(busDir, "session.conf");
  writeFileSync(
    busConfig,
    `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=${busDir}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/><allow own="*"/></policy>
</busconfig>
`,
  );
  const run = spawnSync(
    onOwnDisplayScript,
    ["dbus-run-session", `--config-file=${busConfig}`, "--", process.execPath, self, ...process.argv.slice(2)],
    { stdio: "inherit", env: { ...process.env, TOLVANE_DESKTOP_E2E: "1", NO_AT_BRIDGE: "1" }, timeout: timeoutMs },
  );
  rmSync(busDir, { recursive: true, force: true });
  if (run.error || run.status === null) {
    console.error(`could not run on a display of its own: ${run.error ?? run.signal}`);
    console.log("0 passed, 1 failed");
    process.exit(1);
  }
  process.exit(run.status);
}

/** The program's windows as the X server lists them: { id, title, width, height, x, y }. */
export function programWindows() {
  // A window that goes away while the server lists the tree fails the listing; its words go into the error.
  const tree = execFileSync("xwininfo", ["-root", "-tree"], { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
  const windows = [];
  for (const line of tree.split("\n")) {
    const match =
      /^\s*(0x[0-9a-f]+) "(.*)": \("tolvane-desktop-assistant" "Tolvane-desktop-assistant"\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)/.exec(
        line,
      );
    if (match)
      windows.push({ id: match[1], title: match[2], width: +match[3], height: +match[4], x: +match[5], y: +match[6] });
  }
  return windows;
}

export function freePort() {
  return new Promise((done, fail) => {
    const server = createServer();
    server.once("error", fail);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

/**
 * Starts the program without its test flag but with WebKit's inspector address set, waits for
 * `started()` (the program is up), attaches the driver and tries to open a session for
 * `timeoutMs`. Resolves with { opened, running, how } (how: "running", or how the program ended).
 */
export async function tryWithoutAutomation(program, home, started, timeoutMs) {
  const inspectorPort = await freePort();
  const driverPort = await freePort();
  const app = spawn(program, [], {
    stdio: "ignore",
    env: {
      ...process.env,
      XDG_DATA_HOME: join(home, "data"),
      XDG_CONFIG_HOME: join(home, "config"),
      XDG_CACHE_HOME: join(home, "cache"),
      WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}`,
    },
  });
  endsWithTheFile(app);
  let ended = false;
  app.on("exit", () => (ended = true));
  await started().catch(() => {});
  const driver = endsWithTheFile(
    spawn("WebKitWebDriver", [`--port=${driverPort}`, `--target=127.0.0.1:${inspectorPort}`], { stdio: "ignore" }),
  );
  let opened = false;
  try {
    const session = await newSession(`http://127.0.0.1:${driverPort}`, {}, timeoutMs);
    opened = true;
    await session.end();
  } catch {
    // Refused, as it must be.
  }
  const running = !ended;
  const how = ended ? `ended ${endedHow(app)}` : "running";
  driver.kill("SIGTERM");
  await endProgram(app);
  return { opened, running, how };
}

const endedHow = (child) => (child.signalCode ? `on ${child.signalCode}` : `with status ${child.exitCode}`);

/**
 * Ends the program: SIGTERM, then SIGKILL when it has not gone within three seconds. Resolves once it
 * has gone, so that a program started next on the same data folder never meets it still holding it.
 */
async function endProgram(app) {
  if (app.exitCode !== null || app.signalCode !== null) return;
  const exited = new Promise((done) => app.once("exit", () => done("exited")));
  app.kill("SIGTERM");
  let timer;
  const late = new Promise((done) => (timer = setTimeout(() => done("late"), 3_000)));
  const first = await Promise.race([exited, late]);
  clearTimeout(timer);
  if (first === "late") {
    app.kill("SIGKILL");
    await exited;
  }
}
/**
 * Starts the program with its data, configuration and cache under `home`, attaches WebKit's driver
 * and opens a session. Resolves with { app, session, errors(), on(kind), has(kind), stop() }: `on`
 * switches the session to the page of a window ("main", "pet", "hover", "reminder"), `has` tells
 * whether that window's page has loaded.
 */
export async function startProgram(program, home) {
  const inspectorPort = await freePort();
  const driverPort = await freePort();
  let errors = "";
  const app = spawn(program, ["--automation"], {
    stdio: ["ignore", "ignore", "pipe"],
    env: {
      ...process.env,
      XDG_DATA_HOME: join(home, "data"),
      XDG_CONFIG_HOME: join(home, "config"),
      XDG_CACHE_HOME: join(home, "cache"),
      WEBKIT_INSPECTOR_SERVER: `127.0.0.1:${inspectorPort}`,
    },
  });
  endsWithTheFile(app);
  app.stderr.on("data", (chunk) => (errors += chunk));
  let ended = false;
  app.on("exit", () => (ended = true));
  const driver = endsWithTheFile(
    spawn("WebKitWebDriver", [`--port=${driverPort}`, `--target=127.0.0.1:${inspectorPort}`], { stdio: "ignore" }),
  );
  // Why the session can answer no more, once the program or the driver has ended.
  const gone = () =>
    ended
      ? `the program ended ${endedHow(app)}`
      : driver.exitCode !== null || driver.signalCode !== null
        ? `WebKit's driver ended ${endedHow(driver)}`
        : null;
  let session = null;
  const stop = async () => {
    await session?.end();
    driver.kill("SIGTERM");
    await endProgram(app);
  };
  const pages = {};
  const findPages = async () => {
    for (const handle of await session.handles()) {
      await session.switchTo(handle);
      // The main window's and the reminder cards' pages load when their windows are first shown;
      // until then they have no address.
      const url = await session.url();
      if (!URL.canParse(url)) continue;
      const kind = new URL(url).searchParams.get("window") ?? "main";
      pages[kind] = handle;
    }
  };
  const has = async (kind) => {
    if (!pages[kind]) await findPages();
    return Boolean(pages[kind]);
  };
  const on = async (kind) => {
    if (!(await has(kind)))
      throw new Error(`no page for the ${kind} window among ${JSON.stringify(Object.keys(pages))}`);
    await session.switchTo(pages[kind]);
  };
  // A run that cannot begin leaves neither the program nor the driver behind.
  try {
    session = await newSession(`http://127.0.0.1:${driverPort}`, {}, WAIT_MS, gone);
    await findPages();
  } catch (error) {
    await stop();
    throw new Error(`${error.message}\nprogram's standard error:\n${errors}`, { cause: error });
  }
  return { app, session, errors: () => errors, on, has, stop };
}

/**
 * The steps of a run of the program: each is counted (harness.mjs: an error nothing awaits fails the
 * step running at the time), and a failed one leaves a picture of the whole screen (`screenRegion`
 * of a screen camera). `finish` prints the program's standard error after a failure, the summary
 * line, and ends the process with its status.
 */
export function desktopSteps(screenRegion) {
  const count = checkCount();
  let steps = 0;
  async function step(name, body) {
    steps += 1;
    if (!(await count.check(name, body))) screenRegion(`failed-${steps}`, { x: 0, y: 0, width: 1600, height: 1000 });
  }
  function finish(label, shots, errors) {
    if (count.failures() > 0 && errors) console.log(`program's standard error:\n${errors}`);
    console.log(`${label} screenshots: ${shots}`);
    count.summary();
  }
  return { step, fail: count.fail, finish };
}

/**
 * Removes a test's home folder once the program has gone. The program's web processes can still be
 * writing their shader cache for a moment after it ended; a folder that will not go is left to the
 * system's temporary-file cleaning with a warning, never failing the steps that passed.
 */
export function removeHome(home) {
  try {
    rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 250 });
  } catch (error) {
    console.warn(`left ${home} behind: ${error.message}`);
  }
}
