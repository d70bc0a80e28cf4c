// The user's own reminders as the daily page hosts them, over an in-memory back end, so that the
// panel, the drawers and the confirmation can be looked at in a real browser.
//   ?view=reminders[&filter=ended][&open=add|edit|detail|confirm|menu][&zone=America/New_York]
import { useEffect, useLayoutEffect, useState } from "react";
import { FakeBridge } from "../src/client/testing/fakeBridge";
import { ActionToast, useActionFeedback } from "../src/controls";
import {
  ManualReminderDrawers,
  ManualRemindersTab,
  useManualReminderHost,
  type ManualReminder,
  type ManualReminderInput,
} from "../src/manualreminders";

const MINUTE = 60_000;
const now = Date.now();
let counter = 0;

function make(title: string, dueIn: number, patch: Partial<ManualReminder> = {}): ManualReminder {
  counter += 1;
  const stamp = new Date(now - 3_600_000).toISOString();
  return {
    id: `00000000-0000-4000-8000-${String(counter).padStart(12, "0")}`,
    title,
    mode: "absolute",
    minutes: null,
    dueAt: new Date(now + dueIn).toISOString(),
    timeZone: "Asia/Shanghai",
    status: "pending",
    revision: 1,
    createdAt: stamp,
    updatedAt: stamp,
    resolvedAt: null,
    ...patch,
  };
}

const reminders: ManualReminder[] = [
  make("给客户回电话", -4 * MINUTE),
  make("参加项目例会（第三会议室，记得带上上周的周报和预算表）", 25 * MINUTE, { mode: "relative", minutes: 30 }),
  make("取快递", 95 * MINUTE),
  make("提交报销单", 26 * 60 * MINUTE, { timeZone: "America/New_York" }),
  make("给妈妈打电话", 3 * 24 * 60 * MINUTE),
  make("续费会员", 6 * 24 * 60 * MINUTE),
  make("整理桌面", -50 * MINUTE, {
    status: "completed",
    revision: 2,
    resolvedAt: new Date(now - 45 * MINUTE).toISOString(),
  }),
  make("下午茶", -120 * MINUTE, {
    status: "cancelled",
    revision: 2,
    resolvedAt: new Date(now - 130 * MINUTE).toISOString(),
  }),
];

function write(id: string, change: (item: ManualReminder) => Partial<ManualReminder>): ManualReminder {
  const index = reminders.findIndex((item) => item.id === id);
  const item = reminders[index]!;
  const next = { ...item, ...change(item), revision: item.revision + 1, updatedAt: new Date().toISOString() };
  reminders[index] = next;
  return next;
}

function fromInput(input: ManualReminderInput): Partial<ManualReminder> {
  return input.mode === "relative"
    ? {
        title: input.title,
        mode: "relative",
        minutes: input.minutes,
        dueAt: new Date(Date.now() + input.minutes * MINUTE).toISOString(),
        timeZone: input.timeZone,
      }
    : { title: input.title, mode: "absolute", minutes: null, dueAt: input.dueAt, timeZone: input.timeZone };
}

// Installed only when this view is shown, so that the other views keep running outside the shell.
let installed = false;
function installBackEnd() {
  if (installed) return;
  installed = true;
  new FakeBridge({
    list_manual_reminders: () => reminders.map((item) => ({ ...item })),
    create_manual_reminder: (args) => {
      const item = { ...make("", 0), ...fromInput(args.input as ManualReminderInput) };
      reminders.push(item);
      return item;
    },
    update_manual_reminder: (args) => write(String(args.id), () => fromInput(args.input as ManualReminderInput)),
    complete_manual_reminder: (args) =>
      write(String(args.id), () => ({ status: "completed", resolvedAt: new Date().toISOString() })),
    cancel_manual_reminder: (args) =>
      write(String(args.id), () => ({ status: "cancelled", resolvedAt: new Date().toISOString() })),
    snooze_manual_reminder: (args) =>
      write(String(args.id), () => ({ dueAt: new Date(Date.now() + 10 * MINUTE).toISOString() })),
  }).install();
}

export function RemindersGallery({ params }: { params: URLSearchParams }) {
  installBackEnd();
  const [pageError, setPageError] = useState("");
  const host = useManualReminderHost({
    feedback: {
      show: (message) => toast.show(message),
      clear: () => {
        setPageError("");
        toast.clear();
      },
    },
    timeZone: params.get("zone") ?? "Asia/Shanghai",
  });
  const shownError = pageError || host.list.error;
  const toast = useActionFeedback(shownError);
  const [clock, setClock] = useState(() => Date.now());

  useLayoutEffect(() => {
    document.documentElement.dataset.window = "main";
  }, []);
  useEffect(() => {
    const timer = window.setInterval(() => setClock(Date.now()), 1000);
    return () => window.clearInterval(timer);
  }, []);

  // Opens what the query asks for once the list has arrived.
  const open = params.get("open");
  const loaded = !host.list.loading;
  useEffect(() => {
    if (!loaded) return;
    if (params.get("filter") === "ended")
      document.querySelector<HTMLButtonElement>(".manual-filters button:last-child")?.click();
    if (open === "add") host.openAdd();
    if (open === "edit") host.openEdit(reminders[1]!);
    if (open === "detail") setPageError(host.openTarget(reminders, reminders[6]!.id));
    if (open === "detail-pending") host.openDetail(reminders[0]!.id);
    if (open === "menu" || open === "confirm") {
      document.querySelector<HTMLButtonElement>(".task-more-button")?.click();
      if (open === "confirm")
        setTimeout(() => document.querySelector<HTMLButtonElement>(".task-more-menu button:last-child")?.click(), 50);
    }
  }, [loaded]); // eslint-disable-line react-hooks/exhaustive-deps

  return (
    <div className="gallery-main-page">
      <section className="page-content" aria-label="日常陪伴">
        <div className="gallery-reminders-toolbar">
          <span>手动提醒 {host.pendingCount}</span>
          <button type="button" className="button primary" onClick={host.openAdd}>
            ＋ 添加提醒
          </button>
        </div>
        <ManualRemindersTab host={host} />
        {shownError !== "" && (
          <p className="notice error" role="alert">
            {shownError}
          </p>
        )}
      </section>
      <ManualReminderDrawers host={host} now={clock} />
      <ActionToast feedback={toast.feedback} onDismiss={toast.clear} />
    </div>
  );
}
