#!/usr/bin/env node
// End-to-end tests of the built pages against the real back end: tolv-host --serve runs the
// command layer over its scripted platform with real databases in a temporary folder, and Debian's
// Chromium (driven by playwright-core, never a downloaded browser) loads the pages from it. Pages
// in the shell get the host's bridge script as an init script, as the desktop program injects its
// own before any page script. Every step leaves a screenshot in test-results/e2e/.
//
//   TOLV_HOST=/path/to/tolv-host node e2e/run.mjs
//
// Ends with "N passed, N failed".
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { openPage, testContext } from "./support/browser.mjs";
import { assert, equal, requireHost, stepRunner, workdaySettings } from "./support/harness.mjs";
import { hostFetch, startHost } from "./support/host.mjs";

const ui = fileURLToPath(new URL("..", import.meta.url));
const host = process.env.TOLV_HOST;
const browserPath = process.env.CHROMIUM ?? "/usr/bin/chromium";
const shots = join(ui, "test-results", "e2e");
const START = "2026-03-02T00:00:00Z"; // A Monday, 08:00 in Shanghai.
const BROWSER_PREVIEW = "这是浏览器预览。请从桌面应用打开，以使用本地数据与桌宠窗口。";
const SETTINGS = workdaySettings();

requireHost(host);

async function control(url, path, body) {
  const reply = await hostFetch(new URL(`__tolvane/test/${path}`, url), {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  assert(reply.ok, `${path}: ${reply.status} ${await reply.text()}`);
}

const dataDir = mkdtempSync(join(tmpdir(), "tolvane-e2e-"));
const { step, finish } = stepRunner(shots);

const { child, url } = await startHost(host, { data: join(dataDir, "data"), clock: START, pages: join(ui, "dist") });
const browser = await chromium.launch({
  executablePath: browserPath,
  args: ["--no-sandbox", "--disable-dev-shm-usage", "--disable-background-networking", "--disable-component-update"],
});
try {
  const bridgeScript = await (await hostFetch(new URL("__tolvane/bridge.js", url))).text();
  const shell = await testContext(browser, { viewport: { width: 1120, height: 820 }, locale: "zh-CN" });
  await shell.addInitScript({ content: bridgeScript });
  const browserOnly = await testContext(browser, { viewport: { width: 1120, height: 820 }, locale: "zh-CN" });

  // The desktop shell's window sizes, so the screenshots show what a window shows.
  const windowSizes = { pet: [180, 210], hover: [360, 548], reminder: [360, 290] };
  const open = async (context, path) => {
    const page = await context.newPage();
    const size = windowSizes[new URL(path, url).searchParams.get("window")];
    if (size) await page.setViewportSize({ width: size[0], height: size[1] });
    await openPage(page, new URL(path, url).href);
    return page;
  };
  const dataWindow = (page) => page.evaluate(() => document.documentElement.dataset.window);

  const outside = await open(browserOnly, "index.html");
  await step("outside the shell the loading screen says it is a browser preview", outside, async () => {
    await outside.getByText(BROWSER_PREVIEW).waitFor();
    await outside.getByText("暂时没能打开小手帐").waitFor();
    await outside.getByRole("alert").getByText("请在禾朔桌宠客户端中使用。").waitFor();
    await outside.getByRole("button", { name: "再试一次" }).waitFor();
    equal(await outside.evaluate(() => "__TOLVANE__" in window), false, "bridge outside the shell");
    equal(await dataWindow(outside), "main", "data-window");
  });

  const main = await open(shell, "index.html");
  await step("index.html is the main window, before adoption", main, async () => {
    await main.getByRole("heading", { name: "先保护你的收入信息" }).waitFor();
    equal(await dataWindow(main), "main", "data-window");
    equal(await main.evaluate(() => window.__TOLVANE__.label), "main", "bridge label");
  });

  const kinds = [
    ["index.html?window=", "main"],
    ["index.html?window=pet", "pet"],
    ["index.html?window=x", "x"],
  ];
  const pages = {};
  for (const [path, kind] of kinds) {
    const page = await open(shell, path);
    pages[kind] = page;
    await step(`${path} sets data-window "${kind}"`, page, async () => {
      await page.waitForFunction((k) => document.documentElement.dataset.window === k, kind);
      await page.locator("main").waitFor();
    });
  }

  // Subscribes a page to events through the bridge and keeps one log of events and replies.
  const record = (page) =>
    page.evaluate(async () => {
      window.__log = [];
      for (const name of ["state_changed", "privacy_changed"]) {
        await window.__TOLVANE__.listen(name, (e) => window.__log.push(`event ${e.event}`));
      }
      window.__call = (command, args) =>
        window.__TOLVANE__.invoke(command, args).then(
          (reply) => {
            window.__log.push(`reply ${command}`);
            return reply;
          },
          (text) => {
            window.__log.push(`error ${command}`);
            return { rejected: text };
          },
        );
    });
  await record(main);
  await record(pages.pet);

  await step("set-up, adoption and snapshot on the real back end, events before their replies", main, async () => {
    const refused = await main.evaluate(
      (settings) => window.__call("adopt_pet", { settings, requestId: "adopt-1" }),
      SETTINGS,
    );
    equal(refused, { rejected: "privacy_locked: 请先解锁金额保护。" }, "adoption before the view password");
    const setup = await main.evaluate(() =>
      window.__call("setup_privacy", { password: "abcd1234", confirmation: "abcd1234" }),
    );
    assert(
      typeof setup.recoveryCode === "string" && setup.privacy.unlocked === true,
      `setup reply ${JSON.stringify(setup)}`,
    );
    const adopted = await main.evaluate(
      (settings) => window.__call("adopt_pet", { settings, requestId: "adopt-1" }),
      SETTINGS,
    );
    equal(adopted.data.adopted, true, "adopted");
    equal(adopted.data.settings.salaryMinor, "1200000", "salary while unlocked");
    const snapshot = await main.evaluate(() => window.__call("get_snapshot", {}));
    equal(snapshot.data.settings.petName, "小禾", "pet name");
    // Every envelope reply of any window may be followed by a privacy_changed notice, so those
    // are checked by position: the set-up's notice comes before its reply.
    const log = await main.evaluate(() => window.__log);
    equal(
      log.filter((line) => line !== "event privacy_changed"),
      ["error adopt_pet", "reply setup_privacy", "event state_changed", "reply adopt_pet", "reply get_snapshot"],
      "order of events and replies",
    );
    // The page's own start-up may still be answered once the log runs, each reply with its notice:
    // the set-up's notice is the one sent after the refused adoption.
    const refusal = log.indexOf("error adopt_pet");
    const notice = log.indexOf("event privacy_changed", refusal + 1);
    assert(
      notice > refusal && notice < log.indexOf("reply setup_privacy"),
      `privacy_changed before the set-up reply: ${log}`,
    );
  });

  await step("the main window reloads on state_changed and shows the adopted pet", main, async () => {
    await main.getByRole("region", { name: "活跃概览" }).waitFor();
  });

  await step("other windows hear the events too", pages.pet, async () => {
    await pages.pet.waitForFunction(() => window.__log.includes("event state_changed"), null);
    const log = await pages.pet.evaluate(() => window.__log);
    assert(log.includes("event privacy_changed"), `pet window heard ${JSON.stringify(log)}`);
  });

  await step("the test controls take a dialog answer and refuse malformed ones", null, async () => {
    await control(url, "dialog", { dialog: join(dataDir, "backup.json") });
    await control(url, "dialog", { dialog: null });
    const post = (body, type) =>
      hostFetch(new URL("__tolvane/test/dialog", url), { method: "POST", headers: { "Content-Type": type }, body });
    equal((await post("{}", "application/json")).status, 400, "status of a malformed answer");
    // A cross-site form post cannot reach the host.
    equal((await post('{"dialog":null}', "text/plain")).status, 415, "status of a post that is not JSON");
  });

  await step("the test controls set the clock: the working day runs and amounts hide", main, async () => {
    await control(url, "clock", { clock: "2026-03-02T02:30:00Z" });
    const snapshot = await main.evaluate(() => window.__call("get_snapshot", {}));
    equal(snapshot.data.state, "working", "state at 10:30");
    equal(snapshot.data.earnedTodayMinor, null, "amount after the unlock ran out");
    // The page advances the countdown by its own clock between loads; hold it at the host's time.
    await main.clock.setFixedTime(new Date("2026-03-02T02:30:00Z"));
    await main.bringToFront();
    await main.evaluate(() => window.dispatchEvent(new Event("focus")));
    await main.locator(".overview-countdown").getByText("07:30:00").waitFor();
  });
} finally {
  await browser.close();
  child.kill("SIGTERM");
  rmSync(dataDir, { recursive: true, force: true });
}

finish("e2e");
