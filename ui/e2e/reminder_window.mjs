#!/usr/bin/env node
// End-to-end test of the reminder window against the real back end (tolv-host --serve with a fresh
// data folder), at the window's own size. The host moves its clock with the shell's ticker running
// ("shell": true), so the cards come up as in the program: a due care task completed from the card,
// one completed elsewhere (the card shows the shell's closing text), the lunch and end-of-work
// reminders, one of the user's own reminders and a batch of them. The commands the page sends are
// read off the bridge's requests, in the order the page sent them.
//
//   TOLV_HOST=/path/to/tolv-host [PAGES=/path/to/dist] node e2e/reminder_window.mjs
//
// Screenshots land in test-results/reminder/. Ends with "N passed, N failed".
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { openPage, testContext } from "./support/browser.mjs";
import { assert, equal, requireHost, stepRunner, workdaySettings } from "./support/harness.mjs";
import { hostFetch, startHost } from "./support/host.mjs";
import { until } from "./support/patience.mjs";

const ui = fileURLToPath(new URL("..", import.meta.url));
const host = process.env.TOLV_HOST;
const pages = process.env.PAGES ?? join(ui, "dist");
const browserPath = process.env.CHROMIUM ?? "/usr/bin/chromium";
const shots = join(ui, "test-results", "reminder");
const START = "2026-03-02T00:00:00Z"; // A Monday, 08:00 in Shanghai.
const SETTINGS = workdaySettings();

requireHost(host);
const { step, finish } = stepRunner(shots, { omitBackground: true });

const dataDir = mkdtempSync(join(tmpdir(), "tolvane-reminder-"));
const { child, url } = await startHost(host, { data: join(dataDir, "data"), clock: START, pages });
const browser = await chromium.launch({
  executablePath: browserPath,
  args: ["--no-sandbox", "--disable-dev-shm-usage", "--disable-background-networking", "--disable-component-update"],
});

try {
  const bridgeScript = await (await hostFetch(new URL("__tolvane/bridge.js", url))).text();
  const context = await testContext(browser, { locale: "zh-CN" });
  await context.addInitScript({ content: bridgeScript });

  const main = await context.newPage();
  await openPage(main, new URL("index.html", url).href);
  const call = (command, args = {}) =>
    main.evaluate(([c, a]) => window.__TOLVANE__.invoke(c, a).catch((text) => ({ rejected: text })), [command, args]);
  const must = async (command, args = {}) => {
    const reply = await call(command, args);
    if (reply?.rejected !== undefined) throw new Error(`${command}: ${reply.rejected}`);
    return reply && typeof reply === "object" && "data" in reply ? reply.data : reply;
  };

  // The reminder window at the shell's size; its own clock follows the host's.
  const page = await context.newPage();
  await page.setViewportSize({ width: 360, height: 290 });
  const sent = [];
  page.on("request", (request) => {
    if (!request.url().endsWith("/__tolvane/invoke")) return;
    const body = JSON.parse(request.postData() ?? "{}");
    sent.push({ command: body.cmd, args: body.args });
  });
  const cardCommands = () =>
    sent
      .filter(
        (c) =>
          ![
            "get_reminder_delivery",
            "reminder_delivery_interacting",
            "get_snapshot",
            "get_catalog",
            "get_privacy_status",
          ].includes(c.command),
      )
      .map((c) => c.command);
  const clock = async (iso, shell = false) => {
    const reply = await hostFetch(new URL("__tolvane/test/clock", url), {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify({ clock: iso, shell }),
    });
    assert(reply.ok, `clock: ${reply.status} ${await reply.text()}`);
    await page.clock.setFixedTime(new Date(iso));
  };
  // Runs the shell from just before `at` to just after it, so what comes due at `at` goes up.
  const comeDue = async (at, before = 5, after = 5) => {
    const t = Date.parse(at);
    await clock(new Date(t - before * 1000).toISOString());
    await clock(new Date(t + after * 1000).toISOString(), true);
  };
  const card = page.locator("aside.task-reminder");
  const gone = () => card.waitFor({ state: "detached" });

  await step("the back end adopts the pet; the window shows nothing without a card", page, async () => {
    await main.waitForFunction(() => "__TOLVANE__" in window);
    const setup = await call("setup_privacy", { password: "abcd1234", confirmation: "abcd1234" });
    assert(setup.privacy?.unlocked === true, `setup ${JSON.stringify(setup)}`);
    equal((await must("adopt_pet", { settings: SETTINGS, requestId: "adopt-reminder-e2e" })).adopted, true, "adopted");
    await page.clock.setFixedTime(new Date(START));
    await openPage(page, new URL("index.html?window=reminder", url).href);
    await page.waitForFunction(() => document.documentElement.dataset.window === "reminder");
    await page.waitForFunction(() => document.querySelector(".loading-screen") === null, null);
    equal(await card.count(), 0, "cards");
  });

  await step("a due care task shows its picture, window, countdown and rewards", page, async () => {
    await comeDue("2026-03-02T01:30:00Z");
    await card.waitFor();
    equal(await card.getAttribute("aria-label"), "小禾的日常陪伴提醒", "card name");
    await card.locator(".task-reminder-header").getByText("✧ 小禾的日常陪伴提醒").waitFor();
    const content = page.getByRole("region", { name: "健康关怀提醒内容" });
    await content.locator(".task-reminder-art svg.task-illustration-svg").waitFor();
    // The card can come before the page's clock has moved on to 09:30:05 (the shell's clock moves
    // first) and show the task as not yet open; it follows the page's clock on its next second.
    const timeWindow = content.locator(".task-reminder-time-window");
    await timeWindow.and(page.locator('[data-phase="available"]')).waitFor();
    equal(await timeWindow.innerText(), "09:40 前完成\n剩余 9:55", "time line");
    equal(await content.locator(".task-reminder-rewards").innerText(), "本次 +10 成长\n✦ +20.00 装扮币", "rewards");
    await card.getByRole("button", { name: "稍后 10 分钟" }).waitFor();
    await card.locator(".task-reminder-footer").getByText("每一份照顾都算数").waitFor();
  });

  await step("我完成啦 completes the task, withdraws the card and the task is recorded", page, async () => {
    const title = await page.locator(".task-reminder-copy h2").innerText();
    sent.length = 0;
    await card.getByRole("button", { name: "我完成啦" }).click();
    await gone();
    equal(cardCommands(), ["complete_task", "dismiss_reminder_delivery"], "commands");
    const tasks = await must("list_daily_tasks");
    const done = tasks.tasks.filter((t) => t.status === "completed").map((t) => t.title);
    equal(done, [title], "completed tasks");
  });

  await step("a care task completed elsewhere shows the shell's closing text, 确定 withdraws it", page, async () => {
    await comeDue("2026-03-02T02:00:00Z");
    await card.waitFor();
    const delivery = await must("get_reminder_delivery");
    await must("complete_task", { id: delivery.task.id, requestId: "reminder-e2e-elsewhere" });
    const status = card.getByRole("status");
    await status.waitFor();
    assert((await status.locator("h2").innerText()).length > 0, "closing title");
    sent.length = 0;
    await page.screenshot({ path: join(shots, "closing-text.png"), omitBackground: true });
    await card.getByRole("button", { name: "确定" }).click();
    await gone();
    equal(cardCommands(), ["dismiss_reminder_delivery"], "commands");
  });

  await step("the lunch reminder shows the pet asleep and closes with 确定", page, async () => {
    await comeDue("2026-03-02T04:00:00Z", 10);
    await card.waitFor();
    equal(await card.getAttribute("class"), "task-reminder work-reminder", "classes");
    await page.getByRole("region", { name: "作息提醒内容" }).getByRole("heading", { name: "午休时间到啦" }).waitFor();
    await card.locator(".work-reminder-pet").waitFor();
    equal(await card.locator(".task-reminder-footer").count(), 0, "footer");
    await page.screenshot({ path: join(shots, "work-lunch.png"), omitBackground: true });
    sent.length = 0;
    await card.getByRole("button", { name: "确定" }).click();
    await gone();
    equal(cardCommands(), ["dismiss_reminder_delivery"], "commands");
  });

  await step("one of the user's reminders: receipt, cancel confirmation, kept, then marked done", page, async () => {
    const reminder = await must("create_manual_reminder", {
      input: { title: "给妈妈回个电话", mode: "relative", minutes: 1, timeZone: "Asia/Shanghai" },
      requestId: "reminder-e2e-single",
    });
    sent.length = 0;
    await comeDue(reminder.dueAt, 1);
    await card.waitFor();
    await page.getByRole("region", { name: "手动提醒内容" }).getByRole("heading", { name: "给妈妈回个电话" }).waitFor();
    await card.getByText("时间到了，记得这件小事。").waitFor();
    await until("the card's receipt", () => cardCommands().includes("ack_manual_reminder_delivery"));
    await page.screenshot({ path: join(shots, "manual-single.png"), omitBackground: true });
    await card.getByRole("button", { name: "取消这条提醒" }).click();
    await card.getByRole("group", { name: "确认取消这条提醒" }).getByText("取消后不再提醒，记录仍会保留。").waitFor();
    await page.screenshot({ path: join(shots, "manual-cancel-confirmation.png"), omitBackground: true });
    await card.getByRole("button", { name: "保留提醒" }).click();
    sent.length = 0;
    await card.getByRole("button", { name: "标为完成" }).click();
    await gone();
    equal(cardCommands(), ["complete_manual_reminder", "dismiss_reminder_delivery"], "commands");
    const list = await must("list_manual_reminders");
    equal(list.find((r) => r.id === reminder.id)?.status, "completed", "status");
  });

  await step("a batch of five reminders lists three and opens the main window's list", page, async () => {
    let dueAt = "";
    for (let i = 1; i <= 5; i += 1) {
      const created = await must("create_manual_reminder", {
        input: { title: `第 ${i} 件小事`, mode: "relative", minutes: 1, timeZone: "Asia/Shanghai" },
        requestId: `reminder-e2e-batch-${i}`,
      });
      dueAt = created.dueAt;
    }
    await comeDue(dueAt, 1, 10);
    await card.waitFor();
    await card.getByRole("heading", { name: "有 5 条提醒等你处理" }).waitFor();
    // The batch's first three, in the back end's order.
    const items = await card.locator(".manual-bubble-list li").allInnerTexts();
    equal(items.length, 4, "entries");
    assert(
      items.slice(0, 3).every((text) => /^第 [1-5] 件小事$/.test(text)),
      `titles ${items}`,
    );
    equal(items[3], "另有 2 条待处理", "last entry");
    await page.screenshot({ path: join(shots, "manual-batch.png"), omitBackground: true });
    sent.length = 0;
    await card.getByRole("button", { name: "查看待处理提醒" }).click();
    await gone();
    // The display confirmation may already have gone out before the list was cleared.
    const commands = cardCommands();
    const inOrder = ["ack_manual_reminder_delivery", "open_main", "dismiss_reminder_delivery"];
    equal(
      commands,
      inOrder.filter((c) => commands.includes(c)),
      "commands",
    );
    equal(sent.find((c) => c.command === "open_main")?.args, { section: "manual-reminders" }, "section");
  });

  await step("the end-of-work reminder shows the pet awake", page, async () => {
    await comeDue("2026-03-02T10:00:00Z", 10);
    await card.waitFor();
    await card.getByRole("heading", { name: "今天辛苦啦，可以下班了" }).waitFor();
  });
} finally {
  await browser.close();
  child.kill("SIGTERM");
  rmSync(dataDir, { recursive: true, force: true });
}

finish("reminder");
