#!/usr/bin/env node
// End-to-end test of the pet window and the hover panel against the real back end (tolv-host
// --serve with a fresh data folder), in the windows' own sizes: the transparent pet window for a
// two-dimensional character and for moonbud, pressing, dragging and clicking, activity events,
// and the hover panel masked and unmasked with its pin, close and recent items. The commands the
// pages send are read off the bridge's requests, so their order is the order the page sent them.
// Activity events are handed to the page through the bridge's own poll, as the shell delivers them.
//
//   TOLV_HOST=/path/to/tolv-host [PAGES=/path/to/dist] node e2e/pet_hover.mjs
//
// Screenshots land in test-results/pet-hover/. Ends with "N passed, N failed".
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { startHost } from "./support/host.mjs";

const ui = fileURLToPath(new URL("..", import.meta.url));
const host = process.env.TOLV_HOST;
const pages = process.env.PAGES ?? join(ui, "dist");
const browserPath = process.env.CHROMIUM ?? "/usr/bin/chromium";
const shots = join(ui, "test-results", "pet-hover");
const MORNING = "2026-03-02T02:30:00Z"; // A Monday, 10:30 in Shanghai.
const PASSWORD = "tolv2026";
const SETTINGS = {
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
};

if (!host || !existsSync(host)) {
  console.error("e2e: set TOLV_HOST to the built tolv-host");
  console.log("0 passed, 1 failed");
  process.exit(1);
}

const assert = (condition, message) => {
  if (!condition) throw new Error(message);
};
const equal = (actual, expected, what) => {
  const a = JSON.stringify(actual);
  const e = JSON.stringify(expected);
  assert(a === e, `${what}: expected ${e}, got ${a}`);
};


const results = [];
let shotNumber = 0;
async function step(name, page, body, shot = {}) {
  try {
    await body();
    results.push(true);
    console.log(`  ok   ${name}`);
  } catch (error) {
    results.push(false);
    console.log(`  FAIL ${name}\n       ${String(error?.message ?? error).split("\n").join("\n       ")}`);
  }
  if (page) {
    const file = join(shots, `${String(++shotNumber).padStart(2, "0")}-${name.replace(/[^a-z0-9]+/gi, "-")}.png`);
    await page.screenshot({ path: file, ...shot }).catch(() => {});
  }
}

const dataDir = mkdtempSync(join(tmpdir(), "tolvane-pet-"));
rmSync(shots, { recursive: true, force: true });
mkdirSync(shots, { recursive: true });
const { child, url } = await startHost(host, { data: join(dataDir, "data"), clock: MORNING, pages });
const browser = await chromium.launch({
  executablePath: browserPath,
  args: ["--no-sandbox", "--disable-dev-shm-usage", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--disable-background-networking", "--disable-component-update"],
});

try {
  const bridgeScript = await (await fetch(new URL("__tolvane/bridge.js", url))).text();
  const context = await browser.newContext({ locale: "zh-CN" });
  await context.addInitScript({ content: bridgeScript });

  // Opens a window at the shell's size, logs the commands it sends and lets the test hand it events.
  // `rewrite` changes the replies the page receives (used to show a character the back end cannot
  // switch to yet).
  const open = async (kind, width, height, rewrite = null) => {
    const page = await context.newPage();
    await page.setViewportSize({ width, height });
    await page.clock.setFixedTime(new Date(MORNING));
    const sent = [];
    const byId = new Map();
    const pending = [];
    page.on("request", (request) => {
      if (!request.url().endsWith("/__tolvane/invoke")) return;
      const body = JSON.parse(request.postData() ?? "{}");
      sent.push({ command: body.cmd, args: body.args });
      byId.set(body.id, body.cmd);
    });
    await page.route("**/__tolvane/poll?**", async (route) => {
      if (pending.length > 0) return route.fulfill({ json: pending.splice(0) });
      if (!rewrite) return route.continue();
      const response = await route.fetch({ timeout: 30_000 }).catch(() => null);
      if (!response) return route.abort().catch(() => {});
      return route.fulfill({ response, json: (await response.json()).map((message) => rewrite(message, byId)) });
    });
    let seq = 1_000_000;
    const emit = async (event, payload) => {
      pending.push({ kind: "event", event, seq: ++seq, payload });
      // Any reply ends the page's waiting poll; the next one carries the event.
      await page.evaluate(() => window.__TOLVANE__.invoke("list_manual_reminders", {}).catch(() => null));
    };
    await page.goto(new URL(`index.html?window=${kind}`, url).href);
    return { page, sent, emit };
  };
  const commands = (sent, names) => sent.filter((call) => names.includes(call.command));

  const main = await context.newPage();
  await main.goto(new URL("index.html", url).href);
  const call = (command, args = {}) =>
    main.evaluate(([c, a]) => window.__TOLVANE__.invoke(c, a).catch((text) => ({ rejected: text })), [command, args]);

  await step("the back end adopts the pet", null, async () => {
    await main.waitForFunction(() => "__TOLVANE__" in window);
    const setup = await call("setup_privacy", { password: PASSWORD, confirmation: PASSWORD });
    assert(setup.privacy?.unlocked === true, `setup ${JSON.stringify(setup)}`);
    const adopted = await call("adopt_pet", { settings: SETTINGS, requestId: "adopt-pet-e2e" });
    equal(adopted.data?.adopted, true, "adopted");
  });

  const pet = await open("pet", 180, 210);
  await step("the pet window is transparent and shows the 2-D pet with its name and level", pet.page, async () => {
    const button = pet.page.getByRole("button", { name: "小禾：点击打开手帐，按住拖动位置" });
    await button.waitFor({ timeout: 5_000 });
    await pet.page.locator(".native-pet-label").getByText("Lv.", { exact: false }).waitFor();
    const backgrounds = await pet.page.evaluate(() =>
      [document.documentElement, document.body, document.getElementById("root")].map((el) => getComputedStyle(el).backgroundColor),
    );
    equal(backgrounds, ["rgba(0, 0, 0, 0)", "rgba(0, 0, 0, 0)", "rgba(0, 0, 0, 0)"], "backgrounds");
    const box = await button.boundingBox();
    assert(box && box.width > 150 && box.height > 150, `pet button ${JSON.stringify(box)}`);
    equal(await pet.page.evaluate(() => [innerWidth, innerHeight]), [180, 210], "window size");
  }, { omitBackground: true });

  await step("a press of 6.9 px is a click that opens the dashboard", pet.page, async () => {
    const box = await pet.page.locator(".native-pet-button").boundingBox();
    const x = box.x + box.width / 2;
    const y = box.y + box.height / 2;
    pet.sent.length = 0;
    await pet.page.mouse.move(x, y);
    await pet.page.mouse.down();
    await pet.page.mouse.move(x + 6.9, y);
    await pet.page.mouse.up();
    await pet.page.waitForTimeout(300);
    equal(commands(pet.sent, ["open_main", "start_pet_drag"]), [{ command: "open_main", args: { section: "dashboard" } }], "commands");
    // Until the shell's window commands are finished the back end refuses them; the page shows the refusal.
    const reply = await call("open_main", { section: "dashboard" });
    if (reply?.rejected) await pet.page.getByRole("alert").getByText(String(reply.rejected).replace(/^[a-z_]+: /, "")).waitFor();
  }, { omitBackground: true });

  await step("a press of 7 px hands over to the native drag, hover report first", pet.page, async () => {
    const box = await pet.page.locator(".native-pet-button").boundingBox();
    const x = box.x + box.width / 2;
    const y = box.y + box.height / 2;
    pet.sent.length = 0;
    await pet.page.mouse.move(x, y);
    await pet.page.mouse.down();
    await pet.page.mouse.move(x + 7, y);
    await pet.page.mouse.move(x + 20, y + 5);
    await pet.page.mouse.up();
    await pet.page.waitForTimeout(300);
    equal(
      commands(pet.sent, ["set_hover_active", "start_pet_drag", "open_main"]).slice(-2),
      [
        { command: "set_hover_active", args: { active: false, source: "pet" } },
        { command: "start_pet_drag", args: {} },
      ],
      "commands",
    );
    equal(commands(pet.sent, ["open_main"]), [], "no click after a drag");
  }, { omitBackground: true });

  await step("activity events set data-activity, data-facing and the label's tag", pet.page, async () => {
    const frame = pet.page.locator(".pet-motion-frame");
    await pet.emit("pet_activity_changed", { activity: "run", facing: -1, active: true, generation: 0, ticket: 0 });
    await pet.page.waitForFunction(() => document.querySelector(".pet-motion-frame")?.dataset.activity === "run", null, { timeout: 5_000 });
    equal(await frame.getAttribute("data-facing"), "left", "facing");
    await pet.page.locator(".pet-motion-trails").waitFor();
    await pet.page.locator(".native-pet-label").getByText("奔跑").waitFor();
    await pet.emit("pet_activity_changed", { activity: "walk", facing: 1, active: false });
    await pet.page.waitForFunction(() => document.querySelector(".pet-motion-frame")?.dataset.activity === "rest", null, { timeout: 5_000 });
    equal(await frame.getAttribute("data-facing"), "right", "facing at rest");
  }, { omitBackground: true });

  await step("the care badge reads list_daily_tasks", pet.page, async () => {
    const reply = await call("list_daily_tasks");
    if (reply?.rejected) {
      console.log(`       (list_daily_tasks: ${reply.rejected}; the badge is covered by the unit tests)`);
      equal(await pet.page.locator(".native-task-badge").count(), 0, "no badge without a task list");
      return;
    }
    const open = (reply.data.schedule?.enabled ? reply.data.tasks : []).filter((t) => t.enabled && t.rewardAvailable).length;
    if (open > 0) await pet.page.getByRole("button", { name: `查看${open}件日常委托` }).getByText(`♡ ${open}件小事`).waitFor();
  }, { omitBackground: true });

  await step("moonbud shows its poster while the 3-D view loads, then the canvas", null, async () => {
    // Until the back end can switch characters, the snapshot replies of this window name moonbud.
    const switched = await call("switch_character", { characterId: "moonbud", requestId: "switch-moonbud-e2e" });
    // The presenter protocol of this window is scripted: the back end's own presenter rules are tested
    // in the shell's suites, so here the page gets the answers a registered presenter gets:
    // generation 1, then plain success.
    const presenter = ["register_companion", "companion_heartbeat", "companion_ready", "unregister_companion"];
    const asMoonbud = (message, byId) => {
      const command = message.kind === "reply" ? byId.get(message.id) : null;
      if (presenter.includes(command)) {
        delete message.err;
        message.ok = command === "register_companion" ? 1 : null;
      }
      if (switched?.rejected && message.kind === "reply" && message.ok?.data && "activeCharacterId" in message.ok.data) {
        message.ok.data.activeCharacterId = "moonbud";
        message.ok.data.equipment = { ...(message.ok.data.equipment ?? {}), skin: "skin.night" };
      }
      return message;
    };
    const moon = await open("pet", 180, 210, asMoonbud);
    // Hold the 3-D module back so the still picture can be seen in its place.
    let release;
    const held = new Promise((done) => (release = done));
    await moon.page.route("**/assets/CompanionView-*.js", async (route) => {
      await held;
      await route.continue();
    });
    await moon.page.reload();
    await moon.page.locator('.native-pet-button img.pet-art[data-character="moonbud"]').waitFor({ timeout: 5_000 });
    await moon.page.screenshot({ path: join(shots, `${String(++shotNumber).padStart(2, "0")}-moonbud-poster.png`), omitBackground: true });
    release();
    await moon.page.locator(".companion-view canvas").waitFor({ timeout: 10_000 });
    await moon.page.locator(".companion-poster").waitFor({ state: "detached", timeout: 10_000 });
    await moon.page.waitForFunction(() => document.querySelector(".companion-canvas")?.dataset.motion === "idle", null, {
      timeout: 10_000,
    });
    const frames = () => moon.page.evaluate(() => Number(document.querySelector(".companion-canvas")?.dataset.frames));
    const before = await frames();
    await moon.page.waitForFunction((n) => Number(document.querySelector(".companion-canvas")?.dataset.frames) > n, before, {
      timeout: 10_000,
    });
    await moon.page.screenshot({ path: join(shots, `${String(++shotNumber).padStart(2, "0")}-moonbud-3d.png`), omitBackground: true });
    await moon.page.close();
    if (!switched?.rejected) await call("switch_character", { characterId: "tolv", requestId: "switch-tolv-e2e" });
  });

  // The 3-D view with SwiftShader. The snapshot replies of these windows name moonbud (and, per
  // test, the day state and reduced motion); the presenter commands get a registered presenter's
  // scripted answers (the back end's presenter rules are tested in the shell's suites).
  const presenterCommands = ["register_companion", "companion_heartbeat", "companion_ready", "unregister_companion"];
  const openMoon = async (snapshotPatch = {}, settingsPatch = {}) => {
    let generation = 0;
    const rewrite = (message, byId) => {
      const command = message.kind === "reply" ? byId.get(message.id) : null;
      if (presenterCommands.includes(command)) {
        delete message.err;
        message.ok = command === "register_companion" ? ++generation : null;
      }
      const data = message.kind === "reply" ? message.ok?.data : null;
      if (data && "activeCharacterId" in data) {
        Object.assign(data, { activeCharacterId: "moonbud" }, snapshotPatch);
        data.settings = { ...data.settings, ...settingsPatch };
      }
      return message;
    };
    const moon = await open("pet", 180, 210, rewrite);
    await moon.page.locator(".companion-view canvas").waitFor({ timeout: 10_000 });
    return moon;
  };
  const motionOf = (page) => page.evaluate(() => document.querySelector(".companion-canvas")?.dataset.motion ?? "");
  const sentNames = (moon, name) => moon.sent.filter((entry) => entry.command === name);

  await step("3-D: asleep after work the model lies down and sleeps", null, async () => {
    const moon = await openMoon({ state: "off" });
    const seen = [];
    const deadline = Date.now() + 25_000;
    while (Date.now() < deadline) {
      const motion = await motionOf(moon.page);
      if (motion && seen.at(-1) !== motion) seen.push(motion);
      if (motion === "sleep") break;
      await moon.page.waitForTimeout(100);
    }
    equal(seen.at(-1), "sleep", `motions seen ${seen.join(" → ")}`);
    console.log(`       (motions seen: ${seen.join(" → ")})`);
    // Motions are written every 30th frame, so short one-shots may pass between two samples;
    // what is seen keeps the order lieDown → lie → sleepIn → sleep.
    const order = ["idle", "lieDown", "lie", "sleepIn", "sleep"];
    const ranks = seen.map((m) => order.indexOf(m));
    assert(ranks.every((r, i) => r >= 0 && (i === 0 || r > ranks[i - 1])), `order ${seen.join(" → ")}`);
    await moon.page.screenshot({ path: join(shots, `${String(++shotNumber).padStart(2, "0")}-moonbud-asleep.png`), omitBackground: true });
    await moon.page.close();
  });

  await step("3-D: one companion_ready per preparation; reduced motion sends none and stops the loop", null, async () => {
    const moon = await openMoon();
    await moon.page.waitForFunction(() => document.querySelector(".companion-canvas")?.dataset.motion === "idle", null, { timeout: 10_000 });
    const preparing = { activity: "walk", facing: 1, active: false, preparing: true, generation: 1, ticket: 7, visible: true };
    await moon.emit("pet_activity_changed", preparing);
    await moon.page.waitForTimeout(800);
    await moon.emit("pet_activity_changed", { ...preparing });
    await moon.page.waitForTimeout(800);
    equal(sentNames(moon, "companion_ready").map((c) => c.args), [{ generation: 1, ticket: 7 }], "ready calls");
    await moon.page.close();

    const still = await openMoon({}, { reduceMotion: true });
    await still.emit("pet_activity_changed", { ...preparing, ticket: 8 });
    await still.page.waitForTimeout(1500);
    equal(sentNames(still, "companion_ready"), [], "ready under reduced motion");
    const frames = await still.page.evaluate(() => document.querySelector(".companion-canvas")?.dataset.frames ?? "");
    await still.page.waitForTimeout(2000);
    equal(await still.page.evaluate(() => document.querySelector(".companion-canvas")?.dataset.frames ?? ""), frames, "frames");
    await still.page.close();
  });

  await step("3-D: a hidden pet window draws nothing; shown again it draws from idle", null, async () => {
    const moon = await openMoon();
    const frames = () => moon.page.evaluate(() => Number(document.querySelector(".companion-canvas")?.dataset.frames ?? 0));
    await moon.page.waitForFunction(() => Number(document.querySelector(".companion-canvas")?.dataset.frames) >= 30, null, { timeout: 10_000 });
    await moon.emit("pet_activity_changed", { activity: "rest", facing: 1, active: false, visible: false });
    await moon.page.waitForTimeout(500);
    const hidden = await frames();
    await moon.page.waitForTimeout(2_500);
    equal(await frames(), hidden, "frames while hidden");
    await moon.emit("pet_activity_changed", { activity: "rest", facing: 1, active: false, visible: true });
    await moon.page.waitForFunction((n) => Number(document.querySelector(".companion-canvas")?.dataset.frames) > n, hidden, { timeout: 10_000 });
    equal(await motionOf(moon.page), "idle", "motion after showing");
    await moon.page.close();
  });

  await step("3-D: a lost context shows the status and unregisters; a restored one registers again", null, async () => {
    const moon = await openMoon();
    await moon.page.waitForFunction(() => !document.querySelector(".companion-poster"), null, { timeout: 10_000 });
    await moon.page.evaluate(() => {
      const canvas = document.querySelector(".companion-canvas canvas");
      const gl = canvas.getContext("webgl2") ?? canvas.getContext("webgl");
      window.__lose = gl.getExtension("WEBGL_lose_context");
      window.__lose.loseContext();
    });
    await moon.page.locator('.companion-status[title="图形上下文中断，正在等待恢复"]').waitFor({ timeout: 5_000 });
    await moon.page.locator(".companion-poster").waitFor();
    await moon.page.waitForTimeout(300);
    equal(sentNames(moon, "unregister_companion").map((c) => c.args), [{ generation: 1 }], "unregister");
    await moon.page.screenshot({ path: join(shots, `${String(++shotNumber).padStart(2, "0")}-moonbud-context-lost.png`), omitBackground: true });
    await moon.page.evaluate(() => window.__lose.restoreContext());
    await moon.page.locator(".companion-status").waitFor({ state: "detached", timeout: 5_000 });
    await moon.page.waitForTimeout(300);
    equal(sentNames(moon, "register_companion").length, 2, "registrations");
    await moon.page.close();
  });

  await step("3-D: a model without the sleep clip shows 角色缺少动画：sleep", null, async () => {
    const moon = await context.newPage();
    await moon.route("**/characters/moonbud/moonbud.glb", async (route) => {
      const response = await route.fetch();
      const bytes = Buffer.from(await response.body());
      const at = bytes.indexOf('"name":"sleep"');
      assert(at > 0, "the model names a sleep clip");
      // Same length, so the chunk sizes of the binary glTF stay right.
      bytes.write('"name":"slEEp"', at);
      await route.fulfill({ response, body: bytes });
    });
    await moon.setViewportSize({ width: 180, height: 210 });
    await moon.route("**/__tolvane/poll?**", async (route) => {
      const response = await route.fetch({ timeout: 30_000 }).catch(() => null);
      if (!response) return route.abort().catch(() => {});
      const json = (await response.json()).map((m) => {
        if (m.kind === "reply" && m.ok?.data && "activeCharacterId" in m.ok.data) m.ok.data.activeCharacterId = "moonbud";
        return m;
      });
      return route.fulfill({ response, json });
    });
    await moon.goto(new URL("index.html?window=pet", url).href);
    await moon.locator('.companion-status[title="角色缺少动画：sleep"]').getByText("3D 暂不可用 · 显示静态角色").waitFor({ timeout: 10_000 });
    await moon.locator(".companion-poster").waitFor();
    equal(await moon.locator(".companion-canvas canvas").count(), 0, "no canvas");
    await moon.screenshot({ path: join(shots, `${String(++shotNumber).padStart(2, "0")}-moonbud-missing-clip.png`), omitBackground: true });
    await moon.close();
  });

  // The hover panel, first with the amounts hidden.
  await call("lock_privacy");
  const hover = await open("hover", 360, 548);
  await step("the hover panel with the amounts masked", hover.page, async () => {
    await hover.page.locator(".native-hover").waitFor({ timeout: 5_000 });
    await hover.page.getByText("距离下班").waitFor();
    await hover.page.locator(".hover-countdown").getByText("07:30:00").waitFor();
    await hover.page.getByRole("progressbar", { name: "今日工作进度" }).waitFor();
    await hover.page.getByRole("button", { name: "解锁收入金额" }).waitFor();
    equal(await hover.page.locator(".hover-money strong").allTextContents(), ["¥ ••••", "¥ ••••"], "masked amounts");
    hover.sent.length = 0;
    await hover.page.getByRole("button", { name: "解锁收入金额" }).click();
    await hover.page.waitForTimeout(200);
    equal(commands(hover.sent, ["open_main"]), [{ command: "open_main", args: { section: "privacy" } }], "unlock link");
  }, { omitBackground: true });

  await step("the hover panel with the amounts shown after an unlock", hover.page, async () => {
    const unlocked = await call("unlock_privacy", { password: PASSWORD });
    assert(unlocked.unlocked === true, `unlock ${JSON.stringify(unlocked)}`);
    await hover.page.getByRole("button", { name: "隐藏收入金额" }).waitFor({ timeout: 5_000 });
    await hover.page.waitForFunction(() => !document.querySelector(".hover-money strong")?.textContent.includes("••••"), null, {
      timeout: 5_000,
    });
  }, { omitBackground: true });

  await step("pin and close send their commands; a refusal shows in the alert", hover.page, async () => {
    hover.sent.length = 0;
    const pin = hover.page.getByRole("button", { name: "固定信息卡" });
    await pin.click();
    await hover.page.waitForTimeout(300);
    equal(commands(hover.sent, ["pin_hover"]), [{ command: "pin_hover", args: { pinned: true } }], "pin");
    const reply = await call("pin_hover", { pinned: true });
    if (reply?.rejected) {
      await hover.page.getByRole("alert").waitFor();
      equal(await pin.getAttribute("aria-pressed"), "false", "pinned after a refusal");
    } else {
      await hover.page.getByRole("button", { name: "取消固定信息卡" }).waitFor();
    }
    await hover.page.getByRole("button", { name: "关闭信息卡" }).click();
    await hover.page.waitForTimeout(300);
    equal(commands(hover.sent, ["close_hover"]).length, 1, "close_hover sent");
  }, { omitBackground: true });

  await step("the recent items show a reminder; its menu opens, Escape closes the menu, then the panel", hover.page, async () => {
    const created = await call("create_manual_reminder", {
      input: { title: "给客户回电话", mode: "relative", minutes: 20, timeZone: "Asia/Shanghai" },
      requestId: "reminder-e2e-1",
    });
    if (created?.rejected) throw new Error(`create_manual_reminder: ${created.rejected}`);
    await hover.page.evaluate(() => window.dispatchEvent(new Event("focus")));
    const row = hover.page.locator(".hover-task-row", { hasText: "给客户回电话" });
    await row.waitFor({ timeout: 5_000 });
    equal(await row.getAttribute("data-current"), "false", "not yet due");
    await row.locator("time").getByText("10:50").waitFor();
    const more = hover.page.getByRole("button", { name: "给客户回电话：更多操作" });
    await more.click();
    const menu = hover.page.getByRole("group", { name: "事项操作" });
    await menu.waitFor();
    equal(await menu.getByRole("button").allTextContents(), ["标为已完成", "编辑提醒", "取消本次"], "menu buttons");
    equal(await more.getAttribute("aria-expanded"), "true", "expanded");
    await hover.page.screenshot({ path: join(shots, `${String(++shotNumber).padStart(2, "0")}-menu-open.png`), omitBackground: true });
    hover.sent.length = 0;
    await hover.page.keyboard.press("Escape");
    await menu.waitFor({ state: "detached" });
    await hover.page.waitForTimeout(200);
    equal(commands(hover.sent, ["close_hover"]), [], "the first Escape closes only the menu");
    await hover.page.waitForFunction(() => document.activeElement?.classList.contains("hover-task-more"));
    await hover.page.keyboard.press("Escape");
    await hover.page.waitForTimeout(300);
    equal(commands(hover.sent, ["close_hover"]).length, 1, "the second Escape closes the panel");
  }, { omitBackground: true });
} finally {
  await browser.close();
  child.kill("SIGTERM");
  rmSync(dataDir, { recursive: true, force: true });
}

const passed = results.filter(Boolean).length;
console.log(`pet and hover screenshots: ${shots}`);
console.log(`${passed} passed, ${results.length - passed} failed`);
process.exit(passed === results.length ? 0 : 1);
