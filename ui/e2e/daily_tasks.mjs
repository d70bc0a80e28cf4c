#!/usr/bin/env node
// End-to-end test of the daily care page against the real back end: on a Monday morning with one
// care task completed and others run out, the page opens on the next water task; completing it
// shows the toast, moves the care ring and keeps the reward in today's records; a reminder added
// on the manual tab is completed and moves to the ended list. The three tabs and the rule drawer
// are photographed on the way.
//
//   TOLV_HOST=/path/to/tolv-host [PAGES=/path/to/dist] node e2e/daily_tasks.mjs
//
// Screenshots land in test-results/daily-tasks/. Ends with "N passed, N failed".
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { assert, equal, requireHost, stepRunner, workdaySettings } from "./support/harness.mjs";
import { commandsFrom, launchChromium, sharedClock, shellContext, openPage } from "./support/browser.mjs";
import { startHost } from "./support/host.mjs";

const ui = fileURLToPath(new URL("..", import.meta.url));
const host = process.env.TOLV_HOST;
const pages = process.env.PAGES ?? join(ui, "dist");
const shots = join(ui, "test-results", "daily-tasks");
const MONDAY = "2026-03-02";
const MORNING = `${MONDAY}T00:30:00Z`; // 08:30 in Shanghai.
const SETTINGS = workdaySettings({ reduceMotion: true });

requireHost(host);
const { step, finish } = stepRunner(shots);

const dataDir = mkdtempSync(join(tmpdir(), "tolvane-daily-"));

const { child, url } = await startHost(host, { data: join(dataDir, "data"), clock: MORNING, pages });
const browser = await launchChromium();
let page = null;
try {
  const context = await shellContext(browser, url);
  page = await context.newPage();
  const setClock = await sharedClock(page, url, MORNING);
  const call = commandsFrom(page);
  const cards = page.locator(".daily-task-card");
  const ring = page.locator(".daily-letter-strip .care-ring");

  await openPage(page, new URL("index.html", url).href);
  await page.getByRole("heading", { name: "先保护你的收入信息" }).waitFor();
  await call("setup_privacy", { password: "tolv2026", confirmation: "tolv2026" });
  await call("adopt_pet", { settings: SETTINGS, requestId: "daily-adopt" });
  // The first water task is completed on time and the first stretch runs out; the second water
  // task is due when the page opens.
  const first = (await call("list_daily_tasks")).tasks.filter((task) => task.templateId === "water");
  assert(first.length >= 3, `water tasks on ${MONDAY}: ${first.length}`);
  await setClock(first[0].availableAt);
  await call("complete_task", { id: first[0].id, requestId: "daily-first-water" });
  await setClock(first[1].availableAt);
  const due = first[1];

  const before = (await call("list_daily_tasks")).statistics;
  assert(before.settledCount > 0, `nothing settled before the flow: ${JSON.stringify(before)}`);
  const rateText = (done, settled) => `${Math.round((100 * done) / settled)}%`;

  await step("the daily care page shows the cards, the due water task and today's ring", page, async () => {
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
    await page.getByRole("navigation", { name: "主导航" }).getByRole("button", { name: "日常陪伴" }).click();
    await page.getByRole("region", { name: "日常陪伴" }).waitFor();
    await cards.first().waitFor();
    equal(await cards.locator("h3").allInnerTexts(), ["喝一杯水", "安排午餐", "起身活动"], "card titles");
    await ring.getByText(rateText(before.completedCount, before.settledCount), { exact: true }).waitFor();
    await page.locator(".companion-achievements").getByText("连续 0 个工作日").waitFor();
    const water = cards.filter({ hasText: "喝一杯水" });
    await water.locator(".daily-task-tag").getByText("可以完成啦").waitFor();
    equal(await water.locator(".daily-task-moment strong").innerText(), due.time, "water card's time");
  });

  await step("completing the water task toasts and moves the ring", page, async () => {
    const water = cards.filter({ hasText: "喝一杯水" });
    await water.getByRole("button", { name: "我完成啦" }).click();
    await page.locator(".action-toast").getByText("已完成").waitFor();
    const after = rateText(before.completedCount + 1, before.settledCount + 1);
    await ring.getByText(after, { exact: true }).waitFor();
    equal(await ring.getAttribute("aria-label"), `已结束健康事项的完成占比：${after}`, "ring label");
    // The card moves on to the next water task.
    equal(await water.locator(".daily-task-moment strong").innerText(), first[2]?.time ?? due.time, "next water time");
  });

  await step("a card's more menu offers snooze, skip and the rule", page, async () => {
    const stretch = cards.filter({ hasText: "起身活动" });
    await stretch.getByRole("button", { name: "起身活动更多操作" }).click();
    const menu = stretch.getByRole("group", { name: "起身活动更多操作" });
    equal(await menu.getByRole("button").allInnerTexts(), ["推迟 10 分钟", "取消本次", "编辑规则"], "menu entries");
  });

  await step("today's records keep the reward of the completed task", page, async () => {
    await page.keyboard.press("Escape");
    await page.getByRole("tab", { name: /今日记录/ }).click();
    await page.getByRole("button", { name: "已完成", exact: true }).click();
    await page.locator(".daily-record-row").filter({ hasText: due.time }).click();
    const detail = page.getByRole("dialog", { name: "健康关怀记录" });
    await detail.getByText("本次获得").waitFor();
    await detail.getByRole("button", { name: "完成已记住 ✓" }).waitFor();
  });

  await step("the rule drawer edits one rule", page, async () => {
    await page.keyboard.press("Escape");
    await page.getByRole("dialog", { name: "健康关怀记录" }).waitFor({ state: "hidden" });
    await page.getByRole("tab", { name: /健康关怀/ }).click();
    await page.getByRole("button", { name: "关怀规则" }).click();
    const summary = page.getByRole("dialog", { name: "健康关怀规则" });
    await summary.getByText("三件小事，各自按合适的节奏来。").waitFor();
    await summary
      .locator(".rule-summary-row")
      .filter({ hasText: "起身活动" })
      .getByRole("button", { name: "编辑" })
      .click();
    const drawer = page.getByRole("dialog", { name: "起身活动 · 规则" });
    await drawer.getByLabel("每隔多少工作分钟提醒").fill("120");
    await drawer.getByRole("button", { name: "保存规则" }).click();
    await page.locator(".action-toast").getByText("规则已保存").waitFor();
    await drawer.waitFor({ state: "hidden" });
    await cards.filter({ hasText: "起身活动" }).getByText("每 120 工作分钟").waitFor();
    await page.getByRole("button", { name: "关怀规则" }).click();
    await page
      .getByRole("dialog", { name: "健康关怀规则" })
      .locator(".rule-summary-row")
      .filter({ hasText: "喝一杯水" })
      .getByRole("button", { name: "编辑" })
      .click();
    await page.getByRole("dialog", { name: "喝一杯水 · 规则" }).getByLabel("每隔多少工作分钟提醒").waitFor();
  });

  await step("today's records list the day's care tasks", page, async () => {
    await page.keyboard.press("Escape");
    await page.getByRole("dialog", { name: "喝一杯水 · 规则" }).waitFor({ state: "hidden" });
    await page.getByRole("tab", { name: /今日记录/ }).click();
    await page.locator(".daily-record-row").first().waitFor();
    await page
      .locator(".daily-record-pager")
      .getByText(/^1 \/ \d+ 页 · \d+条$/)
      .waitFor();
    await page.getByRole("button", { name: "已过期", exact: true }).click();
    equal(await page.locator(".daily-record-row").count(), before.expiredCount, "expired records");
  });

  await step("a reminder added 15 minutes ahead is completed and listed as ended", page, async () => {
    await page.getByRole("tab", { name: /手动提醒/ }).click();
    await page.getByText("我的手动提醒").waitFor();
    await page.getByRole("button", { name: "＋ 添加提醒" }).click();
    const drawer = page.getByRole("dialog", { name: "添加提醒" });
    await drawer.getByPlaceholder("例如：参加项目例会").fill("参加项目例会");
    await drawer.getByRole("button", { name: "15分钟" }).click();
    await drawer.getByRole("button", { name: "添加提醒", exact: true }).click();
    await drawer.waitFor({ state: "hidden" });
    const panel = page.locator(".manual-reminders-panel");
    const card = panel.locator(".manual-card").filter({ hasText: "参加项目例会" });
    await card.getByText("待提醒", { exact: true }).waitFor();
    equal(
      await page
        .getByRole("tab", { name: /手动提醒/ })
        .locator(".tab-count")
        .innerText(),
      "1",
      "pending count",
    );
    const stored = (await call("list_manual_reminders")).find((item) => item.title === "参加项目例会");
    equal(Date.parse(stored.dueAt) - Date.parse(due.availableAt), 15 * 60_000, "due 15 minutes ahead");
    await page.screenshot({ path: join(shots, "manual-tab-pending.png") });
    await card.getByRole("button", { name: "完成" }).click();
    await page.locator(".action-toast").getByText("已完成").waitFor();
    await panel.getByRole("button", { name: /^已结束/ }).click();
    await card.getByText("已完成", { exact: true }).waitFor();
    await card.locator(".manual-note").waitFor();
  });
} finally {
  await browser.close();
  child.kill("SIGTERM");
  rmSync(dataDir, { recursive: true, force: true });
}

finish("daily-tasks");
