#!/usr/bin/env node
// End-to-end test of the main window against the real back end (tolv-host --serve with a fresh
// data folder): the privacy gate, the view password and its recovery code, the three adoption steps
// with their messages, one adoption per double press and the same request id on a retry, then the
// dashboard locked and unlocked at 10:30, 12:45 and 18:30 of a working day, the salary drawer, a
// lock while editing, the navigate event and the privacy countdown. The host's clock and the
// browser's clock are set together, so the page shows exactly what the back end computes.
//
//   TOLV_HOST=/path/to/tolv-host [PAGES=/path/to/dist] node e2e/main_window.mjs
//
// Screenshots of every step land in test-results/main-window/. Ends with "N passed, N failed".
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { fetchForRoute, hostControl, launchChromium, shellContext, openPage } from "./support/browser.mjs";
import { assert, equal, requireHost, stepRunner } from "./support/harness.mjs";
import { startHost } from "./support/host.mjs";

const ui = fileURLToPath(new URL("..", import.meta.url));
const host = process.env.TOLV_HOST;
const pages = process.env.PAGES ?? join(ui, "dist");
const shots = join(ui, "test-results", "main-window");
// A Monday, 08:00 in Shanghai; the other instants are the same day's.
const MORNING = "2026-03-02T00:00:00Z";
const PASSWORD = "tolv2026";

requireHost(host);

/** Minor-unit text as the page shows money: grouped by thousands, two decimals. */
function money(minor) {
  const negative = minor.startsWith("-");
  const digits = (negative ? minor.slice(1) : minor).padStart(3, "0");
  const whole = digits
    .slice(0, -2)
    .replace(/^0+(?=\d)/, "")
    .replace(/\B(?=(\d{3})+(?!\d))/g, ",");
  return `${negative ? "−" : ""}${whole}.${digits.slice(-2)}`;
}

const dataDir = mkdtempSync(join(tmpdir(), "tolvane-main-"));
const { step, finish } = stepRunner(shots);

const { child, url } = await startHost(host, { data: join(dataDir, "data"), clock: MORNING, pages });
const browser = await launchChromium();
let page = null;
try {
  const context = await shellContext(browser, url);
  page = await context.newPage();

  // The page's commands as they leave the bridge: logged, and on request failed before they reach
  // the back end (a lost connection) or held for a while. Events the back end cannot send yet are
  // added to the bridge's message stream.
  const log = [];
  const failNext = new Map();
  const hold = new Map();
  const extraEvents = [];
  await page.route("**/__tolvane/invoke", async (route) => {
    const body = route.request().postDataJSON();
    log.push({ command: body.cmd, args: body.args });
    const wait = hold.get(body.cmd);
    if (wait) await new Promise((done) => setTimeout(done, wait));
    if (failNext.has(body.cmd)) {
      const text = failNext.get(body.cmd);
      failNext.delete(body.cmd);
      return route.fulfill({ status: 503, contentType: "text/plain; charset=utf-8", body: text });
    }
    return route.continue();
  });
  await page.route("**/__tolvane/poll*", async (route) => {
    const reply = await fetchForRoute(route);
    if (!reply) return;
    const messages = await reply.json();
    messages.push(...extraEvents.splice(0));
    return route.fulfill({ response: reply, json: messages });
  });
  // Sends a navigate event to the page, as the desktop shell does for open_main.
  const navigateEvent = async (section) => {
    extraEvents.push({ kind: "event", seq: 100000 + extraEvents.length, event: "navigate", payload: section });
    await backEnd("get_privacy_status");
  };
  await page.clock.setFixedTime(new Date(MORNING));

  const control = hostControl(url);
  // Moves the back end and the browser to one instant, then lets the window notice (focus reloads).
  const setClock = async (iso) => {
    await control("clock", { clock: iso });
    await page.clock.setFixedTime(new Date(iso));
    await page.evaluate(() => window.dispatchEvent(new Event("focus")));
  };
  const sent = async (command) => log.filter((call) => call.command === command);
  const backEnd = (command, args = {}) => page.evaluate(([c, a]) => window.__TOLVANE__.invoke(c, a), [command, args]);
  const dialog = page.locator("dialog.privacy-dialog");
  const alert = () => page.locator(".ob-error");
  const field = (label) => dialog.getByLabel(label, { exact: true });

  await openPage(page, new URL("index.html", url).href);

  await step("first launch shows the gate: protect the income first", page, async () => {
    await page.getByRole("heading", { name: "先保护你的收入信息" }).waitFor();
    await page.getByText("设置 4–10 位数字或字母密码，用于查看和修改薪资。").waitFor();
    equal(await page.locator(".ob-steps .ob-current").textContent(), "1认识彼此", "current step");
  });

  await step("the view password dialog checks its fields in order", page, async () => {
    await page.getByRole("button", { name: "设置密码" }).click();
    await dialog.getByRole("heading", { name: "设置查看密码" }).waitFor();
    await field("新密码").fill("abc");
    await field("确认密码").fill("abc");
    await dialog.getByRole("button", { name: "保存密码" }).click();
    await dialog.getByRole("alert").getByText("密码需为 4–10 位数字或英文字母。").waitFor();
    equal(await field("新密码").getAttribute("aria-invalid"), "true", "new password marked");
    await field("新密码").fill(PASSWORD);
    await field("确认密码").fill(`${PASSWORD}x`);
    await dialog.getByRole("button", { name: "保存密码" }).click();
    await dialog.getByRole("alert").getByText("两次输入的密码不一致。").waitFor();
    equal(await field("确认密码").getAttribute("aria-invalid"), "true", "confirmation marked");
  });

  await step("the recovery code is shown once and holds the flow until it is saved", page, async () => {
    await field("确认密码").fill(PASSWORD);
    await dialog.getByRole("button", { name: "保存密码" }).click();
    await dialog.getByRole("heading", { name: "保存恢复码" }).waitFor();
    const code = await dialog.getByLabel("一次性显示的恢复码").textContent();
    assert(code && code.length >= 8, `recovery code ${code}`);
    assert(await dialog.getByRole("button", { name: "完成" }).isDisabled(), "完成 enabled before the tick");
    assert((await dialog.getByRole("button", { name: "关闭隐私窗口" }).count()) === 0, "close button on the code");
    await page.keyboard.press("Escape");
    await dialog.getByRole("heading", { name: "保存恢复码" }).waitFor();
    // Behind the dialog the gate waits for the code to be saved.
    await page.getByRole("heading", { name: "解锁后继续设置", includeHidden: true }).waitFor({ state: "attached" });
    await page.getByText("保存恢复码后即可继续。").waitFor({ state: "attached" });
  });

  await step("step 1 refuses a missing name and a bad salary", page, async () => {
    await dialog.getByText("我已安全保存恢复码").click();
    await dialog.getByRole("button", { name: "完成" }).click();
    await dialog.waitFor({ state: "hidden" });
    await page.getByRole("heading", { name: "把平常的一天，过得可爱一点。" }).waitFor();
    await page.locator("#ob-pet-name").fill("   ");
    await page.getByRole("button", { name: "下一步" }).click();
    await alert().getByText("给小伙伴取一个 1 至 24 字的名字吧，请不要包含换行或控制字符。").waitFor();
    await page.locator("#ob-pet-name").fill("  小禾  ");
    await page.locator("#ob-salary").fill("10000000.01");
    await page.getByRole("button", { name: "下一步" }).click();
    await alert().getByText("请输入大于 0 且不超过 1000 万元的月薪，最多保留两位小数。").waitFor();
    await page.locator("#ob-salary").fill("12000");
    assert((await alert().count()) === 0, "typing clears the message");
  });

  await step("step 2 refuses times out of order and no weekday", page, async () => {
    await page.getByRole("button", { name: "下一步" }).click();
    await page.getByRole("heading", { name: "工作认真一点，休息也一样。" }).waitFor();
    await page.locator("#ob-breakEnd").fill("11:00");
    await page.getByRole("button", { name: "下一步" }).click();
    await alert()
      .getByText("时间需要按上班 → 午休开始 → 午休结束 → 下班排列；没有午休时，两个午休时间可以相同。")
      .waitFor();
    await page.locator("#ob-breakEnd").fill("13:30");
    const weekday = (day) => page.locator(".ob-weekdays label", { hasText: day });
    for (const day of ["周一", "周二", "周三", "周四", "周五"]) await weekday(day).click();
    await page.getByRole("button", { name: "下一步" }).click();
    await alert().getByText("至少选择一个通常工作日，个人请假或补班可以在领养后追加。").waitFor();
    for (const day of ["周一", "周二", "周三", "周四", "周五"]) await weekday(day).click();
    equal(
      await page.locator(".ob-weekdays .ob-selected").allInnerTexts(),
      ["周一", "周二", "周三", "周四", "周五"],
      "weekdays",
    );
  });

  await step("step 3 sums the day up", page, async () => {
    await page.getByRole("button", { name: "下一步" }).click();
    await page.getByRole("heading", { name: "小小的陪伴，准备就绪。" }).waitFor();
    const review = await page.locator(".ob-review").innerText();
    for (const part of ["09:00 — 18:00", "周一、周二、周三、周四、周五", "12,000.00", "中国标准时间"]) {
      assert(review.includes(part), `summary lacks ${part}: ${review}`);
    }
  });

  await step("a failed adoption shows its reason; the retry sends the same request id", page, async () => {
    failNext.set("adopt_pet", "连接暂时中断，请稍后再试。");
    await page.getByRole("button", { name: "开始陪伴" }).click();
    await alert().getByText("连接暂时中断，请稍后再试。").waitFor();
    const calls = await sent("adopt_pet");
    equal(calls.length, 1, "adoptions sent");
    equal(calls[0].args.settings.petName, "小禾", "trimmed name");
    equal(calls[0].args.settings.salaryMinor, "1200000", "salary in minor units");
  });

  await step("a double press adopts once with the kept id and opens the dashboard", page, async () => {
    hold.set("adopt_pet", 400);
    await page.getByRole("button", { name: "开始陪伴" }).dblclick();
    await page.getByRole("region", { name: "活跃概览" }).waitFor();
    const calls = await sent("adopt_pet");
    equal(calls.length, 2, "adoptions sent in all");
    equal(calls[1].args.requestId, calls[0].args.requestId, "request id of the retry");
    equal(await page.getByRole("main", { name: "活跃概览内容" }).count(), 1, "content area name");
    await page.getByRole("link", { name: "小禾，返回活跃概览" }).waitFor();
  });

  const checkDay = async (iso, state, statusText, countdown) => {
    await setClock(iso);
    await page.locator(`.status-pill.${state}`).waitFor();
    equal(await page.locator(".status-pill").innerText(), statusText, "status text");
    equal(await page.locator(".overview-countdown strong").innerText(), countdown, "countdown");
  };
  const lockedCells = async () => {
    await page.getByRole("button", { name: "查看收入" }).waitFor();
    const cells = await page.locator(".income-metric strong").allInnerTexts();
    equal(cells, ["¥ ••••", "¥ ••••", "¥ ••••", "¥ ••••", "¥ ••••"], "masked cells");
    const balance = await page.locator(".journal-wallet strong").innerText();
    assert(/^✦ \d[\d,]*\.\d\d$/.test(balance), `coin balance shown: ${balance}`);
  };
  const unlock = async () => {
    await page.getByRole("button", { name: "查看收入" }).click();
    await dialog.getByRole("heading", { name: "查看收入" }).waitFor();
    await field("密码").fill(PASSWORD);
    await dialog.getByRole("button", { name: "解锁 5 分钟" }).click();
    await page.getByRole("button", { name: "隐藏收入" }).waitFor();
  };
  const unlockedCells = async () => {
    const { data } = await backEnd("get_snapshot");
    const expected = ["earnedTodayMinor", "earnedMonthMinor", "perMinuteMinor", "hourlyMinor", "dailyTargetMinor"].map(
      (key) => `¥ ${money(data[key])}`,
    );
    await page
      .waitForFunction(
        (want) =>
          JSON.stringify([...document.querySelectorAll(".income-metric strong")].map((e) => e.textContent)) ===
          JSON.stringify(want),
        expected,
      )
      .catch(async () => {
        equal(await page.locator(".income-metric strong").allInnerTexts(), expected, "unlocked cells");
      });
    return data;
  };

  await step("10:30 locked: working, amounts masked, coins shown", page, async () => {
    await checkDay("2026-03-02T02:30:00Z", "working", "工作中", "07:30:00");
    await lockedCells();
    await page.locator(".scene-clock strong", { hasText: "10:30" }).waitFor();
    equal(await page.locator(".overview-countdown .metric-label").innerText(), "距离下班", "countdown label");
  });

  await step("10:30 unlocked: the back end's figures; the eye counts down from 5:00", page, async () => {
    await unlock();
    // The page counts on its own clock, which a loaded machine may move on by seconds before the
    // first reading: near five minutes at first, and lower later.
    const left = (title) => {
      const match = /^隐藏收入 · (\d):(\d\d)后自动隐藏$/.exec(title ?? "");
      return match ? Number(match[1]) * 60 + Number(match[2]) : NaN;
    };
    const eye = page.getByRole("button", { name: "隐藏收入" });
    const tooltip = page.getByRole("tooltip", { includeHidden: true });
    const title = await tooltip.textContent();
    const first = left(title);
    assert(first <= 300 && first > 240, `tooltip ${title}`);
    const data = await unlockedCells();
    equal(data.state, "working", "back end state");
    // The tooltip under the pointer counts down while it shows.
    await eye.hover();
    await tooltip.waitFor({ state: "visible" });
    const shown = left(await tooltip.textContent());
    await page.waitForFunction((start) => {
      const tip = document.querySelector("[role=tooltip]");
      const match = /^隐藏收入 · (\d):(\d\d)后自动隐藏$/.exec(tip?.textContent ?? "");
      return (
        getComputedStyle(tip).visibility === "visible" && match && Number(match[1]) * 60 + Number(match[2]) < start
      );
    }, shown);
    // Hidden at once and asked to unlock again with the pointer where it was: the unlock dialog
    // shows without the tooltip above it or beside it.
    await eye.click();
    await page.getByRole("button", { name: "查看收入" }).click();
    const dialog = page.locator("dialog.privacy-dialog");
    await dialog.waitFor();
    equal(await tooltip.isVisible(), false, "the tooltip shown with the unlock dialog");
    await page.keyboard.press("Escape");
    await dialog.waitFor({ state: "hidden" });
    await page.mouse.move(0, 0);
  });

  await step("12:45 locked: lunch, the pet sleeps, the countdown still runs", page, async () => {
    await checkDay("2026-03-02T04:45:00Z", "lunch", "午休中", "05:15:00");
    await lockedCells();
    equal(await page.locator(".overview-countdown .metric-label").innerText(), "距离下班", "countdown label");
  });

  await step("12:45 unlocked: the back end's figures", page, async () => {
    await unlock();
    const data = await unlockedCells();
    equal(data.state, "lunch", "back end state");
  });

  await step("18:30 locked: off work", page, async () => {
    await checkDay("2026-03-02T10:30:00Z", "off", "已下班", "今天已经收工啦");
    await lockedCells();
    equal(await page.locator(".overview-countdown .metric-label").innerText(), "此刻的节奏", "countdown label");
  });

  await step("18:30 unlocked: the back end's figures", page, async () => {
    await unlock();
    const data = await unlockedCells();
    equal(data.state, "off", "back end state");
    equal(
      await page
        .locator(".day-progress-copy")
        .innerText()
        .then((t) => t.startsWith("今日工作进度 100%")),
      true,
      "progress line",
    );
  });

  const drawer = page.locator("dialog.app-drawer");
  await step("the salary drawer opens the fields from a fresh snapshot", page, async () => {
    await page.getByRole("button", { name: "薪资设置" }).click();
    await drawer.getByRole("button", { name: "修改月薪" }).click();
    const input = drawer.getByLabel("月薪（元）");
    await input.waitFor();
    equal(await input.inputValue(), "12000.00", "salary text");
    await input.fill("0");
    await drawer.getByRole("button", { name: "预览薪资变更" }).click();
    await drawer.getByRole("alert").getByText("请输入大于 0 且不超过 1000 万元的月薪，最多两位小数。").waitFor();
    equal((await sent("preview_salary_change")).length, 0, "previews sent for a bad amount");
  });

  await step("the salary change previews, then applies", page, async () => {
    await drawer.getByLabel("月薪（元）").fill("15000");
    await drawer.getByLabel("生效时间").selectOption("now");
    await drawer.getByRole("button", { name: "预览薪资变更" }).click();
    await drawer.getByRole("heading", { name: "看一眼新的薪资估算" }).waitFor();
    await drawer.getByRole("button", { name: "确认薪资变更" }).click();
    await page.getByText("薪资设置已保存").waitFor();
    const applied = await sent("apply_salary_change");
    equal(applied.length, 1, "applies sent");
    equal(applied[0].args.patch, { salaryMinor: "1500000", salaryBasis: "gross" }, "patch");
    equal(await drawer.locator(".privacy-current-salary strong").innerText(), "15,000.00", "current salary");
  });

  await step("a navigate event is refused while the drawer is open", page, async () => {
    await navigateEvent("routine");
    await page.locator(".global-error").getByText("请先保存或关闭当前编辑，再打开其他事项。").waitFor();
  });

  await step("locking while editing empties and closes the fields", page, async () => {
    await drawer.getByRole("button", { name: "修改月薪" }).click();
    await drawer.getByLabel("月薪（元）").fill("20000");
    await backEnd("lock_privacy");
    await drawer.getByRole("button", { name: "解锁薪资设置" }).waitFor();
    equal(await drawer.getByLabel("月薪（元）").count(), 0, "salary field after the lock");
    equal(await drawer.locator(".privacy-current-salary strong").innerText(), "••••", "masked current salary");
  });

  await step("a navigate event switches the section", page, async () => {
    await drawer.getByRole("button", { name: "关闭薪资设置" }).click();
    await drawer.waitFor({ state: "hidden" });
    await page.locator(".global-error").getByRole("button", { name: "重试" }).click();
    await navigateEvent("routine");
    await page.getByRole("main", { name: "日常作息内容" }).waitFor();
    equal(await page.locator(".sidebar [aria-current=page]").innerText(), "日常作息", "current nav entry");
  });

  await step("a navigate event back to the dashboard", page, async () => {
    await navigateEvent("dashboard");
    await page.getByRole("main", { name: "活跃概览内容" }).waitFor();
  });
} finally {
  await page?.unrouteAll({ behavior: "ignoreErrors" }).catch(() => {});
  await browser.close();
  child.kill("SIGTERM");
  rmSync(dataDir, { recursive: true, force: true });
}

finish("main window");
