// The hover panel's recent items: care tasks and the user's own reminders that are due now or
// within the next hour, judged at one instant so that items enter and leave on time.
import type { DailyTask, DailyTasks, ManualReminder } from "../client/wire";
import { isOpenTask as isOpen, taskPhase } from "../care/taskPhase";

export const HOUR_MS = 3_600_000;
export const MAX_RECENT_ITEMS = 4;

interface RecentItemBase {
  key: string;
  due: number;
  current: boolean;
}

/** A care task or one of the user's reminders, due now (current) or within the hour. */
export type RecentItem = RecentItemBase &
  ({ kind: "health"; task: DailyTask } | { kind: "manual"; task: ManualReminder });

export interface RecentSelection {
  pendingCount: number;
  pending: RecentItem[];
}

export interface RecentActions {
  complete: boolean;
  snooze: boolean;
  cancel: boolean;
  edit: boolean;
}

export type RecentAction = "complete" | "snooze" | "cancel";

function instant(value: string): number {
  return Date.parse(value);
}

export function isCareRuleActive(task: DailyTask, list: DailyTasks | null): boolean {
  if (!list) return false;
  const schedule = list.schedule;
  if (!schedule.enabled || !list.workingDay || !task.enabled) return false;
  return schedule.templates.some((template) => template.enabled && template.id === task.templateId);
}

const byKey = (a: RecentItem, b: RecentItem) => a.key.localeCompare(b.key);

function latestReminders(reminders: readonly ManualReminder[]): ManualReminder[] {
  const kept = new Map<string, ManualReminder>();
  for (const reminder of reminders) {
    const held = kept.get(reminder.id);
    if (!held || reminder.revision > held.revision) kept.set(reminder.id, reminder);
  }
  return [...kept.values()];
}

export function selectRecentItems(
  list: DailyTasks | null,
  reminders: readonly ManualReminder[],
  t: number,
): RecentSelection {
  if (!Number.isFinite(t)) return { pendingCount: 0, pending: [] };
  const perTemplate = new Map<string, RecentItem[]>();
  const tasks = list?.tasks ?? [];
  for (const task of tasks) {
    if (!isCareRuleActive(task, list) || !isOpen(task)) continue;
    const a = instant(task.availableAt);
    const e = instant(task.expiresAt);
    const d = instant(task.dueAt);
    if (!Number.isFinite(a) || !Number.isFinite(e) || !Number.isFinite(d) || e <= a || t >= e || a > t + HOUR_MS)
      continue;
    const item: RecentItem = { kind: "health", key: `health:${task.id}`, task, due: a, current: a <= t };
    const group = perTemplate.get(task.templateId) ?? [];
    group.push(item);
    perTemplate.set(task.templateId, group);
  }
  const items: RecentItem[] = [];
  for (const group of perTemplate.values()) {
    group.sort((x, y) => {
      if (x.current !== y.current) return x.current ? -1 : 1;
      if (x.due !== y.due) return x.current ? y.due - x.due : x.due - y.due;
      const dueOrder = instant(y.task.dueAt) - instant(x.task.dueAt);
      return dueOrder !== 0 ? dueOrder : byKey(x, y);
    });
    if (group[0]) items.push(group[0]);
  }
  for (const reminder of latestReminders(reminders)) {
    const due = instant(reminder.dueAt);
    if (reminder.status !== "pending" || !Number.isFinite(due) || due > t + HOUR_MS) continue;
    items.push({ kind: "manual", key: `manual:${reminder.id}`, task: reminder, due, current: due <= t });
  }
  items.sort((x, y) => {
    if (x.current !== y.current) return x.current ? -1 : 1;
    return x.due !== y.due ? x.due - y.due : byKey(x, y);
  });
  return { pendingCount: items.length, pending: items.slice(0, MAX_RECENT_ITEMS) };
}

export function recentItemActions(item: RecentItem, list: DailyTasks | null, t: number): RecentActions {
  if (item.kind === "manual") {
    const ok = item.task.status === "pending" && Number.isFinite(instant(item.task.dueAt));
    return { complete: ok, snooze: ok && item.due <= t, cancel: ok, edit: ok };
  }
  const task = item.task;
  const phase = taskPhase(task, t);
  const expires = instant(task.expiresAt);
  const ok =
    isCareRuleActive(task, list) &&
    isOpen(task) &&
    Number.isFinite(expires) &&
    expires > t &&
    expires > instant(task.availableAt);
  return { complete: ok && phase.canComplete, snooze: ok && phase.canSnooze, cancel: ok, edit: ok };
}

/** The key under which one action on one state of an item keeps its request id. */
export function recentItemActionKey(item: RecentItem, action: RecentAction): string {
  return item.kind === "manual"
    ? JSON.stringify([item.kind, item.task.id, action, item.task.revision])
    : JSON.stringify([item.kind, item.task.id, action, item.task.availableAt, item.task.snoozeCount]);
}

/** True when some item enters the hour, becomes due or expires between the two instants. */
export function crossesItemBoundary(
  list: DailyTasks | null,
  reminders: readonly ManualReminder[],
  previous: number,
  current: number,
): boolean {
  if (!Number.isFinite(previous) || !Number.isFinite(current)) return false;
  if (current < previous) return true;
  const crosses = (at: number) => Number.isFinite(at) && at > previous && at <= current;
  for (const task of list?.tasks ?? []) {
    if (!isOpen(task)) continue;
    const a = instant(task.availableAt);
    if (crosses(a) || crosses(instant(task.expiresAt)) || crosses(a - HOUR_MS)) return true;
  }
  for (const reminder of reminders) {
    if (reminder.status !== "pending") continue;
    const due = instant(reminder.dueAt);
    if (crosses(due) || crosses(due - HOUR_MS)) return true;
  }
  return false;
}

/** The server's clock now: its time at the anchor plus the monotonic time since, never less. */
export function serverClockNow(anchorServer: number, anchorReceived: number, monotonicNow: number): number {
  return anchorServer + Math.max(0, monotonicNow - anchorReceived);
}
