import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { client } from "../client";
import { FakeBridge } from "../client/testing/fakeBridge";
import { installDialogPolyfill } from "../controls/testing/dialogPolyfill";
import { manualReminderRecord as reminder } from "../client/testing/records";
import { ManualReminderDrawers, ManualRemindersTab, useManualReminderHost } from "./ManualReminderHost";
import type { ManualReminder } from "./types";

beforeAll(installDialogPolyfill);
beforeEach(() => document.documentElement.classList.add("reduce-motion"));
afterEach(() => {
  cleanup();
  FakeBridge.outsideShell();
  vi.useRealTimers();
  document.documentElement.className = "";
});

// A stand-in for the daily page: the host, the manual tab, the add button and a link opener.
function Page({ timeZone = "Asia/Shanghai" }: { timeZone?: string }) {
  const [message, setMessage] = useState("");
  const [pageError, setPageError] = useState("");
  const host = useManualReminderHost({ feedback: { show: setMessage, clear: () => setMessage("") }, timeZone });
  return (
    <>
      <button type="button" onClick={host.openAdd}>
        ＋ 添加提醒
      </button>
      <button
        type="button"
        onClick={async () => {
          const fresh = (await client.listManualReminders()) as unknown as ManualReminder[];
          setPageError(host.openTarget(fresh, (document.getElementById("target") as HTMLInputElement).value));
        }}
      >
        打开链接
      </button>
      <input id="target" aria-label="目标" defaultValue="" />
      <ManualRemindersTab host={host} />
      <ManualReminderDrawers host={host} now={Date.now()} />
      <p data-testid="toast">{message}</p>
      <p data-testid="page-error">{pageError || host.list.error}</p>
    </>
  );
}

const flush = () =>
  act(async () => {
    for (let i = 0; i < 8; i += 1) await Promise.resolve();
  });

function pendingAt(index: number, patch: Partial<ManualReminder> = {}) {
  return reminder({
    id: `00000000-0000-4000-8000-00000000000${index}`,
    title: `提醒${index}`,
    dueAt: new Date(Date.parse("2026-03-02T02:00:00Z") + index * 60_000).toISOString(),
    ...patch,
  });
}

const drawer = () => document.querySelector<HTMLDialogElement>("dialog.manual-reminder-drawer")!;
const detail = () => document.querySelector<HTMLDialogElement>("dialog.manual-detail-drawer")!;

describe("the panel", () => {
  it("splits pending and ended reminders, pages them by five in due order and shows each card's facts", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(Date.parse("2026-03-01T00:00:00Z"));
    const list = [6, 2, 4, 1, 5, 3].map((i) => pendingAt(i));
    list.push(
      pendingAt(7, {
        status: "completed",
        resolvedAt: "2026-03-02T03:04:00Z",
        timeZone: "America/New_York",
        title: "已办",
      }),
    );
    new FakeBridge({ list_manual_reminders: () => list }).install();
    render(<Page />);
    expect(screen.getByText("正在读取提醒…")).toBeTruthy();
    await flush();

    const filters = within(screen.getByRole("group", { name: "手动提醒状态" }));
    expect(filters.getByRole("button", { name: "待提醒 6" }).getAttribute("aria-pressed")).toBe("true");
    expect(screen.getAllByRole("heading", { level: 3 }).map((h) => h.textContent)).toEqual([
      "提醒1",
      "提醒2",
      "提醒3",
      "提醒4",
      "提醒5",
    ]);
    expect(screen.getByText("1 / 2 页 · 6条")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "下一页" }));
    expect(screen.getAllByRole("heading", { level: 3 }).map((h) => h.textContent)).toEqual(["提醒6"]);
    expect(screen.getByRole("button", { name: "下一页" })).toHaveProperty("disabled", true);

    fireEvent.click(filters.getByRole("button", { name: "已结束 1" }));
    const card = screen.getByRole("article");
    expect(within(card).getByText("已完成")).toBeTruthy();
    expect(within(card).getByText("一次性 · America/New_York")).toBeTruthy();
    expect(card.querySelector("time")!.getAttribute("datetime")).toBe(list[6]!.dueAt);
    expect(card.querySelector(".manual-due time")!.textContent!.slice(-5)).toBe("21:07");
    expect(card.querySelector(".manual-note")!.textContent).toMatch(/^完成于 .*22:04$/);
    expect(within(card).queryByRole("button")).toBeNull();
    expect(screen.getByText("1 / 1 页 · 1条")).toBeTruthy();
  });

  it("shows the empty texts of each filter", async () => {
    new FakeBridge({ list_manual_reminders: () => [] }).install();
    render(<Page />);
    await flush();
    expect(screen.getByText("暂时没有待提醒的事")).toBeTruthy();
    expect(screen.getByText("需要时，点击右上角添加提醒。")).toBeTruthy();
    expect(document.querySelector(".daily-record-pager")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "已结束 0" }));
    expect(screen.getByText("还没有已结束的提醒")).toBeTruthy();
  });

  it("turns a reminder due within a second and only then offers to snooze it", async () => {
    vi.useFakeTimers({ toFake: ["Date", "setTimeout", "clearTimeout"] });
    const due = Date.parse("2026-03-02T02:00:00Z");
    vi.setSystemTime(due - 500);
    const item = pendingAt(0, { dueAt: "2026-03-02T02:00:00Z" });
    const bridge = new FakeBridge({
      list_manual_reminders: () => [item],
      snooze_manual_reminder: () => ({ ...item, revision: 2, dueAt: "2026-03-02T02:10:00Z" }),
    }).install();
    render(<Page />);
    await flush();
    expect(screen.getByText("待提醒", { selector: ".task-tag" })).toBeTruthy();
    const more = screen.getByRole("button", { name: "提醒0更多操作" });
    fireEvent.click(more);
    expect(more.getAttribute("aria-expanded")).toBe("true");
    expect(screen.queryByRole("button", { name: "10分钟后再提醒" })).toBeNull();

    act(() => vi.advanceTimersByTime(1000));
    expect(screen.getByText("到时间了")).toBeTruthy();
    fireEvent.click(screen.getByRole("button", { name: "10分钟后再提醒" }));
    expect(screen.queryByRole("button", { name: "编辑提醒" })).toBeNull();
    await flush();
    expect(bridge.calls.at(-1)).toMatchObject({
      command: "snooze_manual_reminder",
      args: { id: item.id, expectedRevision: 1 },
    });
    expect(screen.getByTestId("toast").textContent).toBe("10分钟后提醒");
    expect(screen.getByText("待提醒", { selector: ".task-tag" })).toBeTruthy();
  });

  it("closes the row menu on Escape and on a press outside, and completes once on a double click", async () => {
    const item = pendingAt(1);
    const bridge = new FakeBridge({
      list_manual_reminders: () => [item],
      complete_manual_reminder: () => ({
        ...item,
        status: "completed",
        revision: 2,
        resolvedAt: "2026-03-02T02:00:00Z",
      }),
    }).install();
    render(<Page />);
    await flush();
    const more = screen.getByRole("button", { name: "提醒1更多操作" });
    fireEvent.click(more);
    fireEvent.keyDown(document.body, { key: "Escape" });
    expect(more.getAttribute("aria-expanded")).toBe("false");
    fireEvent.click(more);
    fireEvent.pointerDown(screen.getByText("我的手动提醒"));
    expect(more.getAttribute("aria-expanded")).toBe("false");

    const done = screen.getByRole("button", { name: "完成" });
    fireEvent.click(done);
    fireEvent.click(done);
    await flush();
    expect(bridge.commandsSent().filter((c) => c === "complete_manual_reminder")).toHaveLength(1);
    expect(screen.getByTestId("toast").textContent).toBe("已完成");
    expect(screen.getByRole("button", { name: "已结束 1" })).toBeTruthy();
  });

  it("asks before cancelling and shows a refusal inside the confirmation", async () => {
    const item = pendingAt(1);
    let refuse = true;
    const bridge = new FakeBridge({
      list_manual_reminders: () => [item],
      cancel_manual_reminder: () => {
        if (refuse) throw "这条提醒已更新，请刷新后再操作。";
        return { ...item, status: "cancelled", revision: 2, resolvedAt: "2026-03-02T01:00:00Z" };
      },
    }).install();
    render(<Page />);
    await flush();
    fireEvent.click(screen.getByRole("button", { name: "提醒1更多操作" }));
    fireEvent.click(screen.getByRole("button", { name: "取消本次" }));
    const dialog = screen.getByRole("dialog", { name: "取消这条提醒？" });
    expect(within(dialog).getByText("“提醒1”将不再提醒，记录仍会保留。")).toBeTruthy();
    fireEvent.click(within(dialog).getByRole("button", { name: "取消提醒" }));
    await flush();
    expect(within(dialog).getByRole("alert").textContent).toBe("这条提醒已更新，请刷新后再操作。");
    expect(screen.getByTestId("page-error").textContent).toBe("这条提醒已更新，请刷新后再操作。");
    refuse = false;
    fireEvent.click(within(dialog).getByRole("button", { name: "取消提醒" }));
    await flush();
    expect(dialog.hasAttribute("open")).toBe(false);
    expect(screen.getByTestId("toast").textContent).toBe("提醒已取消");
    const ids = bridge.calls.filter((c) => c.command === "cancel_manual_reminder").map((c) => c.args.requestId);
    expect(new Set(ids).size).toBe(1);
  });
});

describe("the add and edit drawer", () => {
  const now = Date.parse("2026-03-02T01:00:00Z"); // 09:00 in Shanghai

  it("adds a relative reminder: presets, the live preview, the 60-character title and the checks", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(now);
    const bridge = new FakeBridge({
      list_manual_reminders: () => [],
      create_manual_reminder: (args) => reminder({ id: "n", title: (args.input as { title: string }).title }),
    }).install();
    render(<Page />);
    await flush();
    fireEvent.click(screen.getByRole("button", { name: "＋ 添加提醒" }));
    const form = within(drawer());
    expect(form.getByRole("heading", { name: "添加提醒" })).toBeTruthy();
    const submit = form.getByRole("button", { name: "添加提醒" });
    expect(submit).toHaveProperty("disabled", true);
    expect(form.getByRole("button", { name: "多久后" }).getAttribute("aria-pressed")).toBe("true");
    expect(form.getByRole("button", { name: "30分钟" }).getAttribute("aria-pressed")).toBe("true");
    const preview = drawer().querySelector(".trigger-preview")!;
    expect(preview.querySelector("strong")!.textContent!.slice(-5)).toBe("09:30");
    expect(preview.querySelector("small")!.textContent).toBe("Asia/Shanghai · 保存后开始计时");

    const title = form.getByPlaceholderText("例如：参加项目例会");
    fireEvent.change(title, { target: { value: "   " } });
    expect(submit).toHaveProperty("disabled", true);
    fireEvent.change(title, { target: { value: "字".repeat(70) } });
    expect((title as HTMLInputElement).value).toBe("字".repeat(60));
    expect(form.getByText("60/60")).toBeTruthy();
    fireEvent.change(title, { target: { value: "开会\t讨论" } });
    expect(preview.querySelector("strong")!.textContent).toBe("请填写1—60字的提醒内容，不要包含换行。");
    expect(submit).toHaveProperty("disabled", true);
    fireEvent.change(title, { target: { value: " 喝杯水 " } });

    const minutes = form.getByRole("spinbutton", { name: "自定义时长（分钟）" });
    fireEvent.change(minutes, { target: { value: "10081" } });
    expect(preview.querySelector("strong")!.textContent).toBe("请输入整数分钟，1分钟起，最长7天。");
    expect(submit).toHaveProperty("disabled", true);
    fireEvent.click(form.getByRole("button", { name: "15分钟" }));
    expect(preview.querySelector("strong")!.textContent!.slice(-5)).toBe("09:15");
    fireEvent.click(submit);
    await flush();
    expect(bridge.calls.at(-1)).toMatchObject({
      command: "create_manual_reminder",
      args: { input: { title: "喝杯水", mode: "relative", minutes: 15, timeZone: "Asia/Shanghai" } },
    });
    expect(drawer().hasAttribute("open")).toBe(false);
    expect(screen.getByTestId("toast").textContent).toBe("提醒已添加");
  });

  it("edits in the reminder's own zone, resending an untouched due time and refusing a skipped local time", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(now);
    // Made as "30 minutes from now" in New York; its stored text keeps its seconds and offset.
    const item = pendingAt(1, {
      mode: "relative",
      minutes: 30,
      dueAt: "2026-03-08T06:30:20-04:00",
      timeZone: "America/New_York",
      revision: 3,
    });
    const bridge = new FakeBridge({
      list_manual_reminders: () => [item],
      update_manual_reminder: () => ({ ...item, revision: 4 }),
    }).install();
    render(<Page timeZone="Asia/Shanghai" />);
    await flush();
    fireEvent.click(screen.getByRole("button", { name: "提醒1更多操作" }));
    fireEvent.click(screen.getByRole("button", { name: "编辑提醒" }));
    const form = within(drawer());
    expect(form.getByRole("heading", { name: "编辑提醒" })).toBeTruthy();
    expect(form.getByRole("button", { name: "指定时间" }).getAttribute("aria-pressed")).toBe("true");
    const local = () => drawer().querySelector<HTMLInputElement>('input[type="datetime-local"]')!;
    expect(local().value).toBe("2026-03-08T06:30");
    expect(drawer().querySelector(".trigger-preview small")!.textContent).toBe("America/New_York");

    fireEvent.change(local(), { target: { value: "2026-03-08T02:30" } });
    expect(drawer().querySelector(".trigger-preview strong")!.textContent).toBe(
      "这个时间因夏令时调整不存在，请选择其他时间。",
    );
    fireEvent.click(form.getByRole("button", { name: "多久后" }));
    expect(form.getByRole("spinbutton", { name: "自定义时长（分钟）" })).toHaveProperty("value", "30");
    fireEvent.click(form.getByRole("button", { name: "指定时间" }));
    fireEvent.change(local(), { target: { value: "2026-03-08T06:30" } });
    fireEvent.click(form.getByRole("button", { name: "保存修改" }));
    await flush();
    expect(bridge.calls.at(-1)).toMatchObject({
      command: "update_manual_reminder",
      args: {
        id: item.id,
        expectedRevision: 3,
        input: { title: "提醒1", mode: "absolute", dueAt: "2026-03-08T06:30:20-04:00", timeZone: "America/New_York" },
      },
    });
    expect(screen.getByTestId("toast").textContent).toBe("提醒已更新");
  });

  it("keeps the drawer open with the back end's refusal", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(now);
    new FakeBridge({ list_manual_reminders: () => [] }).install();
    render(<Page />);
    await flush();
    new FakeBridge({ list_manual_reminders: () => [] }).rejectWith("提醒记录已达到支持上限，请先备份。").install();
    fireEvent.click(screen.getByRole("button", { name: "＋ 添加提醒" }));
    fireEvent.change(within(drawer()).getByPlaceholderText("例如：参加项目例会"), { target: { value: "喝水" } });
    fireEvent.click(within(drawer()).getByRole("button", { name: "添加提醒" }));
    await flush();
    expect(drawer().hasAttribute("open")).toBe(true);
    expect(within(drawer()).getByRole("alert").textContent).toBe("提醒记录已达到支持上限，请先备份。");
  });
});

describe("opening a reminder from a link", () => {
  it("opens an ended reminder's detail, a pending one in the drawer, and reports a missing one", async () => {
    const ended = pendingAt(2, { status: "completed", resolvedAt: "2026-03-02T03:00:00Z", revision: 2 });
    const pending = pendingAt(3);
    const bridge = new FakeBridge({ list_manual_reminders: () => [ended, pending] }).install();
    render(<Page />);
    await flush();
    const target = screen.getByLabelText("目标");

    fireEvent.change(target, { target: { value: ended.id } });
    fireEvent.click(screen.getByRole("button", { name: "打开链接" }));
    await flush();
    const facts = within(detail());
    expect(facts.getByRole("heading", { name: "手动提醒详情" })).toBeTruthy();
    expect(facts.getByText("已完成")).toBeTruthy();
    expect(facts.getByText("处理时间")).toBeTruthy();
    expect(facts.getByText("按设定时间提醒，不受排班限制；无成长和装扮奖励。")).toBeTruthy();
    expect(facts.queryByRole("button", { name: "标记完成" })).toBeNull();
    // Mount, the link's own read and the read after opening the detail.
    expect(bridge.commandsSent().filter((c) => c === "list_manual_reminders")).toHaveLength(3);
    fireEvent.click(facts.getByRole("button", { name: "关闭手动提醒详情" }));

    fireEvent.change(target, { target: { value: pending.id } });
    fireEvent.click(screen.getByRole("button", { name: "打开链接" }));
    await flush();
    expect(detail().hasAttribute("open")).toBe(false);
    expect(within(drawer()).getByRole("heading", { name: "编辑提醒" })).toBeTruthy();
    fireEvent.click(within(drawer()).getByRole("button", { name: "关闭编辑提醒" }));

    fireEvent.change(target, { target: { value: "00000000-0000-4000-8000-00000000ffff" } });
    fireEvent.click(screen.getByRole("button", { name: "打开链接" }));
    await flush();
    expect(screen.getByTestId("page-error").textContent).toBe("这条提醒已不存在，请刷新事项列表。");
  });

  it("acts on a pending reminder from its detail and stays open with the new state", async () => {
    vi.useFakeTimers({ toFake: ["Date"] });
    vi.setSystemTime(Date.parse("2026-03-02T03:00:00Z"));
    const item = pendingAt(1);
    function Detail() {
      const host = useManualReminderHost({ feedback: { show: () => {}, clear: () => {} }, timeZone: "Asia/Shanghai" });
      return (
        <>
          <button type="button" onClick={() => host.openDetail(item.id)}>
            详情
          </button>
          <ManualReminderDrawers host={host} now={Date.now()} />
        </>
      );
    }
    const bridge = new FakeBridge({
      list_manual_reminders: () => [item],
      complete_manual_reminder: () => ({
        ...item,
        status: "completed",
        revision: 2,
        resolvedAt: "2026-03-02T03:00:00Z",
      }),
    }).install();
    render(<Detail />);
    await flush();
    fireEvent.click(screen.getByRole("button", { name: "详情" }));
    const view = within(detail());
    expect(view.getByText("待提醒")).toBeTruthy();
    expect(view.getByRole("button", { name: "10分钟后再提醒" })).toBeTruthy();
    fireEvent.click(view.getByRole("button", { name: "标记完成" }));
    await flush();
    expect(bridge.calls.at(-1)).toMatchObject({ command: "complete_manual_reminder", args: { expectedRevision: 1 } });
    expect(detail().hasAttribute("open")).toBe(true);
    expect(view.getByText("已完成")).toBeTruthy();
    expect(view.queryByRole("button", { name: "标记完成" })).toBeNull();
  });
});
