#!/usr/bin/env node
// End-to-end test of the real desktop program: its own windows, WebKitGTK, the real bridge and back
// end, on a fresh data folder, under Xvfb with a private session bus. The program is started with
// its test flag (--automation) and WebKit's WebDriver (WebKitWebDriver) attaches to it; the pages
// are driven through it with real input. A first launch goes from the privacy gate through the view
// password, the recovery code and the three adoption steps to the dashboard; on the way the focus
// must land on the step heading after the code is saved, and the salary basis chosen with the arrow
// keys must keep its focus ring, checked in the pixels of the page. Then the pet window
// must show the pet on the screen, and moving the pointer onto the pet (xdotool) must map the hover
// panel beside it and moving away must hide it again. Started again without the test flag, the
// program must refuse the driver. Screenshots of the real windows, taken from the X server, land
// in test-results/desktop-program/.
//
//   TOLV_PROGRAM=/path/to/tolvane-desktop-assistant node e2e/desktop_program.mjs
//   (or TOLV_HOST=/path/to/build/src/tools/tolv-host: the program is looked for next to it)
//
// The program must embed the built pages (configure its build after ui/dist exists). The test
// starts its own virtual display. Ends with "N passed, N failed".
import { execFileSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import {
  desktopSteps,
  onOwnDisplay,
  programWindows,
  removeHome,
  startProgram,
  tryWithoutAutomation,
} from "./support/desktop.mjs";
import { waitForRing } from "./support/ring.mjs";
import { KEY } from "./support/webdriver.mjs";
import { screenCamera, waitForWindow, windowOfSize, windowState } from "./support/xscreen.mjs";
import { RUN_MS, WAIT_MS } from "./support/patience.mjs";

const self = fileURLToPath(import.meta.url);
const ui = fileURLToPath(new URL("..", import.meta.url));
const shots = join(ui, "test-results", "desktop-program");
const program =
  process.env.TOLV_PROGRAM ??
  (process.env.TOLV_HOST ? resolve(dirname(process.env.TOLV_HOST), "..", "tolvane-desktop-assistant") : "");
const PASSWORD = "tolv2026";

if (!program || !existsSync(program)) {
  console.error(`desktop program: set TOLV_PROGRAM to the built tolvane-desktop-assistant (looked at "${program}")`);
  console.log("0 passed, 1 failed");
  process.exit(1);
}

onOwnDisplay(self, RUN_MS);

const assert = (condition, message) => {
  if (!condition) throw new Error(message);
};
const equal = (actual, expected, what) => {
  const a = JSON.stringify(actual);
  const e = JSON.stringify(expected);
  assert(a === e, `${what}: expected ${e}, got ${a}`);
};
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

const { screenRegion, painted, showsPage: showsOnScreen } = screenCamera(shots);
const showsPage = (name, rect) => showsOnScreen(session, name, rect);

const { step, fail, finish } = desktopSteps(screenRegion);
let session = null;

// ---- The program and the driver.

const home = mkdtempSync(join(tmpdir(), "tolvane-desktop-"));
rmSync(shots, { recursive: true, force: true });
mkdirSync(shots, { recursive: true });
let run = null;
try {
  run = await startProgram(program, home);
  session = run.session;
  const { on, has } = run;

  // Page-side finders, passed to the page as function sources.
  // Text as it is read out: without the decorations hidden from assistive technology.
  const visibleText = (selector, text) =>
    [...document.querySelectorAll(selector)].find((el) => {
      if (el.getClientRects().length === 0) return false;
      const copy = el.cloneNode(true);
      for (const hidden of copy.querySelectorAll('[aria-hidden="true"]')) hidden.remove();
      return copy.textContent.trim() === text;
    }) ?? null;
  const labelled = (label) =>
    [...document.querySelectorAll("label")].find((el) => el.textContent.trim() === label && el.control)?.control ??
    null;
  const button = (name) => session.pick(`button "${name}"`, visibleText, ["button", name]);
  const heading = (text, timeoutMs = WAIT_MS) =>
    session.pick(`heading "${text}"`, visibleText, ["h1, h2, h3", text], timeoutMs);
  const invoke = (command, args = {}) => session.runAsync((c, a) => window.__TOLVANE__.invoke(c, a), command, args);
  const mainWindow = () => windowOfSize(1120, 820);

  await step("a fresh data folder opens the main window on the privacy gate", async () => {
    await on("main");
    const pagesEmbedded = await session.waitFor(
      "the page script",
      () => document.readyState === "complete" && document.title,
    );
    await heading("先保护你的收入信息").catch((error) => {
      throw new Error(`${error.message} (title "${pagesEmbedded}": does the program embed ui/dist?)`);
    });
    equal(await session.run(() => window.__TOLVANE__.label), "main", "bridge label");
    const state = await waitForWindow(mainWindow().id, true, "main window");
    equal([state.width, state.height], [1120, 820], "main window size");
    await showsPage("gate", state);
  });

  await step("Shift+Tab goes round the view-password dialog's controls, never to the dialog itself", async () => {
    await session.click(await button("设置密码"));
    await heading("设置查看密码");
    await session.waitFor("the focus on the first field", () => document.activeElement?.matches("dialog input"));
    // From the first field back to the close button in the header, then round to the last control.
    await session.pressShifted(KEY.tab);
    await session.waitFor("the focus on the close button", () =>
      document.activeElement?.matches('dialog [aria-label="关闭隐私窗口"]'),
    );
    await session.pressShifted(KEY.tab);
    await session.waitFor("the focus on 保存密码", () => document.activeElement?.textContent === "保存密码");
  });

  let recoveryCode = "";
  await step("the view password is set and its recovery code saved", async () => {
    await heading("设置查看密码");
    await session.fill(await session.pick("新密码", labelled, ["新密码"]), PASSWORD);
    await session.fill(await session.pick("确认密码", labelled, ["确认密码"]), PASSWORD);
    await session.click(await button("保存密码"));
    await heading("保存恢复码");
    recoveryCode = await session.run(
      () => document.querySelector('[aria-label="一次性显示的恢复码"]')?.textContent ?? "",
    );
    assert(recoveryCode.length >= 8, `recovery code "${recoveryCode}"`);
    const doneDisabled = () =>
      [...document.querySelectorAll("button")].find((b) => b.textContent.trim() === "完成")?.disabled;
    equal(await session.run(doneDisabled), true, "完成 before the tick");
  });

  await step("saving the recovery code hands the focus to the first step's heading", async () => {
    await session.click(await session.pick("the saved-code tick", visibleText, ["label", "我已安全保存恢复码"]));
    await session.click(await button("完成"));
    await heading("把平常的一天，过得可爱一点。");
    await session.waitFor("the focus on the step heading", () => document.activeElement?.id === "ob-step-title");
  });

  await step("the salary basis chosen with the arrow keys keeps its focus ring", async () => {
    // The ring is 2 px wide, 2 px outside the option's label, in the focus colour rgb(136, 100, 158).
    const ringOn = (label) =>
      waitForRing(
        session,
        label,
        (text) => {
          const input = document.activeElement;
          const box = input?.closest("label");
          return input?.checked && box?.textContent.trim() === text ? box.getBoundingClientRect().toJSON() : null;
        },
        [label],
        { offset: 2, colour: [136, 100, 158] },
      );
    await session.click(await session.find("#ob-salary"));
    await session.press(KEY.tab);
    await ringOn("税前月薪");
    await session.press(KEY.right);
    await ringOn("税后到手");
    await session.press(KEY.left);
    await ringOn("税前月薪");
  });

  await step("the three adoption steps lead to 开始陪伴 and the dashboard", async () => {
    await session.fill(await session.find("#ob-pet-name"), "小禾");
    await session.fill(await session.find("#ob-salary"), "12000");
    await session.click(await button("下一步"));
    await heading("工作认真一点，休息也一样。");
    await session.click(await button("下一步"));
    await heading("小小的陪伴，准备就绪。");
    const review = await session.run(() => document.querySelector(".ob-review")?.innerText ?? "");
    for (const part of ["09:00 — 18:00", "12,000.00"])
      assert(review.includes(part), `summary lacks ${part}: ${review}`);
    await session.click(await button("开始陪伴"));
    await session.waitFor("the dashboard", () => document.querySelector('[aria-label="活跃概览"]'));
    const { data } = await invoke("get_snapshot");
    equal([data.adopted, data.settings.petName], [true, "小禾"], "the back end's snapshot");
    await showsPage("dashboard", windowState(mainWindow().id));
  });

  const pet = windowOfSize(180, 210);
  await step("the pet window shows the adopted pet on the screen", async () => {
    await on("pet");
    await session.waitFor("the pet", () =>
      document.querySelector('button[aria-label="小禾：点击打开手帐，按住拖动位置"] .pet-art'),
    );
    const state = await waitForWindow(pet.id, true, "pet window");
    // Without a compositor the transparent part shows black; the pet and its name tag are the rest.
    const { litShare, colours } = await painted("pet", state, 100);
    assert(litShare > 0.15, `the pet window looks empty: ${(litShare * 100).toFixed(1)} % drawn, ${colours} colours`);
    // The resting float follows how the program paints its pages: held poses on the CPU (a machine
    // without a GPU, as the test machines are), the style sheet's eased keyframes on a GPU.
    const motion = await session.waitFor("the float's first pose or its keyframes", () => {
      const float = document.querySelector(".pet-float");
      const shown = [float?.hasAttribute("data-float-pose"), float?.getAnimations().map((a) => a.animationName)];
      return shown[0] || shown[1]?.length
        ? [window.__TOLVANE__.paintsOnCpu, document.documentElement.dataset.petMotion, ...shown]
        : null;
    });
    const cpu = motion[0] === true;
    equal(motion, [cpu, cpu ? "held" : "eased", cpu, cpu ? [] : ["pet-float"]], "the pet's motion");
  });

  await step("the pointer on the pet maps the hover panel beside it; leaving hides it", async () => {
    const hover = windowOfSize(360, 548);
    equal(windowState(hover.id).viewable, false, "hover panel mapped before the pointer came");
    // The program runs on the real clock, so a care or work card may have come due during the run;
    // a card up holds the hover panel back. It is put away first, and none comes up once the pointer
    // rests on the pet. The cards' page loads with the first card, so without it none came up.
    if (await has("reminder")) {
      await on("reminder");
      const { data: card } = await invoke("get_reminder_delivery");
      if (card.task || card.work || card.manual)
        await invoke("dismiss_reminder_delivery", { generation: card.generation });
    }
    await on("pet");
    const petState = windowState(pet.id);
    const box = await session.run(() => {
      const r = document.querySelector(".native-pet-button").getBoundingClientRect();
      return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
    });
    execFileSync("xdotool", [
      "mousemove",
      String(Math.round(petState.x + box.x)),
      String(Math.round(petState.y + box.y)),
    ]);
    const shown = await waitForWindow(hover.id, true, "hover panel");
    // Left of the pet with an 8 px gap, bottom edges aligned (the pet stands at the right of the screen).
    equal(
      [shown.x, shown.y + shown.height],
      [petState.x - 360 - 8, petState.y + petState.height],
      "hover panel place (left edge, bottom edge)",
    );
    await on("hover");
    await session.waitFor("the hover panel's countdown", () =>
      document.querySelector(".native-hover .hover-countdown"),
    );
    await painted("hover", shown, 300);
    execFileSync("xdotool", ["mousemove", "20", "20"]);
    await waitForWindow(hover.id, false, "hover panel after the pointer left");
  });
  await run.stop();
  await step("without its test flag the program refuses WebDriver and runs on", async () => {
    // On the same data folder, now that the first copy has ended: up once its pet window shows.
    const petShown = async () => {
      const deadline = Date.now() + WAIT_MS;
      while (Date.now() < deadline) {
        const found = programWindows().find((w) => w.width === 180 && w.height === 210);
        if (found && windowState(found.id).viewable) return;
        await sleep(100);
      }
      throw new Error(`no pet window shown within ${WAIT_MS} ms`);
    };
    const { opened, running, how } = await tryWithoutAutomation(program, home, petShown, 8_000);
    equal({ opened, running }, { opened: false, running: true }, `session opened, program running (${how})`);
  });
} catch (error) {
  fail(error);
} finally {
  await run?.stop();
  removeHome(home);
}

finish("desktop program", shots, run?.errors());
