#!/usr/bin/env node
// End-to-end test of the preferences page against the real back end: the routine's work hours
// changed from next month (pending on the dashboard's salary form), a personal day off added for
// today (the snapshot turns into a rest day), the lunch reminder switched off and on, the pet
// renamed (and a 25-character name refused), a backup exported through the host's dialog line and
// restored after a change, which brings the old name back with the income hidden again. Both scopes
// and the routine drawer are photographed at the window's four reference sizes.
//
//   TOLV_HOST=/path/to/tolv-host [PAGES=/path/to/dist] node e2e/preferences.mjs
//
// Screenshots land in test-results/preferences/. Ends with "N passed, N failed".
import { mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { assert, equal, requireHost, stepRunner, workdaySettings } from "./support/harness.mjs";
import { commandsFrom, hostControl, launchChromium, shellContext, openPage } from "./support/browser.mjs";
import { startHost } from "./support/host.mjs";
import { appVersion } from "../scripts/app_version.mjs";

const ui = fileURLToPath(new URL("..", import.meta.url));
const host = process.env.TOLV_HOST;
const pages = process.env.PAGES ?? join(ui, "dist");
const shots = join(ui, "test-results", "preferences");
const MONDAY = "2026-03-02";
const MORNING = `${MONDAY}T02:00:00Z`; // 10:00 in Shanghai, at work.
// Smallest first: a drawer is scrolled to what a step brought into view at the window's minimum size.
const SIZES = [
  [720, 620],
  [780, 700],
  [960, 820],
  [1120, 820],
];

requireHost(host);
const { step, finish } = stepRunner(shots);

const dataDir = mkdtempSync(join(tmpdir(), "tolvane-preferences-"));
const backupPath = join(dataDir, "tolvane-backup.json");

const { child, url } = await startHost(host, { data: join(dataDir, "data"), clock: MORNING, pages });
const browser = await launchChromium();
let page = null;
try {
  const context = await shellContext(browser, url);
  page = await context.newPage();
  await page.clock.setFixedTime(new Date(MORNING));

  const control = hostControl(url);
  const call = commandsFrom(page);
  const nav = (label) =>
    page.getByRole("navigation", { name: "偏好设置" }).getByRole("button", { name: label }).click();
  const toast = (text) => page.locator(".action-toast").getByText(text).waitFor();
  const drawer = page.getByRole("dialog", { name: "编辑日常作息" });
  const cardOf = (title) =>
    page.locator(".preferences-card").filter({ has: page.getByRole("heading", { name: title }) });
  const sidebarName = () => page.locator(".sidebar-pet-name").innerText();

  // Photographs the page at every reference size and returns to the opening size.
  const atEverySize = async (name, { bottom = false } = {}) => {
    for (const [width, height] of SIZES) {
      await page.setViewportSize({ width, height });
      await page.waitForTimeout(50);
      await page.screenshot({ path: join(shots, `${name}-${width}x${height}.png`) });
      if (bottom) {
        await page
          .locator(".app-main")
          .evaluate((main) => main.scrollTo({ top: main.scrollHeight, behavior: "instant" }));
        await page.screenshot({ path: join(shots, `${name}-bottom-${width}x${height}.png`) });
        await page.locator(".app-main").evaluate((main) => main.scrollTo({ top: 0, behavior: "instant" }));
      }
      const widths = await page
        .locator(".preferences-card")
        .evaluateAll((cards) => cards.map((card) => Math.round(card.getBoundingClientRect().width)));
      assert(new Set(widths).size <= 1, `${name} at ${width}×${height}: cards of unequal widths ${widths}`);
    }
    await page.setViewportSize({ width: 1120, height: 820 });
  };

  await openPage(page, new URL("index.html", url).href);
  await page.getByRole("heading", { name: "先保护你的收入信息" }).waitFor();
  await call("setup_privacy", { password: "tolv2026", confirmation: "tolv2026" });
  await call("adopt_pet", { settings: workdaySettings({ reduceMotion: true }), requestId: "preferences-adopt" });
  await page.evaluate(() => window.dispatchEvent(new Event("focus")));

  await step("the routine scope shows the schedule, no exceptions and both reminders on", page, async () => {
    await page.getByRole("navigation", { name: "主导航" }).waitFor();
    await nav("日常作息");
    const hours = cardOf("工作时段");
    await hours.waitFor();
    equal(
      await hours.locator(".work-times strong").allInnerTexts(),
      ["09:00", "18:00", "12:00", "13:30"],
      "work times",
    );
    equal(
      await hours.locator(".weekday.selected").allInnerTexts(),
      ["周一", "周二", "周三", "周四", "周五"],
      "weekdays",
    );
    await cardOf("节假日与个人例外").getByText("暂时没有个人例外，可在编辑作息中添加。").waitFor();
    await page.getByRole("switch", { name: "午休提醒" }).and(page.locator('[aria-checked="true"]')).waitFor();
    await page.getByText("当前时区 · Asia/Shanghai").waitFor();
    await atEverySize("routine", { bottom: true });
  });

  await step("work hours changed from next month stay pending and show on the dashboard", page, async () => {
    await page.setViewportSize({ width: 720, height: 620 });
    await page.getByRole("button", { name: "编辑作息" }).click();
    await drawer.waitFor();
    await drawer.getByLabel("下班").fill("17:30");
    await drawer.getByLabel("生效时间").selectOption("nextMonth");
    await drawer.getByRole("button", { name: "预览修改" }).click();
    await drawer.getByRole("heading", { name: "确认这次修改" }).waitFor();
    // The instant is shown in the computer's own zone, so only its label is fixed here.
    await drawer.locator(".review-card").getByText("生效时间：").waitFor();
    await atEverySize("routine-drawer-preview");
    await drawer.getByRole("button", { name: "确认保存" }).click();
    await toast("日常作息已保存");
    await drawer.waitFor({ state: "hidden" });
    // The cards show the settings in force; the change waits for April.
    equal(await cardOf("工作时段").locator(".work-times strong").nth(1).innerText(), "18:00", "work end in force");
    const snapshot = await call("get_snapshot");
    equal(snapshot.pendingSettings?.workEnd, "17:30", "pending work end");
    await page.getByRole("navigation", { name: "主导航" }).getByRole("button", { name: "活跃概览" }).click();
    await page.getByRole("button", { name: "薪资设置" }).click();
    await page.getByRole("button", { name: "修改月薪" }).click();
    await page.getByText("替换下月预约中的工资金额和口径").waitFor();
    await page.getByRole("button", { name: "取消" }).click();
    await page
      .locator("dialog[open]")
      .waitFor({ state: "detached" })
      .catch(() => {});
  });

  await step("a personal day off for today turns the snapshot into a rest day", page, async () => {
    await nav("日常作息");
    await page.setViewportSize({ width: 720, height: 620 });
    await page.getByRole("button", { name: "编辑作息" }).click();
    await drawer.getByRole("button", { name: "＋ 添加日期例外" }).click();
    equal(await drawer.getByLabel("日期").inputValue(), MONDAY, "exception date");
    // Unadded, the exception blocks the preview.
    await drawer.getByRole("button", { name: "预览修改" }).click();
    await drawer.getByText("请先将日期例外加入本次修改，或取消这条例外。").waitFor();
    await atEverySize("routine-drawer-exception");
    await drawer.getByRole("button", { name: "加入本次修改" }).click();
    await drawer.getByText(`${MONDAY} · 休息`).waitFor();
    await drawer.getByRole("button", { name: "预览修改" }).click();
    await drawer.getByRole("button", { name: "确认保存" }).click();
    await toast("日常作息已保存");
    await cardOf("节假日与个人例外").getByText("个人休息 / 请假").waitFor();
    const snapshot = await call("get_snapshot");
    equal([snapshot.state, snapshot.statusText], ["rest", "休息日"], "today's state");
    await page.locator(".sidebar-pet-status").getByText("休息日").waitFor();
  });

  await step("the lunch reminder switches off and on", page, async () => {
    const lunch = page.getByRole("switch", { name: "午休提醒" });
    await lunch.click();
    await toast("作息提醒已更新");
    equal(await lunch.getAttribute("aria-checked"), "false", "lunch switch after the first press");
    equal((await call("get_work_reminder_settings")).lunchEnabled, false, "stored lunch reminder");
    await lunch.click();
    await page.getByRole("switch", { name: "午休提醒" }).and(page.locator('[aria-checked="true"]')).waitFor();
    equal(await call("get_work_reminder_settings"), { lunchEnabled: true, offEnabled: true }, "stored reminders");
  });

  await step("the pet is renamed, and a 25-character name is refused", page, async () => {
    await nav("应用设置");
    await page.setViewportSize({ width: 720, height: 620 });
    await page.getByRole("button", { name: "修改宠物名" }).click();
    const input = page.getByRole("textbox", { name: "宠物名" });
    await input.fill("一二三四五六七八九十一二三四五六七八九十一二三四五");
    await page.locator(".preference-name-count.is-invalid").getByText("25/24").waitFor();
    await input.press("Enter");
    await page.getByRole("alert").getByText("宠物名需为1—24个字符。").waitFor();
    await atEverySize("settings-name-error");
    await input.fill("  团子 ");
    await input.press("Enter");
    await toast("宠物名已更新");
    await page.waitForFunction(() => document.querySelector(".sidebar-pet-name")?.textContent === "团子");
    equal((await call("get_snapshot")).settings.petName, "团子", "stored name");
  });

  await step("the settings scope shows its cards at every size", page, async () => {
    await page.getByRole("switch", { name: "开机自启" }).and(page.locator(":not([disabled])")).waitFor();
    await page.getByText(`版本 ${appVersion()} · tolvane 的桌边陪伴小伙伴`).waitFor();
    await atEverySize("settings", { bottom: true });
  });

  await step("a backup is exported through the save dialog as a private schema-8 file", page, async () => {
    await control("dialog", { dialog: backupPath });
    await page.getByRole("button", { name: "导出备份" }).click();
    await toast("备份已保存");
    equal(statSync(backupPath).mode & 0o777, 0o600, "backup file mode");
    const document = JSON.parse(readFileSync(backupPath, "utf8"));
    equal(document.schemaVersion, 8, "backup schema");
    equal(document.state.settings.petName, "团子", "name in the backup");
  });

  await step("restoring the backup brings the old name back and hides the income", page, async () => {
    await page.getByRole("button", { name: "修改宠物名" }).click();
    await page.getByRole("textbox", { name: "宠物名" }).fill("豆豆");
    await page.getByRole("textbox", { name: "宠物名" }).press("Enter");
    await toast("宠物名已更新");
    await control("dialog", { dialog: backupPath });
    await page.getByRole("button", { name: "恢复备份" }).click();
    const confirm = page.getByRole("dialog", { name: "恢复将替换当前本地记录" });
    await confirm.waitFor();
    await page.screenshot({ path: join(shots, "restore-confirmation.png") });
    await confirm.getByRole("button", { name: "选择备份并恢复" }).click();
    await toast("备份已恢复，收入已隐藏");
    await confirm.waitFor({ state: "hidden" });
    await page.waitForFunction(() => document.querySelector(".sidebar-pet-name")?.textContent === "团子");
    equal(await sidebarName(), "团子", "name after the restore");
    equal((await call("get_privacy_status")).unlocked, false, "protection after the restore");
    equal((await call("get_snapshot")).earnedTodayMinor, null, "income after the restore");
  });

  await step("the dashboard's and the hover panel's calendar links land on the routine scope", page, async () => {
    // In 2027 the holiday calendar is not verified, so both windows warn about it.
    await control("clock", { clock: "2027-01-04T02:00:00Z" });
    await page.clock.setFixedTime(new Date("2027-01-04T02:00:00Z"));
    await page.getByRole("navigation", { name: "主导航" }).getByRole("button", { name: "活跃概览" }).click();
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
    await page.getByRole("button", { name: /查看作息 ↗/ }).click();
    await page.getByRole("main", { name: "日常作息内容" }).getByRole("heading", { name: "工作时段" }).waitFor();

    await nav("应用设置");
    const hover = await page.context().newPage();
    await hover.setViewportSize({ width: 360, height: 548 });
    await openPage(hover, new URL("index.html?window=hover", url).href);
    await hover.getByRole("button", { name: "日历信息待确认 →" }).click();
    await page.getByRole("main", { name: "日常作息内容" }).getByRole("heading", { name: "工作时段" }).waitFor();
    await hover.close();
  });
} catch (error) {
  console.log(`  FAIL setup\n       ${String(error?.message ?? error)}`);
  await step("setup", page, async () => {
    throw error;
  });
} finally {
  await browser.close();
  child.kill();
  rmSync(dataDir, { recursive: true, force: true });
}
finish("preferences");
