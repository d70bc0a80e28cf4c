// The rules of the daily care page that do not depend on React: which occurrence a card shows,
// what a task offers, its status words and the texts of a card, and today's records with their
// filters and pages. Every function takes the instant it judges at, so the page can move its
// labels on between loads.
import type { DailyTask, DailyTasks, DailyTaskStatistics, TaskSchedule, TaskTemplate } from "../client/wire";
import { formatMoney } from "../format";
import { formatTaskClock, taskPhase, taskTitles } from "../care/taskPhase";
import { localMinuteText, type ManualReminder } from "../manualreminders";

export type Task = DailyTask;
export type TaskAction = "complete" | "snooze" | "skip";
export type { TaskSchedule, TaskTemplate };
export type TaskStatistics = DailyTaskStatistics;

export { taskTitles };

export const taskCopy: Readonly<Record<string, string>> = {
  water: "放下手里的忙碌，润润嗓子。",
  lunch: "提前想想今天想吃些什么。",
  stretch: "站起来，让肩颈放松一会儿。",
};

export const RULE_FORM_TEXT = "午餐请填写有效时间；喝水与活动间隔需为15至240分钟的整数。";

export const titleOf = (templateId: string): string => taskTitles[templateId] ?? templateId;

/** The instant of an RFC 3339 text in ms; NaN for an empty or unreadable text. */
export function instant(value: string | null | undefined): number {
  return typeof value === "string" ? Date.parse(value) : Number.NaN;
}

/** The daily tasks with `now` moved to the later of their own and the page clock. */
export function withClock(data: DailyTasks, clock: number): DailyTasks {
  const own = instant(data.now);
  if (Number.isFinite(own) && own >= clock) return data;
  return { ...data, now: new Date(clock).toISOString() };
}

/** The occurrence a template's card shows among that template's occurrences of today. */
export function pickTemplateTask(occurrences: readonly Task[], now: number): Task | null {
  const sorted = [...occurrences].sort((a, b) => instant(a.dueAt) - instant(b.dueAt));
  const open = sorted.filter((task) => task.status !== "completed" && task.status !== "skipped");
  const current = open.find(
    (task) => task.canComplete === true && instant(task.availableAt) <= now && now < instant(task.expiresAt),
  );
  if (current) return current;
  const next = open.find((task) => instant(task.availableAt) > now);
  if (next) return next;
  return open.at(-1) ?? sorted.at(-1) ?? null;
}

/** What the main window offers for a task: skipping also before its completion window opens. */
export function taskActionAvailability(task: Task, data: DailyTasks) {
  const now = instant(data.now);
  const schedule = data.schedule;
  const actionable =
    schedule?.enabled === true &&
    data.workingDay === true &&
    task.enabled === true &&
    schedule.templates.some((template) => template.enabled === true && template.id === task.templateId) &&
    task.status !== "completed" &&
    task.status !== "skipped" &&
    task.status !== "expired" &&
    now < instant(task.expiresAt);
  const phase = taskPhase(task, now);
  return {
    complete: actionable && phase.canComplete,
    skip: actionable,
    snooze: actionable && phase.canSnooze,
  };
}

export function taskStatusText(task: Task, now: number): string {
  if (task.status === "completed") return "已完成";
  if (task.status === "skipped") return "已取消";
  if (task.status === "expired" || now >= instant(task.expiresAt)) return "已过期";
  if (task.snoozeCount > 0 && now < instant(task.availableAt)) return "已推迟一次";
  if (task.canComplete === true) return "可以完成啦";
  return "还没到点";
}

export function cadenceText(template: TaskTemplate): string {
  return template.id === "lunch" ? `每天 ${template.time}` : `每 ${template.intervalMinutes ?? ""} 工作分钟`;
}

/** A task whose reward can no longer be earned: expired, or its window ran out before completion. */
export function isPastReward(task: Task, now: number): boolean {
  return task.status === "expired" || (task.status !== "completed" && now >= instant(task.expiresAt));
}

export function rewardsText(task: Task | null, now: number): string {
  if (!task) return "今天暂无可领取的事项";
  if (isPastReward(task, now)) return "已过期，不再发放本次奖励";
  const completed = task.status === "completed";
  const growth = completed ? task.awardedGrowth : task.rewardGrowth;
  const coins = completed ? task.awardedMinor : task.rewardMinor;
  return `${completed ? "本次获得 " : ""}+${growth}成长 · ✦ ${formatMoney(coins)} 装扮币`;
}

export function captionText(task: Task | null, templateId: string, zone: string): string {
  if (!task) return templateId === "lunch" ? "固定时间提醒，10分钟内有效。" : "工作分钟内循环，午休暂停。";
  const snoozed = task.snoozeCount > 0;
  const from = formatTaskClock(instant(task.availableAt), zone);
  const to = formatTaskClock(instant(task.expiresAt), zone);
  return `${snoozed ? "推迟后 " : ""}${from}—${to} 内完成有效。${snoozed ? "本次不能再次推迟。" : "可推迟一次。"}`;
}

export function primaryLabel(task: Task, data: DailyTasks, busyKey: string | null, offered: boolean): string {
  const now = instant(data.now);
  if (busyKey === `complete:${task.id}`) return "正在记录…";
  if (task.status === "completed") return "完成已记住 ✓";
  if (task.status === "skipped") return "本次已取消";
  if (task.status === "expired" || now >= instant(task.expiresAt)) return "已过期 · 不可补完成";
  if (now < instant(task.availableAt)) return "还没到提醒时间";
  if (offered && task.rewardAvailable === false) return "完成留记录";
  return "我完成啦";
}

/** The rule form's one check: a lunch time "HH:MM" and whole intervals from 15 to 240 minutes. */
export function validRuleSchedule(schedule: TaskSchedule): boolean {
  return schedule.templates.every((template) =>
    template.id === "lunch"
      ? typeof template.time === "string" && /^([01]\d|2[0-3]):[0-5]\d$/.test(template.time)
      : typeof template.intervalMinutes === "number" &&
        Number.isInteger(template.intervalMinutes) &&
        template.intervalMinutes >= 15 &&
        template.intervalMinutes <= 240,
  );
}

// ------------------------------------------------------------------------------ today's records

export type RecordStatus = "completed" | "pending" | "cancelled" | "expired";
export type RecordStatusFilter = "all" | RecordStatus;
export type RecordSourceFilter = "all" | "health" | "manual";

export interface TodayRecord {
  id: string;
  source: "health" | "manual";
  title: string;
  dueAt: string;
  status: RecordStatus;
  /** The occurrence or reminder id the record stands for. */
  targetId: string;
}

export const RECORDS_PER_PAGE = 5;

function careStatus(status: Task["status"]): RecordStatus {
  if (status === "completed") return "completed";
  if (status === "skipped") return "cancelled";
  if (status === "expired") return "expired";
  return "pending";
}

function manualStatus(status: string): RecordStatus {
  return status === "completed" || status === "cancelled" ? status : "pending";
}

/** What today's records read of a reminder. */
export type ManualRecordSource = Pick<ManualReminder, "id" | "title" | "dueAt" | "resolvedAt"> & { status: string };

/** The local date ("YYYY-MM-DD") of an instant in the zone; empty for an unknown zone or instant. */
function localDate(ms: number, zone: string): string {
  try {
    return localMinuteText(ms, zone).slice(0, 10);
  } catch {
    return "";
  }
}

/** Today's care occurrences and manual reminders that pass both filters, latest first. */
export function todayRecords(
  occurrences: readonly Task[],
  reminders: readonly ManualRecordSource[],
  date: string,
  zone: string,
  statusFilter: RecordStatusFilter,
  sourceFilter: RecordSourceFilter,
): TodayRecord[] {
  const onDate = (value: string) => localDate(instant(value), zone) === date;
  const care: TodayRecord[] = occurrences
    .filter((task) => onDate(task.dueAt))
    .map((task) => ({
      id: `health:${task.id}`,
      source: "health",
      title: taskTitles[task.templateId] ?? task.title,
      dueAt: task.dueAt,
      status: careStatus(task.status),
      targetId: task.id,
    }));
  const manual: TodayRecord[] = reminders
    .filter(
      (reminder) => onDate(reminder.dueAt) || (typeof reminder.resolvedAt === "string" && onDate(reminder.resolvedAt)),
    )
    .map((reminder) => ({
      id: `manual:${reminder.id}`,
      source: "manual",
      title: reminder.title,
      dueAt: reminder.dueAt,
      status: manualStatus(reminder.status),
      targetId: reminder.id,
    }));
  return [...care, ...manual]
    .filter((record) => statusFilter === "all" || record.status === statusFilter)
    .filter((record) => sourceFilter === "all" || record.source === sourceFilter)
    .sort((a, b) => {
      const order = instant(b.dueAt) - instant(a.dueAt);
      return order !== 0 && !Number.isNaN(order) ? order : a.id.localeCompare(b.id);
    });
}

export const recordStatusWords: Readonly<Record<RecordStatus, string>> = {
  completed: "已完成",
  cancelled: "已取消",
  expired: "已过期",
  pending: "待处理",
};
