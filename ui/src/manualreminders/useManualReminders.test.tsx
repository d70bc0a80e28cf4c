import { act, cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { FakeBridge } from "../client/testing/fakeBridge";
import { manualReminderRecord as reminder } from "../client/testing/records";
import type { ManualReminder } from "./types";
import { useManualReminders, type ManualReminderList } from "./useManualReminders";
import { deferred } from "../testing/deferred";

afterEach(() => {
  cleanup();
  FakeBridge.outsideShell();
  vi.useRealTimers();
});

const flush = () =>
  act(async () => {
    for (let i = 0; i < 5; i += 1) await Promise.resolve();
  });

function mount() {
  const feedback = { show: vi.fn(), clear: vi.fn() };
  const seen: { list: ManualReminderList | null } = { list: null };
  function Probe() {
    seen.list = useManualReminders(feedback);
    return null;
  }
  const view = render(<Probe />);
  return { feedback, list: () => seen.list!, view };
}

describe("reading the list", () => {
  it("reads at mounting, on the change event, on focus and every 15 s, and stops at unmounting", async () => {
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    const bridge = new FakeBridge({ list_manual_reminders: () => [reminder()] }).install();
    const { list, view } = mount();
    await flush();
    expect(list().loading).toBe(false);
    expect(list().items).toHaveLength(1);
    const reads = () => bridge.commandsSent().filter((c) => c === "list_manual_reminders").length;
    expect(reads()).toBe(1);
    bridge.emit("manual_reminders_changed", null);
    window.dispatchEvent(new Event("focus"));
    act(() => vi.advanceTimersByTime(15_000));
    await flush();
    expect(reads()).toBe(4);
    view.unmount();
    bridge.emit("manual_reminders_changed", null);
    window.dispatchEvent(new Event("focus"));
    act(() => vi.advanceTimersByTime(30_000));
    expect(reads()).toBe(4);
  });

  it("keeps the items on a failed read and drops a read that overlapped a write", async () => {
    const first = reminder();
    let answer: Promise<ManualReminder[]> = Promise.resolve([first]);
    const bridge = new FakeBridge({
      list_manual_reminders: () => answer,
      complete_manual_reminder: () => ({ ...first, status: "completed", revision: 2 }),
    }).install();
    const { list } = mount();
    await flush();

    answer = Promise.reject("本地存档暂时不可用，请重启应用。");
    act(() => list().refresh());
    await flush();
    expect(list().error).toBe("本地存档暂时不可用，请重启应用。");
    expect(list().items).toEqual([first]);

    // A read that started before the write answers after it with the old state.
    const late = deferred<ManualReminder[]>();
    answer = late.promise;
    act(() => list().refresh());
    await act(async () => {
      await list().act(first, "complete");
    });
    late.resolve([first]);
    await flush();
    expect(list().items).toEqual([{ ...first, status: "completed", revision: 2 }]);
    expect(bridge.commandsSent()).toContain("complete_manual_reminder");
  });
});

describe("writes", () => {
  it("keeps a payload's request id across failures, draws a new one after success, and re-reads after a failure", async () => {
    const item = reminder();
    let fail = true;
    const bridge = new FakeBridge({
      list_manual_reminders: () => [item],
      snooze_manual_reminder: () => {
        if (fail) throw "提醒尚未到点，请使用编辑调整未来时间。";
        return { ...item, revision: 2 };
      },
    }).install();
    const { list, feedback } = mount();
    await flush();

    const attempt = () =>
      act(async () =>
        list()
          .act(item, "snooze")
          .catch((reason: unknown) => reason),
      );
    expect(await attempt()).toBe("提醒尚未到点，请使用编辑调整未来时间。");
    expect(list().error).toBe("提醒尚未到点，请使用编辑调整未来时间。");
    await attempt();
    fail = false;
    await attempt();
    await attempt();
    await flush();

    const ids = bridge.calls.filter((c) => c.command === "snooze_manual_reminder").map((c) => c.args.requestId);
    expect(ids).toHaveLength(4);
    expect(ids[0]).toBe(ids[1]);
    expect(ids[1]).toBe(ids[2]);
    expect(ids[3]).not.toBe(ids[2]);
    expect(
      bridge.calls.filter((c) => c.command === "snooze_manual_reminder").map((c) => c.args.expectedRevision),
    ).toEqual([1, 1, 1, 1]);
    // Mount, then one re-read after each of the two failures.
    expect(bridge.commandsSent().filter((c) => c === "list_manual_reminders")).toHaveLength(3);
    expect(feedback.clear).toHaveBeenCalledTimes(4);
    expect(feedback.show).toHaveBeenLastCalledWith("10分钟后提醒");
  });

  it("refuses a second write while one runs, and sends create or update with the editing revision", async () => {
    const item = reminder({ revision: 5 });
    const gate = deferred<ManualReminder>();
    const bridge = new FakeBridge({
      list_manual_reminders: () => [item],
      create_manual_reminder: () => gate.promise,
      update_manual_reminder: (args) => ({ ...item, revision: 6, title: (args.input as { title: string }).title }),
    }).install();
    const { list, feedback } = mount();
    await flush();

    const input = { title: "喝水", mode: "relative" as const, minutes: 5, timeZone: "Asia/Shanghai" };
    let created!: Promise<ManualReminder>;
    act(() => {
      created = list().save(input, null);
    });
    expect(list().busy).toBe(true);
    await expect(list().act(item, "complete")).rejects.toThrow("正在保存上一项操作，请稍后再试。");
    gate.resolve(reminder({ id: "new", title: "喝水" }));
    await act(async () => {
      await created;
    });
    expect(list().busy).toBe(false);
    expect(feedback.show).toHaveBeenLastCalledWith("提醒已添加");
    expect(list().items.map((r) => r.id)).toEqual([item.id, "new"]);

    await act(async () => {
      await list().save({ ...input, title: "改名" }, item);
    });
    const update = bridge.calls.find((c) => c.command === "update_manual_reminder")!;
    expect(update.args).toMatchObject({ id: item.id, expectedRevision: 5, input: { title: "改名" } });
    expect(feedback.show).toHaveBeenLastCalledWith("提醒已更新");
    expect(bridge.commandsSent()).not.toContain("complete_manual_reminder");
  });
});
