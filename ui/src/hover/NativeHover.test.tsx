import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { DailyTask, Snapshot } from "../client/wire";
import { FakeBridge, type Handlers } from "../client/testing/fakeBridge";
import {
  dailyTaskRecord,
  dailyTasksRecord,
  lockedStatus,
  snapshotRecord,
  taskActionResultRecord,
} from "../client/testing/records";
import { HoverWindow } from "./NativeHover";

const now = Date.now();
const iso = (minutes: number) => new Date(now + minutes * 60_000).toISOString();
const locked = lockedStatus(1);

const water = (overrides: Partial<DailyTask> = {}) =>
  dailyTaskRecord({
    id: "w1",
    templateId: "water",
    title: "water",
    status: "pending",
    enabled: true,
    availableAt: iso(-5),
    expiresAt: iso(25),
    dueAt: iso(-5),
    snoozeCount: 0,
    canComplete: true,
    canSnooze: true,
    ...overrides,
  });
const taskList = (tasks: DailyTask[]) =>
  dailyTasksRecord({
    now: iso(0),
    workingDay: true,
    schedule: { enabled: true, templates: [{ id: "water", enabled: true, time: "10:30", intervalMinutes: 30 }] },
    tasks,
  });

const snapshot = (state: Snapshot["state"]) =>
  snapshotRecord({
    state,
    statusText: state === "rest" ? "休息日" : "工作中",
    countdownSeconds: 3600,
    dayElapsedSeconds: 5400,
    progress: 25,
    earnedTodayMinor: "10909",
    perMinuteMinor: "121",
    earnedMonthMinor: null,
    settings: { timezone: "Asia/Shanghai" },
  });

function bridge(handlers: Handlers = {}) {
  return new FakeBridge(
    {
      get_privacy_status: () => locked,
      list_daily_tasks: () => ({ data: taskList([water()]), privacy: locked }),
      list_manual_reminders: () => [],
      set_hover_active: () => null,
      open_main: () => null,
      close_hover: () => null,
      pin_hover: () => null,
      ...handlers,
    },
    "hover",
  ).install();
}

const flush = () =>
  act(async () => {
    for (let i = 0; i < 10; i += 1) await Promise.resolve();
  });

afterEach(() => {
  cleanup();
  FakeBridge.outsideShell();
});

describe("the hover panel", () => {
  it("on a rest day shows the rest wording, an empty bar and masked amounts whose eye opens the unlock", async () => {
    const fake = bridge();
    render(<HoverWindow snapshot={snapshot("rest")} />);
    await flush();
    expect(screen.getByText("此刻的节奏")).toBeTruthy();
    expect(screen.getByText("今日休息")).toBeTruthy();
    expect(screen.getByText("—")).toBeTruthy();
    const bar = screen.getByRole("progressbar", { name: "今日工作进度" });
    expect((bar.firstElementChild as HTMLElement).style.width).toBe("0%");
    expect(screen.getAllByText("¥ ••••")).toHaveLength(2);
    fireEvent.click(screen.getByRole("button", { name: "解锁收入金额" }));
    await flush();
    expect(fake.calls.at(-1)).toEqual({ command: "open_main", args: { section: "privacy" } });
  });

  it("completes a care task from its row and shows the feedback", async () => {
    let tasks = [water()];
    const fake = bridge({
      list_daily_tasks: () => ({ data: taskList(tasks), privacy: locked }),
      complete_task: () => ({ data: taskActionResultRecord(taskList([])), privacy: locked }),
    });
    render(<HoverWindow snapshot={snapshot("working")} />);
    const row = (await screen.findByText("喝一杯水")).closest("li")!;
    expect(row.getAttribute("data-current")).toBe("true");
    expect(within(row).getByText(/前完成$/)).toBeTruthy();
    tasks = [];
    fireEvent.click(within(row).getByRole("button", { name: "完成喝一杯水" }));
    await flush();
    const sent = fake.calls.find((c) => c.command === "complete_task");
    expect(sent?.args.id).toBe("w1");
    expect(typeof sent?.args.requestId).toBe("string");
    expect(await screen.findByText("已完成")).toBeTruthy();
    expect(screen.queryByText("喝一杯水")).toBeNull();
  });

  it("a read started before a quick action never overwrites the action's result", async () => {
    let reads = 0;
    let releaseSlow!: () => void;
    const slow = new Promise<void>((done) => (releaseSlow = done));
    const fake = bridge({
      list_daily_tasks: async () => {
        reads += 1;
        if (reads === 1) return { data: taskList([water()]), privacy: locked };
        if (reads === 2) {
          await slow;
          return { data: taskList([water()]), privacy: locked };
        }
        return { data: taskList([]), privacy: locked };
      },
      complete_task: () => ({ data: taskActionResultRecord(taskList([])), privacy: locked }),
    });
    render(<HoverWindow snapshot={snapshot("working")} />);
    const done = await screen.findByRole("button", { name: "完成喝一杯水" });
    act(() => void window.dispatchEvent(new Event("focus")));
    await flush();
    fireEvent.click(done);
    await flush();
    expect(fake.commandsSent()).toContain("complete_task");
    await act(async () => releaseSlow());
    await flush();
    expect(screen.queryByText("喝一杯水")).toBeNull();
    expect(screen.getByText("这一小时暂无待办")).toBeTruthy();
  });

  it("Escape closes the open menu first and the panel second", async () => {
    const fake = bridge();
    render(<HoverWindow snapshot={snapshot("working")} />);
    const more = await screen.findByRole("button", { name: "喝一杯水：更多操作" });
    fireEvent.click(more);
    const menu = await screen.findByRole("group", { name: "事项操作" });
    expect(
      within(menu)
        .getAllByRole("button")
        .map((b) => b.textContent),
    ).toEqual(["推迟10分钟", "调整提醒规则", "取消本次"]);
    fireEvent.click(within(menu).getByText("取消本次"));
    expect(screen.getByText("只取消本次，后续照常提醒。")).toBeTruthy();
    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(screen.queryByRole("group", { name: "事项操作" })).toBeNull();
    await flush();
    expect(fake.commandsSent()).not.toContain("close_hover");
    fireEvent.keyDown(more, { key: "Escape" });
    await flush();
    expect(fake.commandsSent()).toContain("close_hover");
  });
});
