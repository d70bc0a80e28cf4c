import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { DailyTask, ManualReminder, ReminderDelivery, Snapshot } from "../client/wire";
import { FakeBridge, type Handlers } from "../client/testing/fakeBridge";
import {
  dailyTaskRecord,
  dailyTasksRecord,
  lockedStatus,
  manualReminderRecord,
  snapshotRecord,
  taskActionResultRecord,
} from "../client/testing/records";
import { commitThenClose, type Attempt } from "./reminderCard";
import { TaskReminder } from "./TaskReminder";

const privacy = lockedStatus(1);
const T0 = Date.parse("2026-03-02T01:30:05Z"); // 09:30:05 in Shanghai.

// A care task as get_reminder_delivery replies it (taken from the back end's reply).
const waterTask = (overrides: Partial<DailyTask> = {}) =>
  dailyTaskRecord({
    availableAt: "2026-03-02T01:30:00+00:00",
    awardedGrowth: 0,
    awardedMinor: "0",
    canComplete: true,
    canSnooze: true,
    description: "喝一口水，慢慢来。",
    dueAt: "2026-03-02T01:30:00+00:00",
    enabled: true,
    expiresAt: "2026-03-02T01:40:00+00:00",
    id: "8719be9e-2404-444d-a7fd-f408996db43d",
    reminderEligible: false,
    rewardAvailable: true,
    rewardGrowth: 10,
    rewardMinor: "2000",
    snoozeCount: 0,
    status: "pending",
    templateId: "water",
    time: "09:30",
    title: "喝一杯水",
    ...overrides,
  });

const reminder = (n: number, overrides: Partial<ManualReminder> = {}) =>
  manualReminderRecord({
    id: `00000000-0000-4000-8000-00000000000${n}`,
    title: `第 ${n} 件小事`,
    mode: "relative",
    minutes: 1,
    dueAt: "2026-03-02T01:30:00Z",
    timeZone: "Asia/Shanghai",
    status: "pending",
    revision: 1,
    ...overrides,
  });

type Card = ReminderDelivery;
const card = (generation: number, parts: Partial<Card> = {}): Card => ({
  generation,
  task: null,
  work: null,
  manual: null,
  resolution: null,
  ...parts,
});
const manualCard = (generation: number, count: number) =>
  card(generation, {
    manual: {
      id: `delivery-${generation}`,
      claimedAt: "2026-03-02T01:30:00+00:00",
      leaseUntil: "2026-03-02T01:31:00+00:00",
      totalCount: count,
      reminders: [1, 2, 3].slice(0, count).map((n) => reminder(n)),
    },
  });

const snapshot = (characterId = "tolv"): Snapshot =>
  snapshotRecord({
    state: "working",
    activeCharacterId: characterId,
    settings: { petName: "小禾", timezone: "Asia/Shanghai", reduceMotion: false },
  });
const acted = () => ({ data: taskActionResultRecord(dailyTasksRecord(), snapshot()), privacy });

let current: Card;
let clockNow: number;

function bridge(handlers: Handlers = {}) {
  return new FakeBridge(
    {
      get_reminder_delivery: () => ({ data: current, privacy }),
      reminder_delivery_interacting: () => null,
      ack_manual_reminder_delivery: () => true,
      dismiss_reminder_delivery: (args) => {
        if (args.generation === current.generation) current = card(current.generation + 1);
        return null;
      },
      complete_task: acted,
      snooze_task: acted,
      skip_task: acted,
      complete_manual_reminder: () => reminder(1, { status: "completed", revision: 2 }),
      snooze_manual_reminder: () => reminder(1, { revision: 2 }),
      cancel_manual_reminder: () => reminder(1, { status: "cancelled", revision: 2 }),
      open_main: () => null,
      ...handlers,
    },
    "reminder",
  ).install();
}

const flush = () =>
  act(async () => {
    for (let i = 0; i < 20; i += 1) await Promise.resolve();
  });

// Renders the card and lets the first read land.
async function show(fake: FakeBridge, onUpdate = vi.fn(), snap = snapshot()) {
  const view = render(<TaskReminder snapshot={snap} onUpdate={onUpdate} />);
  await flush();
  return { ...view, onUpdate, fake };
}
// Reads again, as on any of the events the page listens to.
const reread = async (fake: FakeBridge) => {
  await act(async () => fake.emit("reminder_delivery_changed", null));
  await flush();
};
const sentOf = (fake: FakeBridge, command: string) =>
  fake.calls.filter((c) => c.command === command).map((c) => c.args);
const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;

beforeEach(() => {
  clockNow = T0;
  vi.spyOn(Date, "now").mockImplementation(() => clockNow);
});
afterEach(() => {
  cleanup();
  FakeBridge.outsideShell();
  vi.restoreAllMocks();
});

describe("commitThenClose", () => {
  it("performs once per attempt, skips the withdrawal of a replaced card and hands failures on", async () => {
    const attempt: Attempt = { generation: 3, token: 1, committed: false, closeOnly: false };
    const perform = vi.fn(async () => "done");
    const committed = vi.fn();
    const withdraw = vi.fn().mockRejectedValueOnce("窗口忙").mockResolvedValue(undefined);
    await expect(commitThenClose(attempt, perform, committed, () => true, withdraw)).rejects.toBe("窗口忙");
    expect(attempt.committed).toBe(true);
    await commitThenClose(attempt, perform, committed, () => true, withdraw);
    expect(perform).toHaveBeenCalledTimes(1);
    expect(committed).toHaveBeenCalledWith("done");
    expect(withdraw).toHaveBeenCalledTimes(2);

    const replaced: Attempt = { generation: 4, token: 2, committed: false, closeOnly: false };
    await commitThenClose(replaced, perform, committed, () => false, withdraw);
    expect(withdraw).toHaveBeenCalledTimes(2);
  });
});

describe("the care task card", () => {
  it("shows the header, the picture, the window with its countdown and the rewards", async () => {
    current = card(5, { task: waterTask() });
    await show(bridge());
    const aside = screen.getByRole("complementary", { name: "小禾的日常陪伴提醒" });
    expect(aside.getAttribute("data-reduce-motion")).toBe("false");
    expect(aside.querySelector(".task-reminder-header")?.textContent).toBe("✧ 小禾的日常陪伴提醒");
    const region = screen.getByRole("region", { name: "健康关怀提醒内容" });
    expect(region.querySelector(".task-reminder-art.water svg.task-illustration-svg")).not.toBeNull();
    expect(within(region).getByRole("heading").textContent).toBe("喝一杯水");
    expect(within(region).getByText("09:30 这一轮 · 喝一口水，慢慢来。")).toBeTruthy();
    expect(region.querySelector(".task-reminder-time-window")?.textContent).toBe("09:40 前完成剩余 9:55");
    expect(region.querySelector(".task-reminder-rewards")?.textContent).toBe("本次 +10 成长✦ +20.00 装扮币");
    expect(screen.getByText("每一份照顾都算数")).toBeTruthy();
    expect(button("打开日常陪伴 ↗")).toBeTruthy();
  });

  it.each<[string, Partial<DailyTask>, string, string, string]>([
    [
      "waiting",
      { availableAt: "2026-03-02T01:35:00Z", expiresAt: "2026-03-02T01:45:00Z", snoozeCount: 1 },
      "09:35 再次提醒后可完成",
      "等待再次提醒",
      "已推迟一次",
    ],
    ["expired", { expiresAt: "2026-03-02T01:30:05Z" }, "本次已过期，不再发放奖励", "本次已过期", "稍后 10 分钟"],
    ["unavailable", { status: "completed" }, "本次提醒暂不可操作", "我完成啦", "稍后 10 分钟"],
    [
      "available",
      { snoozeCount: 1, canSnooze: false, rewardAvailable: false },
      "09:40 前完成",
      "完成留记录",
      "已推迟一次",
    ],
  ])("in the %s phase reads its time line and labels", async (phase, task, line, complete, snooze) => {
    current = card(5, { task: waterTask(task) });
    await show(bridge());
    const window = document.querySelector(".task-reminder-time-window")!;
    expect(window.getAttribute("data-phase")).toBe(phase);
    expect(window.firstElementChild?.textContent).toBe(line);
    expect(button(complete).disabled).toBe(phase !== "available");
    expect(button(snooze).disabled).toBe(true);
    expect(button("跳过").disabled).toBe(phase !== "available");
  });

  it("turns expired at the next tick; a press before that tick is refused with the expiry text", async () => {
    current = card(5, { task: waterTask() });
    const { fake } = await show(bridge());
    clockNow = Date.parse("2026-03-02T01:40:00Z");
    fireEvent.click(button("我完成啦"));
    await flush();
    expect(screen.getByRole("alert").textContent).toBe("这次提醒已过期，请等待下一轮。");
    expect(sentOf(fake, "complete_task")).toEqual([]);
    // The refusal also moved the display clock on.
    expect(button("本次已过期").disabled).toBe(true);
    expect(button("稍后 10 分钟").disabled).toBe(true);
    expect(button("跳过").disabled).toBe(true);
  });

  it("moves its remaining time once a second and turns expired at the first tick after the expiry", async () => {
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    try {
      current = card(5, { task: waterTask() });
      await show(bridge());
      const remaining = () => document.querySelector(".task-reminder-remaining")?.textContent;
      expect(remaining()).toBe("剩余 9:55");
      await act(async () => vi.advanceTimersByTime(600));
      expect(remaining()).toBe("剩余 9:55");
      clockNow = T0 + 1_000;
      await act(async () => vi.advanceTimersByTime(500));
      expect(remaining()).toBe("剩余 9:54");
      clockNow = Date.parse("2026-03-02T01:40:00Z");
      await act(async () => vi.advanceTimersByTime(1_000));
      expect(button("本次已过期").disabled).toBe(true);
      expect(remaining()).toBeUndefined();
    } finally {
      vi.useRealTimers();
    }
  });

  it("completes, hands the snapshot up and withdraws the card with its generation", async () => {
    current = card(5, { task: waterTask() });
    const { fake, onUpdate } = await show(bridge());
    fireEvent.click(button("我完成啦"));
    await flush();
    expect(fake.commandsSent().filter((c) => /task|dismiss/.test(c))).toEqual([
      "complete_task",
      "dismiss_reminder_delivery",
    ]);
    expect(sentOf(fake, "dismiss_reminder_delivery")).toEqual([{ generation: 5 }]);
    expect(onUpdate).toHaveBeenCalledTimes(1);
    expect(screen.queryByRole("complementary")).toBeNull();
    // The withdrawal is followed by a read.
    const sent = fake.commandsSent();
    expect(sent.slice(sent.indexOf("dismiss_reminder_delivery"))).toContain("get_reminder_delivery");
  });

  it("retries a failed completion with the same request id and draws a new one after a success", async () => {
    current = card(5, { task: waterTask() });
    let fail = true;
    const fake = bridge({
      complete_task: () => {
        if (fail) throw "这件健康事项已经过期，不能补做或推迟。";
        return acted();
      },
    });
    await show(fake);
    fireEvent.click(button("我完成啦"));
    await flush();
    expect(screen.getByRole("alert").textContent).toBe("这件健康事项已经过期，不能补做或推迟。");
    expect(button("我完成啦").disabled).toBe(false);
    fail = false;
    fireEvent.click(button("我完成啦"));
    await flush();
    current = card(7, { task: waterTask() });
    await reread(fake);
    fireEvent.click(button("我完成啦"));
    await flush();
    const ids = sentOf(fake, "complete_task").map((args) => args.requestId);
    expect(ids).toHaveLength(3);
    expect(ids[1]).toBe(ids[0]);
    expect(ids[2]).not.toBe(ids[0]);
  });

  it("a recorded completion whose withdrawal fails shows 操作已完成; 确定 withdraws without completing again", async () => {
    current = card(5, { task: waterTask() });
    let dismissals = 0;
    const fake = bridge({
      dismiss_reminder_delivery: () => {
        dismissals += 1;
        if (dismissals === 1) throw "桌面窗口状态暂不可用，请重启应用。";
        current = card(6);
        return null;
      },
    });
    await show(fake);
    fireEvent.click(button("我完成啦"));
    await flush();
    const status = screen.getByRole("status");
    expect(within(status).getByRole("heading").textContent).toBe("操作已完成");
    expect(within(status).getByText("提醒暂未收起，点“确定”重试即可。")).toBeTruthy();
    expect(screen.getByRole("alert").textContent).toBe("桌面窗口状态暂不可用，请重启应用。");
    // A read of the same generation keeps the closing text.
    await reread(fake);
    expect(screen.getByRole("status")).toBeTruthy();
    fireEvent.click(button("确定"));
    await flush();
    expect(sentOf(fake, "complete_task")).toHaveLength(1);
    expect(sentOf(fake, "dismiss_reminder_delivery")).toEqual([{ generation: 5 }, { generation: 5 }]);
    expect(screen.queryByRole("complementary")).toBeNull();
  });

  it("opens the daily page first and withdraws the card after", async () => {
    current = card(5, { task: waterTask() });
    const { fake } = await show(bridge());
    fireEvent.click(button("打开日常陪伴 ↗"));
    await flush();
    expect(sentOf(fake, "open_main")).toEqual([{ section: "daily-tasks" }]);
    expect(fake.commandsSent().indexOf("open_main")).toBeLessThan(
      fake.commandsSent().indexOf("dismiss_reminder_delivery"),
    );
  });
});

describe("generations and the shell's closing text", () => {
  it("drops an older generation; a newer one clears the error, the busy state and the cancel confirmation", async () => {
    current = manualCard(5, 1);
    let release!: () => void;
    const fake = bridge({
      complete_manual_reminder: () => new Promise((done) => (release = () => done(reminder(1)))),
    });
    await show(fake);
    fireEvent.click(button("取消这条提醒"));
    expect(screen.getByRole("group", { name: "确认取消这条提醒" })).toBeTruthy();
    current = card(4, { task: waterTask() });
    await reread(fake);
    expect(screen.getByRole("complementary", { name: "小禾的手动提醒" })).toBeTruthy();
    expect(screen.getByRole("group", { name: "确认取消这条提醒" })).toBeTruthy();

    fake.on("get_reminder_delivery", () => {
      throw "提醒读取失败";
    });
    await reread(fake);
    expect(screen.getByRole("alert").textContent).toBe("提醒读取失败");
    fake.on("get_reminder_delivery", () => ({ data: current, privacy }));
    current = manualCard(5, 1);
    fireEvent.click(button("保留提醒"));
    fireEvent.click(button("标为完成"));
    await flush();
    expect(button("正在记录…").disabled).toBe(true);
    fireEvent.click(button("取消这条提醒"));
    expect(screen.queryByRole("group", { name: "确认取消这条提醒" })).toBeNull();

    current = manualCard(6, 1);
    await reread(fake);
    expect(button("标为完成").disabled).toBe(false);
    expect(screen.queryByRole("alert")).toBeNull();
    release();
    await flush();
    // The late reply of generation 5 withdraws nothing: generation 6 is on screen now.
    expect(sentOf(fake, "dismiss_reminder_delivery")).toEqual([]);
    expect(screen.getByRole("complementary")).toBeTruthy();
  });

  it("keeps the action view while an action runs and shows a resolution at once while the user only hovers", async () => {
    current = card(5, { task: waterTask() });
    let release!: () => void;
    const fake = bridge({
      complete_task: () => new Promise((done) => (release = () => done(acted()))),
    });
    await show(fake);
    fireEvent.click(button("我完成啦"));
    await flush();
    current = card(5, {
      task: waterTask(),
      resolution: { kind: "task", title: "这次关怀已完成", message: "已经记进今天的陪伴记录。" },
    });
    await reread(fake);
    expect(button("正在记录…")).toBeTruthy();
    expect(screen.queryByRole("status")).toBeNull();
    release();
    await flush();

    current = card(7, { task: waterTask() });
    await reread(fake);
    fireEvent.pointerEnter(screen.getByRole("complementary"));
    current = card(7, {
      task: waterTask(),
      resolution: { kind: "task", title: "这次关怀已完成", message: "已经记进今天的陪伴记录。" },
    });
    await reread(fake);
    expect(within(screen.getByRole("status")).getByRole("heading").textContent).toBe("这次关怀已完成");
    expect(button("确定")).toBeTruthy();
  });

  it("reports interacting for pointer, focus and running attempts, and false when the page goes", async () => {
    current = card(5, { task: waterTask() });
    const fake = bridge();
    const { unmount } = await show(fake);
    const aside = screen.getByRole("complementary");
    fireEvent.pointerEnter(aside);
    fireEvent.pointerLeave(aside);
    fireEvent.focus(screen.getByRole("region"));
    fireEvent.blur(screen.getByRole("region"));
    await flush();
    unmount();
    await flush();
    const reports = sentOf(fake, "reminder_delivery_interacting").map((args) => [args.generation, args.active]);
    expect(reports).toEqual([
      [5, false],
      [5, true],
      [5, false],
      [5, true],
      [5, false],
      [5, false],
    ]);
  });
});

describe("the user's own reminders", () => {
  it("lists three of a batch of five with the rest counted, and offers only the list", async () => {
    current = manualCard(5, 5);
    const { fake } = await show(bridge());
    expect(screen.getByRole("heading").textContent).toBe("有 5 条提醒等你处理");
    expect(screen.getByText("刚才错过的小事，已经为你收在一起。")).toBeTruthy();
    const items = [...document.querySelectorAll(".manual-bubble-list li")].map((li) => li.textContent);
    expect(items).toEqual(["第 1 件小事", "第 2 件小事", "第 3 件小事", "另有 2 条待处理"]);
    const actions = document.querySelector(".task-reminder-actions")!;
    expect(
      within(actions as HTMLElement)
        .getAllByRole("button")
        .map((b) => b.textContent),
    ).toEqual(["查看待处理提醒"]);
    expect(screen.getByText("所有记录都会保留")).toBeTruthy();
    fireEvent.click(button("查看待处理提醒"));
    await flush();
    expect(sentOf(fake, "open_main")).toEqual([{ section: "manual-reminders" }]);
  });

  it("confirms the display once per card after painting", async () => {
    current = manualCard(5, 5);
    const fake = bridge();
    await show(fake);
    await act(() => new Promise((done) => requestAnimationFrame(() => done(undefined))));
    await reread(fake);
    await act(() => new Promise((done) => requestAnimationFrame(() => done(undefined))));
    expect(sentOf(fake, "ack_manual_reminder_delivery")).toEqual([{ generation: 5, deliveryId: "delivery-5" }]);
  });

  it("offers complete, snooze (only once due) and cancel with its confirmation for a single reminder", async () => {
    current = card(5, {
      manual: {
        id: "d",
        claimedAt: "2026-03-02T01:30:00+00:00",
        leaseUntil: "2026-03-02T01:31:00+00:00",
        totalCount: 1,
        reminders: [reminder(1, { dueAt: "2026-03-02T01:31:00Z" })],
      },
    });
    const fake = bridge();
    await show(fake);
    expect(screen.getByRole("heading").textContent).toBe("第 1 件小事");
    expect(screen.getByText("时间到了，记得这件小事。")).toBeTruthy();
    expect(button("10 分钟后提醒").disabled).toBe(true);
    fireEvent.click(button("取消这条提醒"));
    const group = screen.getByRole("group", { name: "确认取消这条提醒" });
    expect(within(group).getByText("取消后不再提醒，记录仍会保留。")).toBeTruthy();
    fireEvent.click(button("确认取消"));
    await flush();
    expect(sentOf(fake, "cancel_manual_reminder")).toEqual([
      { id: reminder(1).id, requestId: expect.any(String), expectedRevision: 1 },
    ]);
    expect(sentOf(fake, "dismiss_reminder_delivery")).toEqual([{ generation: 5 }]);
  });
});

describe("the work reminders", () => {
  it.each([
    ["lunch", "午休时间到啦", 1],
    ["off", "今天辛苦啦，可以下班了", 0],
  ])("%s shows the pet (asleep only at lunch) and confirms without a footer", async (kind, title, asleep) => {
    current = card(5, {
      work: { id: `work:2026-03-02:${kind}`, occurredAt: "2026-03-02T04:00:00Z", kind, title, message: "…" },
    });
    const { fake } = await show(bridge(), vi.fn(), snapshot("cat-mochi"));
    expect(screen.getByRole("complementary", { name: "小禾的作息提醒" }).className).toBe("task-reminder work-reminder");
    const region = screen.getByRole("region", { name: "作息提醒内容" });
    expect(within(region).getByRole("heading").textContent).toBe(title);
    expect(region.querySelectorAll('.work-reminder-pet [data-expression="sleep"]').length).toBe(asleep);
    expect(document.querySelector(".task-reminder-footer")).toBeNull();
    fireEvent.click(button("确定"));
    await flush();
    expect(sentOf(fake, "dismiss_reminder_delivery")).toEqual([{ generation: 5 }]);
  });
});
