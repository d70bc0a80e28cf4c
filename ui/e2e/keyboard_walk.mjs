#!/usr/bin/env node
// The main window walked with the keyboard alone, in Chromium against the real back end: the first
// launch (the gate, the view password and its recovery code, the three adoption steps), every
// section of the main window, the salary drawer and a purchase in the closet. At every Tab stop the
// focus must show: a picture of the stop with the focus must differ visibly from one without it, and
// a text field must take the focus colour on its border. Inside modal dialogs and drawers a Tab
// cycle must visit their controls only, and after each step that removes or disables the control
// holding the focus, the focus must land on the control that takes its place.
//
//   TOLV_HOST=/path/to/tolv-host [PAGES=/path/to/dist] node e2e/keyboard_walk.mjs
//
// Screenshots land in test-results/keyboard-walk/. Ends with "N passed, N failed".
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { commandsFrom, launchChromium, sharedClock, shellContext, openPage } from "./support/browser.mjs";
import { assert, equal, requireHost, stepRunner } from "./support/harness.mjs";
import { startHost } from "./support/host.mjs";
import { decodePng } from "./support/ring.mjs";
import { liveWeek, WEEK_START } from "./support/week.mjs";

const ui = fileURLToPath(new URL("..", import.meta.url));
const host = process.env.TOLV_HOST;
const pages = process.env.PAGES ?? join(ui, "dist");
const shots = join(ui, "test-results", "keyboard-walk");
const SATURDAY = "2026-03-07T02:00:00Z"; // 10:00 in Shanghai, the day after the first week.
const PASSWORD = "tolv2026";
const FOCUS_COLOUR = "rgb(136, 100, 158)";
// More stops than any page has: a walk that has not come round by then is stuck.
const MAX_STOPS = 250;

requireHost(host);
const { step, finish } = stepRunner(shots);

const dataDir = mkdtempSync(join(tmpdir(), "tolvane-keyboard-"));
const { child, url } = await startHost(host, { data: join(dataDir, "data"), clock: WEEK_START, pages });
const browser = await launchChromium();
let page = null;
try {
  // Without motion, so that a picture never catches a border or a ring halfway through its change.
  const context = await shellContext(browser, url, {
    viewport: { width: 1120, height: 820 },
    reducedMotion: "reduce",
  });
  page = await context.newPage();
  const setClock = await sharedClock(page, url, WEEK_START);
  const call = commandsFrom(page);
  const press = (key) => page.keyboard.press(key);

  // What the focused element is, for the messages; null when the focus is on no element of the page.
  const focused = () =>
    page.evaluate(() => {
      const element = document.activeElement;
      if (!element || element === document.body || element === document.documentElement) return null;
      const text =
        element.getAttribute("aria-label") ?? (element.labels?.[0]?.textContent.trim() || element.textContent.trim());
      return `${element.tagName.toLowerCase()}${element.id ? `#${element.id}` : ""} "${text.slice(0, 24)}"`;
    });

  // Whether the focused element shows its focus (null when it does, else why not). Its picture with
  // the focus is compared with one after a blur: the pixels that changed clearly must trace at least
  // half of its outline. A radio button or check box hidden behind a face shows the focus on its
  // label. A text field must also take the focus colour on its border.
  const focusProblem = async () => {
    const target = await page.evaluate(() => {
      const element = document.activeElement;
      if (!element || element === document.body) return null;
      const style = getComputedStyle(element);
      const choice = element.matches('input[type="radio"], input[type="checkbox"]') && style.opacity === "0";
      // A field without a border of its own (the closet's search) shows the focus on its box.
      const field =
        element.matches(
          'input:not([type="checkbox"], [type="radio"], [type="range"], [type="color"]), select, textarea',
        ) && parseFloat(style.borderTopWidth) > 0;
      const bare = element.matches("input, select, textarea") && !choice && !field;
      const shown = choice ? (element.closest("label") ?? element) : bare ? element.parentElement : element;
      const box = shown.getBoundingClientRect();
      window.__walkFocused = element;
      return {
        left: box.left,
        top: box.top,
        width: box.width,
        height: box.height,
        border: field ? style.borderTopColor : null,
      };
    });
    if (!target) return "the focus is on no element";
    if (target.border !== null && target.border !== FOCUS_COLOUR) return `the field's border stays ${target.border}`;
    const viewport = page.viewportSize();
    const left = Math.max(0, Math.floor(target.left - 6));
    const top = Math.max(0, Math.floor(target.top - 6));
    const clip = {
      x: left,
      y: top,
      width: Math.min(viewport.width, Math.ceil(target.left + target.width + 6)) - left,
      height: Math.min(viewport.height, Math.ceil(target.top + target.height + 6)) - top,
    };
    if (clip.width <= 0 || clip.height <= 0) return "the focused element is outside the window";
    const withFocus = decodePng(await page.screenshot({ clip }));
    await page.evaluate(() => window.__walkFocused.blur());
    const without = decodePng(await page.screenshot({ clip }));
    // Back on the element, so that the next Tab goes on from it.
    await page.evaluate(() => window.__walkFocused.focus({ preventScroll: true }));
    let changed = 0;
    for (let i = 0; i + 3 < withFocus.rgba.length; i += 4) {
      const delta =
        Math.abs(withFocus.rgba[i] - without.rgba[i]) +
        Math.abs(withFocus.rgba[i + 1] - without.rgba[i + 1]) +
        Math.abs(withFocus.rgba[i + 2] - without.rgba[i + 2]);
      if (delta > 60) changed += 1;
    }
    const outline = 2 * (Math.min(target.width, clip.width) + Math.min(target.height, clip.height));
    return changed >= outline / 2 ? null : `only ${changed} pixels show the focus, of an outline of ${outline}`;
  };

  // Presses Tab until the focus has come round to a stop seen before and checks every stop on the
  // way; the focus may pass the document's edge between the last stop and the first. Returns the
  // names of the stops and a check that every one of them showed its focus.
  const walk = async (label) => {
    await page.evaluate(() => {
      window.__walkSeen = new WeakSet();
      window.__walkLast = document.activeElement;
    });
    const stops = [];
    const problems = [];
    let edges = 0;
    for (let turn = 0; turn < MAX_STOPS; turn += 1) {
      await press("Tab");
      const seen = await page.evaluate(() => {
        const element = document.activeElement;
        const last = window.__walkLast;
        window.__walkLast = element;
        if (!element || element === document.body) return "edge";
        // Tab also moves between the parts of one control (the hours and minutes of a time field).
        if (element === last) return "same";
        if (window.__walkSeen.has(element)) return "seen";
        window.__walkSeen.add(element);
        return "new";
      });
      if (seen === "seen" || (seen === "edge" && ++edges > 2)) break;
      if (seen === "edge" || seen === "same") continue;
      const name = await focused();
      stops.push(name);
      const problem = await focusProblem();
      if (problem) problems.push(`${name}: ${problem}`);
    }
    assert(stops.length > 0, `${label}: Tab reached no control`);
    return {
      stops,
      // Called once the step has done its work, so that a stop without a visible focus does not keep
      // the steps after it from running.
      showsFocus: () => assert(problems.length === 0, `${label}: the focus does not show at ${problems.join("; ")}`),
    };
  };

  // Tab and Shift+Tab each go round the open dialog once: every stop is one of its controls (never
  // the document's edge, the dialog itself or anything behind it) and each shows its focus.
  const cycleInside = async (label) => {
    for (const key of ["Tab", "Shift+Tab"]) {
      await page.evaluate(() => {
        window.__cycleStart = document.activeElement;
        window.__cycleLast = document.activeElement;
      });
      const stops = [];
      const problems = [];
      let round = false;
      for (let turn = 0; turn < 40 && !round; turn += 1) {
        await press(key);
        const { where, back, same } = await page.evaluate(() => {
          const top = [...document.querySelectorAll("dialog[open]")].at(-1);
          const element = document.activeElement;
          const last = window.__cycleLast;
          window.__cycleLast = element;
          const place =
            !element || element === document.body
              ? "the document's edge"
              : element === top
                ? "the dialog itself"
                : !top?.contains(element)
                  ? "outside the dialog"
                  : null;
          return { where: place, back: element === window.__cycleStart, same: element === last };
        });
        round = back;
        if (same) continue;
        const name = await focused();
        if (where) problems.push(`${name ?? "nothing"} (${where})`);
        else {
          const problem = await focusProblem();
          if (problem) problems.push(`${name}: ${problem}`);
        }
        stops.push(name);
      }
      assert(problems.length === 0, `${label}, ${key}: ${problems.join("; ")} (stops: ${stops.join(", ")})`);
      assert(round, `${label}, ${key}: no way round: ${stops.join(", ")}`);
    }
  };

  // Presses Tab (at most once round the page) until `matches` holds for the focused element.
  const tabTo = async (what, matches, arg) => {
    for (let turn = 0; turn < MAX_STOPS; turn += 1) {
      if (await page.evaluate(matches, arg)) return;
      await press("Tab");
    }
    throw new Error(`Tab never reached ${what}`);
  };
  // The focused control's name as it is read out: its label, or its text without decorations.
  const byName = (wanted) => {
    const element = document.activeElement;
    if (!element || element === document.body) return false;
    const copy = element.cloneNode(true);
    for (const hidden of copy.querySelectorAll('[aria-hidden="true"]')) hidden.remove();
    return (element.getAttribute("aria-label") ?? copy.textContent.trim()) === wanted;
  };
  const tabToNamed = (name) => tabTo(name, byName, name);
  const inNav = (label) =>
    document.activeElement?.closest("nav") !== null && document.activeElement.textContent === label;
  const focusIs = (what, check, arg) =>
    page
      .waitForFunction(check, arg)
      .catch(async () => assert(false, `the focus is not on ${what} but on ${await focused()}`));
  const headingFocused = () => focusIs("the step heading", () => document.activeElement?.id === "ob-step-title");

  await openPage(page, new URL("index.html", url).href);
  await page.getByRole("heading", { name: "先保护你的收入信息" }).waitFor();

  await step("the gate's button shows its focus", page, async () => {
    await tabToNamed("设置密码");
    const problem = await focusProblem();
    assert(problem === null, `设置密码: ${problem}`);
  });

  const dialog = page.locator("dialog.privacy-dialog");
  await step("the view-password dialog keeps Tab among its controls", page, async () => {
    await press("Enter");
    await dialog.getByRole("heading", { name: "设置查看密码" }).waitFor();
    await focusIs("the new password", () => document.activeElement?.closest("dialog[open]") !== null);
    await cycleInside("the view-password dialog");
  });

  await step("the recovery code's 完成 hands the focus to the step heading", page, async () => {
    await page.keyboard.type(PASSWORD);
    await tabTo("确认密码", () => document.activeElement?.labels?.[0]?.textContent === "确认密码");
    await page.keyboard.type(PASSWORD);
    await press("Enter");
    await dialog.getByRole("heading", { name: "保存恢复码" }).waitFor();
    await focusIs("the saved-code tick", () => document.activeElement?.type === "checkbox");
    await press("Space");
    await press("Tab");
    await focusIs("完成", () => document.activeElement?.textContent === "完成" && !document.activeElement.disabled);
    const problem = await focusProblem();
    await press("Enter");
    await page.getByRole("heading", { name: "把平常的一天，过得可爱一点。" }).waitFor();
    await headingFocused();
    assert(problem === null, `完成: ${problem}`);
  });

  await step("step 1: every stop shows its focus, the fields by their border", page, async () => {
    const { stops, showsFocus } = await walk("step 1");
    for (const part of ["#ob-pet-name", "#ob-salary", "税前月薪", "下一步"])
      assert(
        stops.some((name) => name.includes(part)),
        `step 1 has no stop at ${part}: ${stops.join(", ")}`,
      );
    await tabTo("the name", () => document.activeElement?.id === "ob-pet-name");
    await page.keyboard.type("小禾");
    await tabTo("the salary", () => document.activeElement?.id === "ob-salary");
    await page.keyboard.type("12000");
    await press("Enter");
    await page.getByRole("heading", { name: "工作认真一点，休息也一样。" }).waitFor();
    await headingFocused();
    showsFocus();
  });

  await step("step 2: the zone, the times and the weekdays show their focus", page, async () => {
    const { stops, showsFocus } = await walk("step 2");
    for (const part of ["#ob-timezone", "#ob-workStart", "#ob-workEnd", "周一", "上一步", "下一步"])
      assert(
        stops.some((name) => name.includes(part)),
        `step 2 has no stop at ${part}: ${stops.join(", ")}`,
      );
    await tabToNamed("下一步");
    await press("Enter");
    await page.getByRole("heading", { name: "小小的陪伴，准备就绪。" }).waitFor();
    await headingFocused();
    showsFocus();
  });

  await step("step 3: 开始陪伴 shows its focus and adopts", page, async () => {
    const { showsFocus } = await walk("step 3");
    await tabToNamed("开始陪伴");
    await press("Enter");
    await page.getByRole("region", { name: "活跃概览" }).waitFor();
    await focusIs("the dashboard's content area", () => document.activeElement?.matches("main.app-main"));
    showsFocus();
  });

  await step("a week of care earns the coins for a purchase", page, async () => {
    await liveWeek(call, setClock);
    await setClock(SATURDAY);
    await call("unlock_privacy", { password: PASSWORD });
    // The page hears of it when its window is focused.
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
  });

  const sections = [
    ["活跃概览", "活跃概览"],
    ["日常陪伴", "日常陪伴"],
    ["桌宠装扮", "桌宠装扮"],
    ["日常作息", "日常作息"],
    ["应用设置", "应用设置"],
  ];
  for (const [nav, heading] of sections) {
    await step(`${nav}: every stop of the window shows its focus`, page, async () => {
      await tabTo(nav, inNav, nav);
      await press("Enter");
      await page.getByRole("main", { name: `${heading}内容` }).waitFor();
      (await walk(nav)).showsFocus();
    });
  }

  await step(
    "修改月薪 hands the focus to the amount; the preview and the saving keep it on a control",
    page,
    async () => {
      await tabTo("活跃概览", inNav, "活跃概览");
      await press("Enter");
      await tabToNamed("薪资设置");
      await press("Enter");
      await page.locator('.app-drawer[data-phase="open"]').waitFor();
      await tabToNamed("修改月薪");
      await press("Enter");
      await focusIs("the amount field", () =>
        document.activeElement?.closest("label")?.textContent.startsWith("月薪（元）"),
      );
      await page.keyboard.press("Control+A");
      await page.keyboard.type("13000");
      await press("Enter");
      await page.getByText("看一眼新的薪资估算").waitFor();
      await focusIs("确认薪资变更", () => document.activeElement?.textContent === "确认薪资变更");
      await press("Enter");
      await page.getByText("薪资设置已保存").waitFor();
      await focusIs("修改月薪", () => document.activeElement?.textContent === "修改月薪");
    },
  );

  await step("the salary drawer keeps Tab among its controls", page, async () => {
    await cycleInside("the salary drawer");
    await press("Escape");
    await page.waitForFunction(() => !document.querySelector("dialog[open]"));
  });

  const infoPanel = page.getByRole("region", { name: "装扮详情与当前穿戴" });
  await step("the purchase confirmation keeps Tab among its buttons", page, async () => {
    // A fresh page, whatever a failed step before left open.
    await page.reload();
    await page.getByRole("region", { name: "活跃概览" }).waitFor();
    // The dashboard's link replaces the page it is on: the focus goes on in the closet's content.
    await tabToNamed("打开桌宠装扮 ↗");
    await press("Enter");
    await focusIs("the closet's content area", () => document.activeElement?.matches("main.app-main"));
    await infoPanel.getByRole("heading", { level: 2 }).waitFor();
    // The week's coins buy a hat.
    await tabToNamed("帽子");
    await press("Enter");
    await tabToNamed("试穿奶霜贝雷帽");
    await press("Enter");
    await infoPanel.getByRole("heading", { name: "奶霜贝雷帽" }).waitFor();
    await tabToNamed("购买并穿戴");
    await press("Enter");
    await page.getByRole("heading", { name: "把喜欢的装扮带回家" }).waitFor();
    try {
      await cycleInside("the purchase confirmation");
    } finally {
      await press("Escape");
      await page.waitForFunction(() => !document.querySelector("dialog[open]"));
    }
    await focusIs("购买并穿戴", byName, "购买并穿戴");
  });

  await step("a purchase's 正在穿戴 hands the focus to the entry's card", page, async () => {
    await press("Enter");
    await page.getByRole("heading", { name: "把喜欢的装扮带回家" }).waitFor();
    await tabToNamed("确认购买并穿戴");
    await press("Enter");
    await page
      .locator(".action-toast")
      .getByText(/^已购买并穿戴/)
      .waitFor();
    await page.waitForFunction(() => !document.querySelector("dialog[open]"));
    await focusIs("the bought entry's card", () =>
      document.activeElement?.matches('.closet-product-select[aria-pressed="true"]'),
    );
    const problem = await focusProblem();
    assert(problem === null, `the card: ${problem}`);
    equal(await page.locator(".closet-preview-footer .button.primary").innerText(), "正在穿戴", "the footer's button");
  });

  await step("the filter drawer keeps Tab among its choices", page, async () => {
    await tabToNamed("筛选");
    await press("Enter");
    await page.locator('.studio-filter-drawer[data-phase="open"]').waitFor();
    await cycleInside("the filter drawer");
    await press("Escape");
    await page.waitForFunction(() => !document.querySelector("dialog[open]"));
    await focusIs("筛选", () => document.activeElement?.classList.contains("studio-filter-trigger"));
  });
} finally {
  await browser.close();
  child.kill("SIGTERM");
  rmSync(dataDir, { recursive: true, force: true });
}

finish("keyboard walk");
