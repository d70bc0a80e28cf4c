#!/usr/bin/env node
// End-to-end test of the pet window and the hover panel against the real back end (tolv-host
// --serve with a fresh data folder), in the windows' own sizes: the transparent pet window for a
// two-dimensional character and for moonbud, pressing, dragging and clicking, activity events,
// and the hover panel masked and unmasked with its pin, close and recent items. The commands the
// pages send are read off the bridge's requests, so their order is the order the page sent them.
// The back end first lives a working week of care on time, which earns moonbud for real. What the
// host cannot produce, since its shell workers do not run (it has no moving clock): wandering
// activities, the 3-D presenter's preparation handshake, and the day state after work on the same
// page; those events and replies are handed to the page through the bridge's own poll, as the shell
// delivers them.
//
//   TOLV_HOST=/path/to/tolv-host [PAGES=/path/to/dist] node e2e/pet_hover.mjs
//
// Screenshots land in test-results/pet-hover/. Ends with "N passed, N failed".
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { assert, equal, requireHost, stepRunner, workdaySettings } from "./support/harness.mjs";
import { fetchForRoute, openPage, testContext } from "./support/browser.mjs";
import { hostFetch, startHost } from "./support/host.mjs";
import { WEEK_START, claimMoonbud, liveWeek } from "./support/week.mjs";
import { WAIT_MS, until } from "./support/patience.mjs";

const ui = fileURLToPath(new URL("..", import.meta.url));
const host = process.env.TOLV_HOST;
const pages = process.env.PAGES ?? join(ui, "dist");
const browserPath = process.env.CHROMIUM ?? "/usr/bin/chromium";
const shots = join(ui, "test-results", "pet-hover");
const MORNING = "2026-03-09T02:30:00Z"; // The Monday after the week of care, 10:30 in Shanghai.
const PASSWORD = "tolv2026";
const SETTINGS = workdaySettings();

requireHost(host);

const dataDir = mkdtempSync(join(tmpdir(), "tolvane-pet-"));
const { step, finish, shotPath } = stepRunner(shots);
const { child, url } = await startHost(host, { data: join(dataDir, "data"), clock: WEEK_START, pages });
const browser = await chromium.launch({
  executablePath: browserPath,
  args: [
    "--no-sandbox",
    "--disable-dev-shm-usage",
    "--use-angle=swiftshader",
    "--enable-unsafe-swiftshader",
    "--disable-background-networking",
    "--disable-component-update",
  ],
});

try {
  const bridgeScript = await (await hostFetch(new URL("__tolvane/bridge.js", url))).text();
  const context = await testContext(browser, { locale: "zh-CN" });
  await context.addInitScript({ content: bridgeScript });

  // Opens a window at the shell's size, logs the commands it sends and the replies it gets, and lets
  // the test hand it events. `rewrite` changes the replies the page receives (for what the host's
  // shell cannot answer).
  const open = async (kind, width, height, rewrite = (message) => message) => {
    const page = await context.newPage();
    await page.setViewportSize({ width, height });
    await page.clock.setFixedTime(new Date(MORNING));
    const sent = [];
    const replies = [];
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
      const response = await fetchForRoute(route);
      if (!response) return;
      const messages = (await response.json()).map((message) => {
        if (message.kind === "reply") replies.push({ command: byId.get(message.id), ok: message.ok, err: message.err });
        return rewrite(message, byId);
      });
      return route.fulfill({ response, json: messages });
    });
    let seq = 1_000_000;
    const emit = async (event, payload) => {
      pending.push({ kind: "event", event, seq: ++seq, payload });
      // Any reply ends the page's waiting poll; the next one carries the event.
      await page.evaluate(() => window.__TOLVANE__.invoke("list_manual_reminders", {}).catch(() => null));
    };
    await openPage(page, new URL(`index.html?window=${kind}`, url).href);
    return { page, sent, replies, emit };
  };
  const commands = (sent, names) => sent.filter((call) => names.includes(call.command));

  const main = await context.newPage();
  await openPage(main, new URL("index.html", url).href);
  const call = (command, args = {}) =>
    main.evaluate(([c, a]) => window.__TOLVANE__.invoke(c, a).catch((text) => ({ rejected: text })), [command, args]);
  // The reply's data (inside the privacy envelope when there is one); a refusal throws.
  const must = async (command, args = {}) => {
    const reply = await call(command, args);
    if (reply?.rejected !== undefined) throw new Error(`${command}: ${reply.rejected}`);
    return reply && typeof reply === "object" && "data" in reply ? reply.data : reply;
  };
  const setClock = async (iso) => {
    const reply = await hostFetch(new URL("__tolvane/test/clock", url), {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ clock: iso }),
    });
    assert(reply.ok, `clock: ${reply.status}`);
  };

  await step("the back end adopts the pet and lives a week of care on time", null, async () => {
    await main.waitForFunction(() => "__TOLVANE__" in window);
    const setup = await call("setup_privacy", { password: PASSWORD, confirmation: PASSWORD });
    assert(setup.privacy?.unlocked === true, `setup ${JSON.stringify(setup)}`);
    const adopted = await call("adopt_pet", { settings: SETTINGS, requestId: "adopt-pet-e2e" });
    equal(adopted.data?.adopted, true, "adopted");
    await liveWeek(must, setClock);
    await setClock(MORNING);
  });

  const pet = await open("pet", 180, 210);
  await step(
    "the pet window is transparent and shows the 2-D pet with its name and level",
    pet.page,
    async () => {
      const button = pet.page.getByRole("button", { name: "小禾：点击打开手帐，按住拖动位置" });
      await button.waitFor();
      await pet.page.locator(".native-pet-label").getByText("Lv.", { exact: false }).waitFor();
      const backgrounds = await pet.page.evaluate(() =>
        [document.documentElement, document.body, document.getElementById("root")].map(
          (el) => getComputedStyle(el).backgroundColor,
        ),
      );
      equal(backgrounds, ["rgba(0, 0, 0, 0)", "rgba(0, 0, 0, 0)", "rgba(0, 0, 0, 0)"], "backgrounds");
      const box = await button.boundingBox();
      assert(box && box.width > 150 && box.height > 150, `pet button ${JSON.stringify(box)}`);
      equal(await pet.page.evaluate(() => [innerWidth, innerHeight]), [180, 210], "window size");
      // A native tooltip comes from the element under the pointer or its ancestors: a title
      // attribute, or an SVG drawing's <title>. Over the pet there is none; the name stays for
      // assistive technology in the drawing's title.
      const tooltip = await pet.page.evaluate(
        ([x, y]) => {
          const sources = [];
          for (let el = document.elementFromPoint(x, y); el; el = el.parentElement) {
            if (el.hasAttribute("title")) sources.push(`${el.tagName}[title]`);
            if (el instanceof SVGElement && el.querySelector(":scope > title")) sources.push(`${el.tagName} > title`);
          }
          return sources;
        },
        [box.x + box.width / 2, box.y + box.height / 2],
      );
      equal(tooltip, [], "tooltip sources under the pointer");
      equal(
        await pet.page.locator(".native-pet-button svg.pet-art > title").textContent(),
        "小禾",
        "the drawing's name",
      );
    },
    { omitBackground: true },
  );

  await step(
    "a press of 6.9 px is a click that opens the dashboard",
    pet.page,
    async () => {
      const box = await pet.page.locator(".native-pet-button").boundingBox();
      const x = box.x + box.width / 2;
      const y = box.y + box.height / 2;
      pet.sent.length = 0;
      await pet.page.mouse.move(x, y);
      await pet.page.mouse.down();
      await pet.page.mouse.move(x + 6.9, y);
      await pet.page.mouse.up();
      await until("the press to send open_main", () => commands(pet.sent, ["open_main"]).length > 0);
      equal(
        commands(pet.sent, ["open_main", "start_pet_drag"]),
        [{ command: "open_main", args: { section: "dashboard" } }],
        "commands",
      );
      // The press gives the button no focus: the pet's window never holds keyboard focus, so a focus
      // report would never be taken back and the hover panel would stay up.
      const focusReports = () =>
        pet.sent
          .filter((c) => c.command === "set_hover_active" && c.args.source === "pet-focus")
          .map((c) => c.args.active);
      equal(focusReports(), [], "focus reports after the press");
      equal(
        await pet.page.evaluate(() => document.activeElement?.classList.contains("native-pet-button")),
        false,
        "the button focused by the press",
      );
      // Focus that does not come from a press (the keyboard, assistive technology) still reports,
      // and takes the report back on blur.
      await pet.page.locator(".native-pet-button").focus();
      await pet.page.evaluate(() => document.activeElement?.blur());
      await until("the focus and blur reports", () => focusReports().length >= 2).catch(() => {});
      equal(focusReports(), [true, false], "focus reports of a focus and a blur");
      // The shell opens the main window: the reply is null and the pet shows no refusal.
      await until("the reply to open_main", () => pet.replies.some((r) => r.command === "open_main")).catch(() => {});
      equal(
        pet.replies.filter((r) => r.command === "open_main").map((r) => [r.ok, r.err]),
        [[null, undefined]],
        "open_main reply",
      );
      equal(await pet.page.getByRole("alert").count(), 0, "alerts under the pet");
    },
    { omitBackground: true },
  );

  await step(
    "activity events set data-activity, data-facing and the label's tag",
    pet.page,
    async () => {
      const frame = pet.page.locator(".pet-motion-frame");
      await pet.emit("pet_activity_changed", { activity: "run", facing: -1, active: true, generation: 0, ticket: 0 });
      await pet.page.waitForFunction(
        () => document.querySelector(".pet-motion-frame")?.dataset.activity === "run",
        null,
      );
      equal(await frame.getAttribute("data-facing"), "left", "facing");
      await pet.page.locator(".pet-motion-trails").waitFor();
      await pet.page.locator(".native-pet-label").getByText("奔跑").waitFor();
      await pet.emit("pet_activity_changed", { activity: "walk", facing: 1, active: false });
      await pet.page.waitForFunction(
        () => document.querySelector(".pet-motion-frame")?.dataset.activity === "rest",
        null,
      );
      equal(await frame.getAttribute("data-facing"), "right", "facing at rest");
    },
    { omitBackground: true },
  );

  await step(
    "a 24-character name ends in an ellipsis on the label's one line, its level tag whole beside it",
    pet.page,
    async () => {
      const rename = async (petName) => {
        const snapshot = await must("get_snapshot");
        await must("apply_public_settings", {
          patch: { petName },
          effective: "now",
          requestId: `rename-${snapshot.revision}`,
          expectedRevision: snapshot.revision,
        });
        await pet.page.locator(".native-pet-name").getByText(petName, { exact: true }).waitFor();
      };
      await rename("一二三四五六七八九十一二三四五六七八九十一二三四");
      await pet.page.screenshot({ path: shotPath("pet-long-name"), omitBackground: true });
      const label = await pet.page.evaluate(() => {
        const lines = (element) => {
          const range = document.createRange();
          range.selectNodeContents(element);
          return new Set([...range.getClientRects()].map((line) => Math.round(line.top))).size;
        };
        const box = document.querySelector(".native-pet-label").getBoundingClientRect();
        const name = document.querySelector(".native-pet-name");
        const tag = document.querySelector(".native-pet-tag");
        const [nameBox, tagBox] = [name.getBoundingClientRect(), tag.getBoundingClientRect()];
        return {
          inWindow: box.left >= 0 && box.right <= innerWidth,
          name: [
            lines(name),
            name.scrollWidth > name.clientWidth && getComputedStyle(name).textOverflow === "ellipsis",
          ],
          tag: [tag.textContent, lines(tag), tag.scrollWidth <= tag.clientWidth],
          side:
            tagBox.left >= nameBox.right - 0.5 &&
            Math.abs(tagBox.top + tagBox.bottom - nameBox.top - nameBox.bottom) < 8,
        };
      });
      const level = (await must("get_snapshot")).growth.level;
      equal(label, { inWindow: true, name: [1, true], tag: [`Lv. ${level}`, 1, true], side: true }, "label");
      await rename("小禾");
    },
    { omitBackground: true },
  );

  await step(
    "the care badge reads list_daily_tasks",
    pet.page,
    async () => {
      const list = await must("list_daily_tasks");
      const open = (list.schedule?.enabled ? list.tasks : []).filter((t) => t.enabled && t.rewardAvailable).length;
      assert(open > 0, `no open care task at 10:30: ${JSON.stringify(list.tasks)}`);
      await pet.page
        .getByRole("button", { name: `查看${open}件日常委托` })
        .getByText(`♡ ${open}件小事`)
        .waitFor();
    },
    { omitBackground: true },
  );

  // One pet window at a time from here on: the back end has one presenter, and a second live pet
  // page would take it over from the page under test.
  await pet.page.close();

  // Waits for the 3-D canvas; a failure says what the page showed and what the presenter answered.
  const canvasShown = async (moon) => {
    try {
      await moon.page.locator(".companion-view canvas").waitFor();
    } catch (error) {
      const shown = await moon.page
        .evaluate(() => document.querySelector("main")?.outerHTML.slice(0, 600))
        .catch(() => "");
      const presenter = moon.replies.filter((r) => /companion/.test(r.command ?? ""));
      throw new Error(
        `${error.message.split("\n")[0]}\npage: ${shown}\npresenter: ${JSON.stringify(presenter).slice(0, 600)}`,
        {
          cause: error,
        },
      );
    }
  };

  await step(
    "moonbud, earned by the week, shows its poster while the 3-D view loads, then the canvas",
    null,
    async () => {
      // The streak of the week claims moonbud, and the back end makes it the active character.
      await claimMoonbud(must);
      const moon = await open("pet", 180, 210);
      // Hold the 3-D module back so the still picture can be seen in its place.
      let release;
      const held = new Promise((done) => (release = done));
      await moon.page.route("**/assets/CompanionView-*.js", async (route) => {
        await held;
        await route.continue();
      });
      await moon.page.reload();
      await moon.page.locator('.native-pet-button img.pet-art[data-character="moonbud"]').waitFor();
      await moon.page.screenshot({
        path: shotPath("moonbud-poster"),
        omitBackground: true,
      });
      release();
      await canvasShown(moon);
      await moon.page.locator(".companion-poster").waitFor({ state: "detached" });
      await moon.page.waitForFunction(
        () => document.querySelector(".companion-canvas")?.dataset.motion === "idle",
        null,
      );
      const frames = () =>
        moon.page.evaluate(() => Number(document.querySelector(".companion-canvas")?.dataset.frames));
      const before = await frames();
      await moon.page.waitForFunction(
        (n) => Number(document.querySelector(".companion-canvas")?.dataset.frames) > n,
        before,
      );
      await moon.page.screenshot({
        path: shotPath("moonbud-3d"),
        omitBackground: true,
      });
      // The back end's presenter registered the view and answers its heartbeats.
      const registered = moon.replies.filter((r) => r.command === "register_companion");
      assert(
        registered.length === 1 && Number.isInteger(registered[0].ok) && registered[0].ok > 0,
        `registration ${JSON.stringify(registered)}`,
      );
      await moon.page.close();
    },
  );

  // The 3-D view with SwiftShader, moonbud being the back end's active character and its presenter
  // the back end's. `snapshotPatch` changes the snapshot replies of the window (the day state);
  // `readyAnswered` answers companion_ready as a pending preparation would (the motion ticker that
  // asks for one does not run in the host).
  const openMoon = async (snapshotPatch = {}, { readyAnswered = false } = {}) => {
    const rewrite = (message, byId) => {
      const command = message.kind === "reply" ? byId.get(message.id) : null;
      if (readyAnswered && command === "companion_ready") {
        delete message.err;
        message.ok = null;
      }
      const data = message.kind === "reply" ? message.ok?.data : null;
      if (data && "activeCharacterId" in data) Object.assign(data, snapshotPatch);
      return message;
    };
    const moon = await open("pet", 180, 210, rewrite);
    await canvasShown(moon);
    return moon;
  };
  const motionOf = (page) => page.evaluate(() => document.querySelector(".companion-canvas")?.dataset.motion ?? "");
  const sentNames = (moon, name) => moon.sent.filter((entry) => entry.command === name);
  const generationOf = async (moon) => {
    await moon.page.waitForFunction(() => true);
    const deadline = Date.now() + WAIT_MS;
    while (Date.now() < deadline) {
      const registered = moon.replies.filter((r) => r.command === "register_companion" && Number.isInteger(r.ok));
      if (registered.length > 0) return registered.at(-1).ok;
      await moon.page.waitForTimeout(100);
    }
    throw new Error(`the view did not register with the back end's presenter within ${WAIT_MS} ms`);
  };
  const setReduceMotion = async (on) => {
    const snapshot = await must("get_snapshot");
    await must("apply_public_settings", {
      patch: { reduceMotion: on },
      effective: "now",
      requestId: `reduce-motion-${on}-${snapshot.revision}`,
      expectedRevision: snapshot.revision,
    });
  };

  // After work is a state of the day: the host's clock cannot go back to 10:30 afterwards without
  // warning about it, so this window's snapshot says "off".
  await step("3-D: asleep after work the model lies down and sleeps", null, async () => {
    const moon = await openMoon({ state: "off" });
    const seen = [];
    const deadline = Date.now() + WAIT_MS;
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
    assert(
      ranks.every((r, i) => r >= 0 && (i === 0 || r > ranks[i - 1])),
      `order ${seen.join(" → ")}`,
    );
    await moon.page.screenshot({
      path: shotPath("moonbud-asleep"),
      omitBackground: true,
    });
    await moon.page.close();
  });

  await step(
    "3-D: one companion_ready per preparation; reduced motion sends none and stops the loop",
    null,
    async () => {
      const moon = await openMoon({}, { readyAnswered: true });
      await moon.page.waitForFunction(
        () => document.querySelector(".companion-canvas")?.dataset.motion === "idle",
        null,
      );
      const generation = await generationOf(moon);
      const preparing = {
        activity: "walk",
        facing: 1,
        active: false,
        preparing: true,
        generation,
        ticket: 7,
        visible: true,
      };
      await moon.emit("pet_activity_changed", preparing);
      await until("companion_ready after the first preparing", () => sentNames(moon, "companion_ready").length > 0);
      await moon.emit("pet_activity_changed", { ...preparing });
      // Time for a second call, which must not come.
      await moon.page.waitForTimeout(800);
      equal(
        sentNames(moon, "companion_ready").map((c) => c.args),
        [{ generation, ticket: 7 }],
        "ready calls",
      );
      await moon.page.close();

      // Reduced motion is the back end's setting.
      await setReduceMotion(true);
      const still = await openMoon({}, { readyAnswered: true });
      await still.page.waitForFunction(
        () => document.querySelector(".companion-canvas")?.dataset.frames !== undefined,
        null,
      );
      await still.emit("pet_activity_changed", { ...preparing, ticket: 8 });
      await still.page.waitForTimeout(1500);
      equal(sentNames(still, "companion_ready"), [], "ready under reduced motion");
      const frames = await still.page.evaluate(() => document.querySelector(".companion-canvas")?.dataset.frames ?? "");
      await still.page.waitForTimeout(2000);
      equal(
        await still.page.evaluate(() => document.querySelector(".companion-canvas")?.dataset.frames ?? ""),
        frames,
        "frames",
      );
      await still.page.close();
      await setReduceMotion(false);
    },
  );

  await step("3-D: a hidden pet window draws nothing; shown again it draws from idle", null, async () => {
    const moon = await openMoon();
    const frames = () =>
      moon.page.evaluate(() => Number(document.querySelector(".companion-canvas")?.dataset.frames ?? 0));
    await moon.page.waitForFunction(
      () => Number(document.querySelector(".companion-canvas")?.dataset.frames) >= 30,
      null,
    );
    // The back end hides the pet window and tells its page.
    await must("set_pet_visible", { visible: false });
    // The page learns it is hidden through an event; until then it may draw on. It marks the
    // moment it stops with the count so far, which must then hold still while it stays hidden.
    await moon.page.waitForFunction(
      () => document.querySelector(".companion-canvas")?.dataset.suspended === "true",
      null,
    );
    const hidden = await frames();
    await moon.page.waitForTimeout(2_500);
    equal(await frames(), hidden, "frames while hidden");
    await must("set_pet_visible", { visible: true });
    await moon.page.waitForFunction(
      (n) => Number(document.querySelector(".companion-canvas")?.dataset.frames) > n,
      hidden,
    );
    equal(await motionOf(moon.page), "idle", "motion after showing");
    await moon.page.close();
  });

  await step("3-D: a lost context shows the status and unregisters; a restored one registers again", null, async () => {
    const moon = await openMoon();
    await moon.page.waitForFunction(() => !document.querySelector(".companion-poster"), null);
    const generation = await generationOf(moon);
    await moon.page.evaluate(() => {
      const canvas = document.querySelector(".companion-canvas canvas");
      const gl = canvas.getContext("webgl2") ?? canvas.getContext("webgl");
      window.__lose = gl.getExtension("WEBGL_lose_context");
      window.__lose.loseContext();
    });
    await moon.page.locator('.companion-status[title="图形上下文中断，正在等待恢复"]').waitFor();
    await moon.page.locator(".companion-poster").waitFor();
    await until(
      "unregister_companion after the lost context",
      () => sentNames(moon, "unregister_companion").length > 0,
    );
    equal(
      sentNames(moon, "unregister_companion").map((c) => c.args),
      [{ generation }],
      "unregister",
    );
    await moon.page.screenshot({
      path: shotPath("moonbud-context-lost"),
      omitBackground: true,
    });
    await moon.page.evaluate(() => window.__lose.restoreContext());
    await moon.page.locator(".companion-status").waitFor({ state: "detached" });
    await until("a second register_companion", () => sentNames(moon, "register_companion").length >= 2);
    equal(sentNames(moon, "register_companion").length, 2, "registrations");
    assert(
      moon.replies.filter((r) => r.command === "register_companion").every((r) => r.err === undefined),
      `registrations refused: ${JSON.stringify(moon.replies)}`,
    );
    await moon.page.close();
  });

  await step("3-D: a model without the sleep clip shows 角色缺少动画：sleep", null, async () => {
    const moon = await context.newPage();
    await moon.route("**/characters/moonbud/moonbud.glb", async (route) => {
      const response = await fetchForRoute(route);
      if (!response) return;
      const bytes = Buffer.from(await response.body());
      const at = bytes.indexOf('"name":"sleep"');
      assert(at > 0, "the model names a sleep clip");
      // Same length, so the chunk sizes of the binary glTF stay right.
      bytes.write('"name":"slEEp"', at);
      await route.fulfill({ response, body: bytes });
    });
    await moon.setViewportSize({ width: 180, height: 210 });
    await openPage(moon, new URL("index.html?window=pet", url).href);
    await moon
      .locator('.companion-status[title="角色缺少动画：sleep"]')
      .getByText("3D 暂不可用 · 显示静态角色")
      .waitFor();
    await moon.locator(".companion-poster").waitFor();
    equal(await moon.locator(".companion-canvas canvas").count(), 0, "no canvas");
    await moon.screenshot({
      path: shotPath("moonbud-missing-clip"),
      omitBackground: true,
    });
    await moon.close();
  });

  await step("the back end switches back to the 2-D pet", null, async () => {
    const switched = await must("switch_character", { characterId: "tolv", requestId: "switch-tolv-e2e" });
    equal(switched.activeCharacterId, "tolv", "active character");
  });

  // The hover panel, first with the amounts hidden.
  await call("lock_privacy");
  const hover = await open("hover", 360, 548);
  await step(
    "the hover panel with the amounts masked",
    hover.page,
    async () => {
      await hover.page.locator(".native-hover").waitFor();
      await hover.page.getByText("距离下班").waitFor();
      await hover.page.locator(".hover-countdown").getByText("07:30:00").waitFor();
      await hover.page.getByRole("progressbar", { name: "今日工作进度" }).waitFor();
      await hover.page.getByRole("button", { name: "解锁收入金额" }).waitFor();
      equal(await hover.page.locator(".hover-money strong").allTextContents(), ["¥ ••••", "¥ ••••"], "masked amounts");
      hover.sent.length = 0;
      await hover.page.getByRole("button", { name: "解锁收入金额" }).click();
      await until("the unlock link to send open_main", () => commands(hover.sent, ["open_main"]).length > 0);
      equal(
        commands(hover.sent, ["open_main"]),
        [{ command: "open_main", args: { section: "privacy" } }],
        "unlock link",
      );
    },
    { omitBackground: true },
  );

  await step(
    "the hover panel with the amounts shown after an unlock",
    hover.page,
    async () => {
      const unlocked = await call("unlock_privacy", { password: PASSWORD });
      assert(unlocked.unlocked === true, `unlock ${JSON.stringify(unlocked)}`);
      await hover.page.getByRole("button", { name: "隐藏收入金额" }).waitFor();
      await hover.page.waitForFunction(
        () => !document.querySelector(".hover-money strong")?.textContent.includes("••••"),
        null,
      );
    },
    { omitBackground: true },
  );

  await step(
    "pin and close go through the shell; the pin follows hover_pinned_changed",
    hover.page,
    async () => {
      hover.sent.length = 0;
      const pin = hover.page.getByRole("button", { name: "固定信息卡" });
      await pin.click();
      await until("pin_hover", () => commands(hover.sent, ["pin_hover"]).length > 0);
      equal(commands(hover.sent, ["pin_hover"]), [{ command: "pin_hover", args: { pinned: true } }], "pin");
      // The shell pins the panel and tells every window.
      await hover.page.getByRole("button", { name: "取消固定信息卡" }).waitFor();
      await hover.page.getByRole("button", { name: "关闭信息卡" }).click();
      await until("close_hover", () => commands(hover.sent, ["close_hover"]).length > 0);
      equal(commands(hover.sent, ["close_hover"]).length, 1, "close_hover sent");
      // Closing drops the pin.
      await hover.page.getByRole("button", { name: "固定信息卡" }).waitFor();
      // The page may show the shell's event before the reply to close_hover has come back.
      const shellReplies = () => hover.replies.filter((r) => ["pin_hover", "close_hover"].includes(r.command));
      await until("the replies to pin_hover and close_hover", () => shellReplies().length >= 2);
      equal(
        shellReplies().map((r) => r.err),
        [undefined, undefined],
        "refusals",
      );
      equal(await hover.page.getByRole("alert").count(), 0, "alerts in the panel");
    },
    { omitBackground: true },
  );

  await step(
    "the recent items show a reminder; its menu opens, Escape closes the menu, then the panel",
    hover.page,
    async () => {
      const created = await call("create_manual_reminder", {
        input: { title: "给客户回电话", mode: "relative", minutes: 20, timeZone: "Asia/Shanghai" },
        requestId: "reminder-e2e-1",
      });
      if (created?.rejected) throw new Error(`create_manual_reminder: ${created.rejected}`);
      await hover.page.evaluate(() => window.dispatchEvent(new Event("focus")));
      const row = hover.page.locator(".hover-task-row", { hasText: "给客户回电话" });
      await row.waitFor();
      equal(await row.getAttribute("data-current"), "false", "not yet due");
      await row.locator("time").getByText("10:50").waitFor();
      const more = hover.page.getByRole("button", { name: "给客户回电话：更多操作" });
      await more.click();
      const menu = hover.page.getByRole("group", { name: "事项操作" });
      await menu.waitFor();
      equal(await menu.getByRole("button").allTextContents(), ["标为已完成", "编辑提醒", "取消本次"], "menu buttons");
      equal(await more.getAttribute("aria-expanded"), "true", "expanded");
      await hover.page.screenshot({
        path: shotPath("menu-open"),
        omitBackground: true,
      });
      hover.sent.length = 0;
      await hover.page.keyboard.press("Escape");
      await menu.waitFor({ state: "detached" });
      await hover.page.waitForTimeout(200);
      equal(commands(hover.sent, ["close_hover"]), [], "the first Escape closes only the menu");
      await hover.page.waitForFunction(() => document.activeElement?.classList.contains("hover-task-more"));
      await hover.page.keyboard.press("Escape");
      await until("the second Escape to send close_hover", () => commands(hover.sent, ["close_hover"]).length > 0);
      equal(commands(hover.sent, ["close_hover"]).length, 1, "the second Escape closes the panel");
    },
    { omitBackground: true },
  );
  // Last, because the drag the back end starts here never ends in the host: its shell has no
  // pointer whose release would end it, and the pet stays held from then on.
  const dragged = await open("pet", 180, 210);
  await step(
    "a press of 7 px hands over to the native drag, hover report first",
    dragged.page,
    async () => {
      const pet = dragged;
      await pet.page.locator(".native-pet-button .pet-art").waitFor();
      const box = await pet.page.locator(".native-pet-button").boundingBox();
      const x = box.x + box.width / 2;
      const y = box.y + box.height / 2;
      pet.sent.length = 0;
      await pet.page.mouse.move(x, y);
      await pet.page.mouse.down();
      await pet.page.mouse.move(x + 7, y);
      await pet.page.mouse.move(x + 20, y + 5);
      await pet.page.mouse.up();
      await until("the drag to send start_pet_drag", () => commands(pet.sent, ["start_pet_drag"]).length > 0);
      // Time for a click after the drag, which must not come.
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
      // The shell takes the drag: it answers, and the page shows no refusal.
      equal(
        pet.replies.filter((r) => r.command === "start_pet_drag").map((r) => r.err),
        [undefined],
        "start_pet_drag refused",
      );
      equal(await pet.page.getByRole("alert").count(), 0, "alerts under the pet");
    },
    { omitBackground: true },
  );
} finally {
  await browser.close();
  child.kill("SIGTERM");
  rmSync(dataDir, { recursive: true, force: true });
}

finish("pet and hover");
