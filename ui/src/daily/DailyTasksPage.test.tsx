import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { DailyTasks, ManualReminder, Snapshot } from "../client/wire";
import { FakeBridge, type Handlers } from "../client/testing/fakeBridge";
import { installDialogPolyfill } from "../controls/testing/dialogPolyfill";
import fixture from "./__fixtures__/dailyTasks.json";
import { CareSummary } from "../care/CareSummary";
import { RULE_FORM_TEXT, type Task, type TaskSchedule } from "./careTasks";
import { DailyTasksPage, type DailyTasksPageProps } from "./DailyTasksPage";
import { manualReminderRecord as reminder } from "../client/testing/records";
import { lockedStatus, snapshotRecord, taskActionResultRecord } from "../client/testing/records";
import { deferred } from "../testing/deferred";

// list_daily_tasks at 10:32 in Shanghai: the 10:30 water and stretch tasks are open until 10:40.
const list = fixture as DailyTasks;
const NOW = Date.parse(list.now);
const env = <T,>(data: T) => ({ data, privacy: lockedStatus(1) });
const snapshot: Snapshot = snapshotRecord({
  date: "2026-03-02",
  settings: { timezone: "Asia/Shanghai", petName: "小禾" },
  achievements: { ...snapshotRecord().achievements, qualifiedDays: 3, currentStreak: 2, bestStreak: 4 },
});
/** A task action's reply with the day's tasks after it. */
const acted = (tasks: DailyTasks) => env(taskActionResultRecord(tasks, snapshot));

const tasks = list.tasks;
const water1030 = tasks.find((task) => task.templateId === "water" && task.time === "10:30")!;
const withTask = (id: string, changes: Partial<Task>): DailyTasks => ({
  ...list,
  tasks: tasks.map((task) => (task.id === id ? { ...task, ...changes } : task)),
});
const completed = withTask(water1030.id, {
  status: "completed",
  canComplete: false,
  awardedGrowth: 10,
  awardedMinor: "2000",
});

function bridgeWith(handlers: Handlers = {}) {
  return new FakeBridge({
    list_daily_tasks: () => env(list),
    list_manual_reminders: () => [],
    ...handlers,
  }).install();
}

function renderPage(props: Partial<DailyTasksPageProps> = {}) {
  const onUpdate = vi.fn();
  const view = render(<DailyTasksPage snapshot={snapshot} onUpdate={onUpdate} {...props} />);
  return { ...view, onUpdate };
}

const card = (title: string) =>
  screen.getByRole("heading", { name: title, level: 3 }).closest("article") as HTMLElement;
const waterCard = async () => {
  await screen.findByRole("heading", { name: "喝一杯水", level: 3 });
  return card("喝一杯水");
};
const isDisabled = (element: HTMLElement) => (element as HTMLButtonElement).disabled;
const callsOf = (bridge: FakeBridge, command: string) => bridge.calls.filter((call) => call.command === command);

beforeAll(installDialogPolyfill);
beforeEach(() => {
  vi.useFakeTimers({ toFake: ["Date"] });
  vi.setSystemTime(NOW);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  FakeBridge.outsideShell();
});

describe("the care tab", () => {
  it("completes a task: the same request id after failures, a new one after success, the toast and the snapshot", async () => {
    let failures = 2;
    const bridge = bridgeWith({
      complete_task: () => {
        if (failures-- > 0) throw "当前不能推迟：需在有效窗口内，且每项只能推迟一次。";
        // The task stays open in this reply, so it can be completed once more.
        return env({
          snapshot: { ...snapshot, revision: 9 },
          tasks: list,
          awardedGrowth: 10,
          awardedMinor: "2000",
          notice: "",
        });
      },
    });
    const { onUpdate } = renderPage();
    const water = await waterCard();
    const primary = within(water).getByRole("button", { name: "我完成啦" });
    for (let i = 0; i < 3; i++) {
      fireEvent.click(primary);
      await vi.waitFor(() => expect(callsOf(bridge, "complete_task")).toHaveLength(i + 1));
      await vi.waitFor(() => expect(isDisabled(within(water).getByRole("button", { name: "我完成啦" }))).toBe(false));
      if (i < 2)
        expect(screen.getByRole("alert").textContent).toBe("当前不能推迟：需在有效窗口内，且每项只能推迟一次。");
    }
    await screen.findByText("已完成", { selector: ".action-toast p" });
    expect(screen.queryByRole("alert")).toBeNull();
    expect(onUpdate).toHaveBeenCalledWith(expect.objectContaining({ revision: 9 }));
    fireEvent.click(within(water).getByRole("button", { name: "我完成啦" }));
    await vi.waitFor(() => expect(callsOf(bridge, "complete_task")).toHaveLength(4));
    const ids = callsOf(bridge, "complete_task").map((call) => call.args.requestId);
    expect(ids[0]).toBe(ids[1]);
    expect(ids[1]).toBe(ids[2]);
    expect(ids[3]).not.toBe(ids[2]);
    expect(callsOf(bridge, "complete_task")[0]?.args.id).toBe(water1030.id);
  });

  it("ignores a load that started before an action and answered after it", async () => {
    const held = deferred<ReturnType<typeof env<DailyTasks>>>();
    let reads = 0;
    const bridge = bridgeWith({
      list_daily_tasks: () => (++reads === 1 ? env(list) : held.promise),
      complete_task: () => acted(completed),
    });
    renderPage();
    const water = await waterCard();
    await vi.waitFor(() => expect(bridge.listens).toContain("daily_tasks_changed"));
    await act(async () => bridge.emit("daily_tasks_changed", null));
    await vi.waitFor(() => expect(reads).toBe(2));
    fireEvent.click(within(water).getByRole("button", { name: "我完成啦" }));
    await screen.findByText("已完成", { selector: ".action-toast p" });
    await act(async () => held.resolve(env(list)));
    // The card moved on to the 11:00 task and stays there.
    expect(isDisabled(within(water).getByRole("button", { name: "还没到提醒时间" }))).toBe(true);
    expect(within(water).getByText("11:00", { selector: "strong" })).toBeTruthy();
  });

  it("turns an occurrence to expired within a second when its window runs out", async () => {
    bridgeWith();
    renderPage();
    const water = await waterCard();
    expect(within(water).getByText("可以完成啦")).toBeTruthy();
    vi.setSystemTime(Date.parse(water1030.expiresAt as string));
    await within(water).findByText("已过期");
    expect(within(water).getByText("已过期，不再发放本次奖励")).toBeTruthy();
    expect(isDisabled(within(water).getByRole("button", { name: "已过期 · 不可补完成" }))).toBe(true);
  });

  it("shows a template without occurrences and a snoozed occurrence", async () => {
    const snoozed = withTask(water1030.id, {
      status: "snoozed",
      snoozeCount: 1,
      canSnooze: false,
      canComplete: false,
      availableAt: "2026-03-02T02:42:00+00:00",
      expiresAt: "2026-03-02T02:52:00+00:00",
    });
    bridgeWith({
      list_daily_tasks: () => env({ ...snoozed, tasks: snoozed.tasks.filter((t) => t.templateId !== "lunch") }),
    });
    renderPage();
    const water = await waterCard();
    expect(within(water).getByText("已推迟一次", { selector: ".daily-task-tag" })).toBeTruthy();
    expect(within(water).getByText("推迟后 10:42—10:52 内完成有效。本次不能再次推迟。")).toBeTruthy();
    fireEvent.click(within(water).getByRole("button", { name: "喝一杯水更多操作" }));
    expect(isDisabled(within(water).getByRole("button", { name: "本次已推迟一次" }))).toBe(true);
    const lunch = card("安排午餐");
    expect(within(lunch).getByText("今天没有安排")).toBeTruthy();
    expect(within(lunch).getByText("今天暂无可领取的事项")).toBeTruthy();
    expect(within(lunch).getByText("—", { selector: "strong" })).toBeTruthy();
    expect(within(lunch).getByText("固定时间提醒，10分钟内有效。")).toBeTruthy();
    expect(isDisabled(within(lunch).getByRole("button", { name: "编辑规则" }))).toBe(false);
  });

  it("skips a task not yet due after the confirmation", async () => {
    const later = tasks.find((task) => task.templateId === "water" && task.time === "11:00")!;
    const bridge = bridgeWith({
      list_daily_tasks: () => env(withTask(water1030.id, { status: "completed" })),
      skip_task: () => acted(withTask(later.id, { status: "skipped" })),
    });
    renderPage();
    const water = await waterCard();
    expect(isDisabled(within(water).getByRole("button", { name: "还没到提醒时间" }))).toBe(true);
    fireEvent.click(within(water).getByRole("button", { name: "喝一杯水更多操作" }));
    expect(isDisabled(within(water).getByRole("button", { name: "推迟 10 分钟" }))).toBe(true);
    fireEvent.click(within(water).getByRole("button", { name: "取消本次" }));
    const confirm = within(water).getByRole("group", { name: "确认取消本次" });
    expect(document.activeElement).toBe(within(confirm).getByRole("button", { name: "保留" }));
    fireEvent.click(within(confirm).getByRole("button", { name: "确认取消" }));
    await screen.findByText("本次已取消", { selector: ".action-toast p" });
    expect(callsOf(bridge, "skip_task")[0]?.args.id).toBe(later.id);
    expect(within(water).queryByRole("group", { name: "确认取消本次" })).toBeNull();
  });

  it("with the master switch off shows every card closed and switching it on saves the patch", async () => {
    const schedule: TaskSchedule = { ...list.schedule, enabled: false };
    const off = { ...list, schedule };
    const bridge = bridgeWith({
      list_daily_tasks: () => env(off),
      save_task_schedule_patch: () => env(list),
    });
    renderPage();
    await waterCard();
    expect(screen.getAllByText("已关闭", { selector: ".daily-task-tag" })).toHaveLength(3);
    for (const button of screen.getAllByRole("button", { name: /我完成啦|还没到提醒时间|已过期/ }))
      expect(isDisabled(button)).toBe(true);
    fireEvent.click(screen.getByRole("switch", { name: "健康关怀总开关" }));
    await screen.findByText("健康关怀已开启", { selector: ".action-toast p" });
    const args = callsOf(bridge, "save_task_schedule_patch")[0]?.args;
    expect(args?.patch).toEqual({ enabled: true });
    expect(args?.expectedSchedule).toEqual(schedule);
    expect(screen.getByRole("switch", { name: "健康关怀总开关" }).getAttribute("aria-checked")).toBe("true");
  });
});

describe("the rule editor", () => {
  it("refuses an unchanged or invalid rule and saves a valid one against the schedule it opened with", async () => {
    const bridge = bridgeWith({ save_task_schedule_patch: () => env(list) });
    renderPage();
    await waterCard();
    fireEvent.click(screen.getByRole("button", { name: "关怀规则" }));
    const summary = await screen.findByRole("dialog", { name: "健康关怀规则" });
    const row = within(summary).getByText("喝一杯水").closest(".rule-summary-row") as HTMLElement;
    expect(within(row).getByText("已开启 · 每 30 工作分钟")).toBeTruthy();
    fireEvent.click(within(row).getByRole("button", { name: "编辑" }));
    const drawer = await screen.findByRole("dialog", { name: "喝一杯水 · 规则" });
    const save = within(drawer).getByRole("button", { name: "保存规则" });
    expect(isDisabled(save)).toBe(true);
    const input = within(drawer).getByLabelText(/每隔多少工作分钟提醒/);
    const form = drawer.querySelector("form") as HTMLFormElement;
    for (const value of ["14", "241", "15.5", ""]) {
      fireEvent.change(input, { target: { value } });
      fireEvent.submit(form);
      expect(within(drawer).getByRole("alert").textContent).toBe(RULE_FORM_TEXT);
    }
    expect(callsOf(bridge, "save_task_schedule_patch")).toHaveLength(0);
    fireEvent.change(input, { target: { value: "45" } });
    expect(within(drawer).queryByRole("alert")).toBeNull();
    fireEvent.submit(form);
    await screen.findByText("规则已保存", { selector: ".action-toast p" });
    const args = callsOf(bridge, "save_task_schedule_patch")[0]?.args;
    expect(args?.patch).toEqual({ template: { enabled: true, id: "water", intervalMinutes: 45, time: "10:30" } });
    expect(args?.expectedSchedule).toEqual(list.schedule);
    await vi.waitFor(() => expect(screen.queryByRole("dialog", { name: "喝一杯水 · 规则" })).toBeNull());
  });
});

describe("navigation targets", () => {
  it("opens the rule of a target on fresh data, and refuses a target while a task action runs", async () => {
    const held = deferred<ReturnType<typeof acted>>();
    bridgeWith({ complete_task: () => held.promise });
    const { rerender, onUpdate } = renderPage();
    const water = await waterCard();
    fireEvent.click(within(water).getByRole("button", { name: "我完成啦" }));
    await within(water).findByRole("button", { name: "正在记录…" });
    rerender(
      <DailyTasksPage
        snapshot={snapshot}
        onUpdate={onUpdate}
        navigationKey={1}
        navigationTarget={{ kind: "rule", id: "lunch" }}
      />,
    );
    await screen.findByText("请先完成或关闭当前编辑", { selector: ".action-toast p" });
    expect(screen.queryByRole("dialog", { name: "安排午餐 · 规则" })).toBeNull();
    await act(async () => held.resolve(acted(completed)));
    rerender(
      <DailyTasksPage
        snapshot={snapshot}
        onUpdate={onUpdate}
        navigationKey={2}
        navigationTarget={{ kind: "rule", id: "lunch" }}
      />,
    );
    const drawer = await screen.findByRole("dialog", { name: "安排午餐 · 规则" });
    expect((within(drawer).getByLabelText("午餐提醒时间") as HTMLInputElement).value).toBe("11:30");
  });

  it("reports a reminder target that is no longer in the list", async () => {
    bridgeWith();
    const { rerender, onUpdate } = renderPage();
    await waterCard();
    const target = { kind: "manual", id: "0f8fad5b-d9cb-469f-a165-70867728950e" } as const;
    rerender(
      <DailyTasksPage
        snapshot={snapshot}
        onUpdate={onUpdate}
        initialTab="manual"
        navigationKey={1}
        navigationTarget={target}
      />,
    );
    expect((await screen.findByRole("alert")).textContent).toBe("这条提醒已不存在，请刷新事项列表。");
    expect(screen.getByRole("tab", { name: /手动提醒/ }).getAttribute("aria-selected")).toBe("true");
  });
});

describe("the manual reminders", () => {
  it("adds a reminder from the toolbar in the reminder drawer and then shows the manual tab", async () => {
    let stored: ManualReminder[] = [];
    const bridge = bridgeWith({
      list_manual_reminders: () => stored,
      create_manual_reminder: (args) => {
        const input = args.input as { title: string };
        const created = reminder({
          id: "4b3f3b9e-0000-4000-8000-000000000001",
          title: input.title,
          dueAt: "2026-03-02T02:47:00Z",
        });
        stored = [created];
        return created;
      },
    });
    renderPage();
    await waterCard();
    fireEvent.click(screen.getByRole("button", { name: "＋ 添加提醒" }));
    const drawer = await screen.findByRole("dialog", { name: "添加提醒" });
    expect(drawer.querySelector(".trigger-preview small")?.textContent).toBe("Asia/Shanghai · 保存后开始计时");
    fireEvent.change(within(drawer).getByPlaceholderText("例如：参加项目例会"), { target: { value: "参加项目例会" } });
    fireEvent.click(within(drawer).getByRole("button", { name: "15分钟" }));
    fireEvent.click(within(drawer).getByRole("button", { name: "添加提醒" }));
    await vi.waitFor(() =>
      expect(screen.getByRole("tab", { name: /手动提醒/ }).getAttribute("aria-selected")).toBe("true"),
    );
    expect(callsOf(bridge, "create_manual_reminder")[0]?.args.input).toEqual({
      title: "参加项目例会",
      mode: "relative",
      minutes: 15,
      timeZone: "Asia/Shanghai",
    });
    expect(await screen.findByRole("heading", { name: "参加项目例会" })).toBeTruthy();
    expect(screen.getByRole("tab", { name: /手动提醒/ }).querySelector(".tab-count")?.textContent).toBe("1");
    await vi.waitFor(() => expect(screen.queryByRole("dialog", { name: "添加提醒" })).toBeNull());
  });

  it.each([
    ["pending", "编辑提醒"],
    ["completed", "手动提醒详情"],
  ] as const)("opens a %s reminder named by a deep link in the %s drawer", async (status, title) => {
    const id = "0f8fad5b-d9cb-469f-a165-70867728950e";
    const resolvedAt = status === "completed" ? "2026-03-02T02:10:00Z" : null;
    bridgeWith({ list_manual_reminders: () => [reminder({ id, title: "给妈妈回电话", status, resolvedAt })] });
    const { rerender, onUpdate } = renderPage();
    await waterCard();
    const target = { kind: "manual", id } as const;
    rerender(
      <DailyTasksPage
        snapshot={snapshot}
        onUpdate={onUpdate}
        initialTab="manual"
        navigationKey={1}
        navigationTarget={target}
      />,
    );
    const drawer = await screen.findByRole("dialog", { name: title });
    if (status === "pending") {
      expect((within(drawer).getByPlaceholderText("例如：参加项目例会") as HTMLInputElement).value).toBe(
        "给妈妈回电话",
      );
    } else {
      expect(within(drawer).getByText("已完成")).toBeTruthy();
      expect(within(drawer).getByText("处理时间")).toBeTruthy();
    }
    // An open reminder drawer counts as editing: the next target is refused.
    rerender(
      <DailyTasksPage
        snapshot={snapshot}
        onUpdate={onUpdate}
        initialTab="health"
        navigationKey={2}
        navigationTarget={{ kind: "rule", id: "lunch" }}
      />,
    );
    await screen.findByText("请先完成或关闭当前编辑", { selector: ".action-toast p" });
    expect(screen.queryByRole("dialog", { name: "安排午餐 · 规则" })).toBeNull();
  });
});

describe("today's records", () => {
  it("shows the empty state and a one-page pager without records", async () => {
    bridgeWith({ list_daily_tasks: () => env({ ...list, tasks: [] }) });
    renderPage({ initialTab: "records" });
    await screen.findByText("今天没有符合当前筛选的记录。");
    const pager = document.querySelector(".daily-record-pager") as HTMLElement;
    expect(within(pager).getByText("1 / 1 页 · 0条")).toBeTruthy();
    expect(isDisabled(within(pager).getByRole("button", { name: "上一页" }))).toBe(true);
    expect(isDisabled(within(pager).getByRole("button", { name: "下一页" }))).toBe(true);
  });

  it("lists care tasks and reminders, pages them and opens a care record's detail", async () => {
    bridgeWith({
      list_manual_reminders: () => [
        reminder({
          id: "m1",
          title: "给妈妈回电话",
          dueAt: "2026-03-02T04:00:00+08:00",
          status: "completed",
          resolvedAt: "2026-03-02T04:01:00+08:00",
          revision: 2,
        }),
      ],
    });
    renderPage({ initialTab: "records" });
    const first = await screen.findAllByRole("button", { name: /健康关怀 · 待处理/ });
    expect(first).toHaveLength(5);
    expect(screen.getByText(`1 / 3 页 · ${tasks.length + 1}条`)).toBeTruthy();
    fireEvent.change(screen.getByRole("combobox", { name: "记录来源" }), { target: { value: "manual" } });
    const row = await screen.findByRole("button", { name: /给妈妈回电话/ });
    expect(row.textContent).toContain("手动提醒 · 无奖励 · 已完成");
    expect(row.querySelector("time")?.textContent).toBe("04:00");
    fireEvent.click(row);
    const manualDetail = await screen.findByRole("dialog", { name: "手动提醒详情" });
    expect(within(manualDetail).getByText("给妈妈回电话")).toBeTruthy();
    fireEvent.click(within(manualDetail).getByRole("button", { name: "关闭手动提醒详情" }));
    fireEvent.change(screen.getByRole("combobox", { name: "记录来源" }), { target: { value: "all" } });
    fireEvent.click(screen.getByRole("button", { name: "已过期" }));
    fireEvent.click(screen.getAllByRole("button", { name: /喝一杯水/ })[0]!);
    const detail = await screen.findByRole("dialog", { name: "健康关怀记录" });
    expect(within(detail).getByText("完成有效期")).toBeTruthy();
    expect(within(detail).getByText("基础小奖励")).toBeTruthy();
    expect(within(detail).getByText("✦ 20.00")).toBeTruthy();
    expect(isDisabled(within(detail).getByRole("button", { name: "已过期 · 不可补完成" }))).toBe(true);
  });
});

describe("the care summary", () => {
  const stats = (changes: object) => ({
    date: "2026-03-02",
    timeZone: "Asia/Shanghai",
    completedCount: 2,
    expiredCount: 1,
    settledCount: 3,
    completionRate: 67,
    hasLegacyExclusions: false,
    ...changes,
  });

  it.each([
    [stats({ settledCount: 0, completionRate: null, completedCount: 0, expiredCount: 0 }), "—", "暂无", null],
    [stats({}), "67%", "67%", "67 100"],
    [stats({ completionRate: 130 }), "100%", "100%", "100 100"],
    [null, "—", "暂无", null],
  ])("%j shows %s", (statistics, text, label, dash) => {
    render(<CareSummary statistics={statistics} />);
    const ring = screen.getByRole("img");
    expect(ring.textContent).toBe(text);
    expect(ring.getAttribute("aria-label")).toBe(`已结束健康事项的完成占比：${label}`);
    expect(ring.classList.contains("empty")).toBe(dash === null);
    expect(ring.querySelector(".care-ring-progress")?.getAttribute("stroke-dasharray") ?? null).toBe(dash);
    const counts = document.querySelector(".care-counts")?.textContent;
    expect(counts).toBe(
      statistics ? `已完成 ${statistics.completedCount}已过期 ${statistics.expiredCount}` : "已完成 —已过期 —",
    );
  });

  it("adds the note on left-out records to the explanation", () => {
    render(<CareSummary statistics={stats({ hasLegacyExclusions: true })} compact />);
    expect(screen.getByRole("region", { name: "今日关怀" }).classList.contains("compact")).toBe(true);
    expect(screen.getByText(/完成占比 =/).textContent).toMatch(/ 升级前部分记录未计入统计。$/);
  });
});
