#!/usr/bin/env node
// The layout of every page of the main window at the window's four reference sizes, against the
// real back end: the onboarding (gate and three steps), the dashboard, the daily page's three tabs,
// the closet and both preference scopes are photographed at each size, and their computed layout
// is checked: the dashboard's scene and journal side by side at the opening size and stacked from
// 960 px, the scene's pet and clock at each size, the care cards in three columns and then two, the
// closet without any scrolling, the preference cards each across the full width, the onboarding
// title following the window width, and no horizontal scrolling anywhere at any size. The pet is
// adopted with the longest name there is (24 characters), and 48 Latin letters are typed before the
// name check refuses them: the onboarding's companion card, the sidebar and the closet's stage keep
// the name on one line inside their box, cut with an ellipsis.
//
//   TOLV_HOST=/path/to/tolv-host [PAGES=/path/to/dist] node e2e/layout.mjs
//
// Screenshots land in test-results/layout/ as <page>-<width>x<height>.png. Ends with
// "N passed, N failed".
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { assert, equal, requireHost, stepRunner } from "./support/harness.mjs";
import { commandsFrom, launchChromium, shellContext, openPage } from "./support/browser.mjs";
import { startHost } from "./support/host.mjs";
import { appVersion } from "../scripts/app_version.mjs";

const ui = fileURLToPath(new URL("..", import.meta.url));
const host = process.env.TOLV_HOST;
const pages = process.env.PAGES ?? join(ui, "dist");
const shots = join(ui, "test-results", "layout");
const MORNING = "2026-03-02T02:00:00Z"; // Monday 10:00 in Shanghai, at work.
const PASSWORD = "tolv2026";
const LONG_NAME = "一二三四五六七八九十一二三四五六七八九十一二三四";
const LATIN_NAME = "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuv";
const SIZES = [
  [1120, 820],
  [960, 820],
  [780, 700],
  [720, 620],
];
// The dashboard scene's pet (px square) and clock (time's font size) by window width.
const SCENE = {
  1120: { pet: 218, clock: 56 },
  960: { pet: 184, clock: 50 },
  780: { pet: 230, clock: 58 },
  720: { pet: 218, clock: 58 },
};
// Boxes meant to scroll sideways: the closet's line of active filter chips.
const SIDEWAYS = [".studio-active-filters"];

requireHost(host);
const { step, finish } = stepRunner(shots);

const dataDir = mkdtempSync(join(tmpdir(), "tolvane-layout-"));
const { child, url } = await startHost(host, { data: join(dataDir, "data"), clock: MORNING, pages });
const browser = await launchChromium();
let page = null;
try {
  const context = await shellContext(browser, url);
  page = await context.newPage();
  await page.clock.setFixedTime(new Date(MORNING));
  const call = commandsFrom(page);
  const rect = (selector) =>
    page
      .locator(selector)
      .first()
      .evaluate((element) => {
        const box = element.getBoundingClientRect();
        return { left: box.left, right: box.right, top: box.top, bottom: box.bottom, width: box.width };
      });
  const mainNav = (label) =>
    page.getByRole("navigation", { name: "主导航" }).getByRole("button", { name: label }).click();
  const preferenceNav = (label) =>
    page.getByRole("navigation", { name: "偏好设置" }).getByRole("button", { name: label }).click();

  // Every box that would scroll sideways (the document, the content area, any scroll container)
  // holds its content within its width.
  const noSidewaysScrolling = async (label) => {
    const wide = await page.evaluate((allowed) => {
      const found = [];
      for (const element of [document.documentElement, document.body, ...document.body.querySelectorAll("*")]) {
        if (allowed.some((selector) => element.matches(selector))) continue;
        const { overflowX } = getComputedStyle(element);
        const scroller = element === document.documentElement || element === document.body;
        if (!scroller && overflowX !== "auto" && overflowX !== "scroll") continue;
        if (element.scrollWidth > element.clientWidth + 1) {
          found.push(
            `${element.tagName.toLowerCase()}.${[...element.classList].join(".")} ${element.scrollWidth} > ${element.clientWidth}`,
          );
        }
      }
      return found;
    }, SIDEWAYS);
    assert(wide.length === 0, `${label}: scrolls sideways: ${wide.join("; ")}`);
  };

  // A name on one line inside its box, whole or cut with an ellipsis: no line of its text is below
  // the first, and its box lies within the one it belongs to.
  const nameOnOneLine = async (width, selector, within) => {
    const name = await page.evaluate(
      ([nameSelector, boxSelector]) => {
        const element = document.querySelector(nameSelector);
        const range = document.createRange();
        range.selectNodeContents(element);
        const lines = new Set([...range.getClientRects()].map((line) => Math.round(line.top))).size;
        const own = element.getBoundingClientRect();
        const box = element.closest(boxSelector).getBoundingClientRect();
        return {
          lines,
          inside: own.left >= box.left - 0.5 && own.right <= box.right + 0.5,
          ellipsisWhereCut:
            element.scrollWidth <= element.clientWidth || getComputedStyle(element).textOverflow === "ellipsis",
        };
      },
      [selector, within],
    );
    equal(name, { lines: 1, inside: true, ellipsisWhereCut: true }, `${width}: ${selector} in ${within}`);
  };
  const sidebarName = (width) => nameOnOneLine(width, ".sidebar-pet-name", ".sidebar");

  // Two frames after the resize, and every entry animation (the onboarding's cards, a drawer's
  // slide) at its end; endless ones (the floating pet) do not hold the picture.
  const settle = () =>
    page.evaluate(async () => {
      await new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
      const finite = document.getAnimations().filter((a) => a.effect?.getComputedTiming().iterations !== Infinity);
      await Promise.all(finite.map((a) => a.finished.catch(() => {})));
    });

  // Photographs the page at every size (also scrolled to its end when asked), runs the checks of
  // every size and the page's own, and returns to the opening size.
  const atEverySize = async (name, check = async () => {}, { bottom = false, scroller = ".app-main" } = {}) => {
    const problems = [];
    for (const [width, height] of SIZES) {
      await page.setViewportSize({ width, height });
      await settle();
      await page.screenshot({ path: join(shots, `${name}-${width}x${height}.png`) });
      if (bottom) {
        const end = (top) =>
          page
            .locator(scroller)
            .evaluate((box, to) => box.scrollTo({ top: to ?? box.scrollHeight, behavior: "instant" }), top);
        await end();
        await page.screenshot({ path: join(shots, `${name}-end-${width}x${height}.png`) });
        await end(0);
      }
      for (const test of [() => noSidewaysScrolling(`${name} ${width}x${height}`), () => check(width, height)]) {
        try {
          await test();
        } catch (error) {
          problems.push(String(error?.message ?? error));
        }
      }
    }
    await page.setViewportSize({ width: 1120, height: 820 });
    assert(problems.length === 0, problems.join("\n"));
  };

  await openPage(page, new URL("index.html", url).href);

  await step("the onboarding gate and its three steps fit every size", page, async () => {
    await page.getByRole("heading", { name: "先保护你的收入信息" }).waitFor();
    const title = async (width) => {
      const size = parseFloat(await page.locator(".ob-scene h1").evaluate((h) => getComputedStyle(h).fontSize));
      const expected = Math.min(26, Math.max(20, width * 0.023));
      assert(Math.abs(size - expected) < 0.1, `title at ${width}: ${size} px, not ${expected}`);
    };
    await atEverySize("onboarding-gate", title, { bottom: true, scroller: ".first-launch" });
    const dialog = page.locator("dialog.privacy-dialog");
    await page.getByRole("button", { name: "设置密码" }).click();
    await dialog.getByLabel("新密码", { exact: true }).fill(PASSWORD);
    await dialog.getByLabel("确认密码", { exact: true }).fill(PASSWORD);
    await dialog.getByRole("button", { name: "保存密码" }).click();
    await dialog.getByText("我已安全保存恢复码").click();
    await dialog.getByRole("button", { name: "完成" }).click();
    await dialog.waitFor({ state: "hidden" });
    await page.getByRole("heading", { name: "把平常的一天，过得可爱一点。" }).waitFor();
    const companionName = (width) => nameOnOneLine(width, ".ob-companion-caption strong", ".ob-companion-scene");
    await page.locator("#ob-pet-name").fill(LATIN_NAME);
    await atEverySize("onboarding-latin-name", companionName);
    await page.locator("#ob-pet-name").fill(LONG_NAME);
    await page.locator("#ob-salary").fill("12000");
    await atEverySize(
      "onboarding-step1",
      async (width) => {
        await title(width);
        await companionName(width);
      },
      { bottom: true, scroller: ".first-launch" },
    );
    await page.getByRole("button", { name: "下一步" }).click();
    await page.getByRole("heading", { name: "工作认真一点，休息也一样。" }).waitFor();
    await atEverySize("onboarding-step2", title, { bottom: true, scroller: ".first-launch" });
    await page.getByRole("button", { name: "下一步" }).click();
    await page.getByRole("heading", { name: "小小的陪伴，准备就绪。" }).waitFor();
    await atEverySize("onboarding-step3", title, { bottom: true, scroller: ".first-launch" });
    await page.getByRole("button", { name: "开始陪伴" }).click();
    await page.getByRole("navigation", { name: "主导航" }).waitFor();
  });

  await step("the dashboard: scene and journal side by side, stacked from 960 px", page, async () => {
    await page.locator(".companion-scene .scene-pet-art").waitFor();
    await atEverySize(
      "dashboard",
      async (width) => {
        const scene = await rect(".companion-scene");
        const journal = await rect(".companion-journal");
        if (width > 960) {
          assert(journal.left >= scene.right + 17, `${width}: journal not beside the scene`);
          equal(
            [Math.round(journal.top), Math.round(journal.bottom)],
            [Math.round(scene.top), Math.round(scene.bottom)],
            `${width}: journal's top and bottom`,
          );
          equal(Math.round(journal.width), 282, `${width}: journal width`);
        } else {
          assert(journal.top >= scene.bottom + 17, `${width}: journal not under the scene`);
          // The journal splits in two: the wallet beside the profile.
          const profile = await rect(".companion-journal .profile-row");
          const wallet = await rect(".companion-journal .journal-wallet");
          assert(wallet.left >= profile.right, `${width}: wallet not beside the profile`);
          const heading = await rect(".companion-journal h2");
          assert(Math.abs(wallet.top - heading.top) < 2, `${width}: wallet not level with the heading`);
        }
        // Sizes by layout, not by the floating pet's momentary transform.
        const sizes = await page.evaluate(() => ({
          pet: document.querySelector(".scene-pet-art").offsetWidth,
          clock: parseFloat(getComputedStyle(document.querySelector(".scene-clock strong")).fontSize),
        }));
        equal(sizes, SCENE[width], `${width}: scene pet and clock`);
        await sidebarName(width);
      },
      { bottom: true },
    );
  });

  await step("the salary drawer, locked and then unlocked with its fields, fits every size", page, async () => {
    const drawer = page.getByRole("dialog", { name: "薪资设置" });
    if ((await page.getByRole("button", { name: "隐藏收入" }).count()) > 0) {
      await page.getByRole("button", { name: "隐藏收入" }).click();
    }
    await page.getByRole("button", { name: "薪资设置" }).click();
    await drawer.getByRole("button", { name: "解锁薪资设置" }).waitFor();
    await atEverySize("salary-drawer-locked");
    await drawer.getByRole("button", { name: "解锁薪资设置" }).click();
    const dialog = page.locator("dialog.privacy-dialog");
    await dialog.getByLabel("密码", { exact: true }).waitFor();
    await atEverySize("privacy-dialog");
    await dialog.getByLabel("密码", { exact: true }).fill(PASSWORD);
    await dialog.getByRole("button", { name: "解锁 5 分钟" }).click();
    await dialog.waitFor({ state: "hidden" });
    await drawer.getByRole("button", { name: "修改月薪" }).click();
    await drawer.getByLabel("月薪（元）").waitFor();
    await atEverySize("salary-drawer", async (width) => {
      const row = await rect(".salary-fields .form-two");
      assert(row.width <= 570, `${width}: salary row ${row.width} px wide`);
    });
    await drawer.getByRole("button", { name: "关闭薪资设置" }).click();
    const discard = page.getByRole("button", { name: "放弃修改" });
    if (await discard.isVisible().catch(() => false)) await discard.click();
    await drawer.waitFor({ state: "hidden" });
  });

  await step("the daily page: three card columns, two from 960 px; every tab fits", page, async () => {
    const reminder = await call("create_manual_reminder", {
      input: { title: "给客户回电话", mode: "relative", minutes: 20, timeZone: "Asia/Shanghai" },
      requestId: "layout-reminder",
    });
    assert(!reminder?.rejected, `create_manual_reminder: ${reminder?.rejected}`);
    await mainNav("日常陪伴");
    const cards = page.locator(".daily-task-card");
    await cards.nth(2).waitFor();
    await atEverySize(
      "daily-health",
      async (width) => {
        const lefts = await cards.evaluateAll((all) =>
          all.map((card) => Math.round(card.getBoundingClientRect().left)),
        );
        equal(new Set(lefts).size, width > 960 ? 3 : 2, `${width}: card columns (${lefts})`);
      },
      { bottom: true },
    );
    await page.getByRole("tab", { name: /手动提醒/ }).click();
    await page.locator(".manual-card", { hasText: "给客户回电话" }).waitFor();
    await atEverySize("daily-manual");
    await page.getByRole("tab", { name: /今日记录/ }).click();
    await page.locator(".daily-record-row").first().waitFor();
    await atEverySize("daily-records", async () => {}, { bottom: true });
  });

  await step("the closet never scrolls at any size", page, async () => {
    await mainNav("桌宠装扮");
    await page.locator(".studio-catalog .closet-product").first().waitFor();
    // The footer's action settles once the wallet has been read.
    await page
      .locator(".closet-preview-footer button:not([disabled])")
      .first()
      .waitFor()
      .catch(() => {});
    await atEverySize("closet", async (width, height) => {
      const sizes = await page.evaluate(() =>
        [".app-main", ".closet-studio"].map((selector) => {
          const box = document.querySelector(selector);
          return [selector, box.scrollHeight, box.clientHeight];
        }),
      );
      for (const [selector, scroll, client] of sizes) {
        assert(scroll <= client, `${width}x${height}: ${selector} scrolls (${scroll} > ${client})`);
      }
      await nameOnOneLine(width, ".shop-preview-caption strong", ".shop-preview-caption");
    });
  });

  // Every card alone on its row and as wide as the page's grid.
  const fullWidthCards = async (width) => {
    const grid = await rect(".preferences-grid");
    const cards = await page.locator(".preferences-card").evaluateAll((all) =>
      all.map((card) => {
        const box = card.getBoundingClientRect();
        return { left: Math.round(box.left), width: Math.round(box.width), top: Math.round(box.top) };
      }),
    );
    assert(cards.length > 1, `${width}: ${cards.length} preference cards`);
    for (const card of cards) {
      equal([card.left, card.width], [Math.round(grid.left), Math.round(grid.width)], `${width}: card across the page`);
    }
    equal(new Set(cards.map((card) => card.top)).size, cards.length, `${width}: one card per row`);
  };

  await step("the routine preferences: one full-width card per row", page, async () => {
    await preferenceNav("日常作息");
    await page.locator(".work-times").waitFor();
    await atEverySize("routine", fullWidthCards, { bottom: true });
  });

  await step("the application settings: one full-width card per row", page, async () => {
    await preferenceNav("应用设置");
    await page.getByText(`版本 ${appVersion()} · tolvane 的桌边陪伴小伙伴`).waitFor();
    await atEverySize("settings", fullWidthCards, { bottom: true });
  });
} finally {
  await browser.close();
  child.kill("SIGTERM");
  rmSync(dataDir, { recursive: true, force: true });
}
finish("layout");
