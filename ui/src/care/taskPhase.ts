// What a care task allows at an instant, and its clock texts: shared by the daily page, the hover
// panel and the reminder window, which judge the same task the same way.
import type { DailyTask } from "../client/wire";

/** The fixed titles of the three care templates. */
export const taskTitles: Readonly<Record<string, string>> = {
  water: "喝一杯水",
  lunch: "安排午餐",
  stretch: "起身活动",
};

/** Still waiting to be done: neither completed, skipped nor expired. */
export const isOpenTask = (task: DailyTask) => task.status === "pending" || task.status === "snoozed";

/** The phase of a care task at `now` and what it allows then. */
export function taskPhase(task: DailyTask, now: number = Date.now()) {
  const availableAt = Date.parse(task.availableAt);
  const expiresAt = Date.parse(task.expiresAt);
  const valid =
    Number.isFinite(now) && Number.isFinite(availableAt) && Number.isFinite(expiresAt) && expiresAt > availableAt;
  let phase: "available" | "waiting" | "expired" | "unavailable";
  if (!valid) phase = "unavailable";
  else if (now >= expiresAt) phase = "expired";
  else if (now < availableAt) phase = "waiting";
  else if (!isOpenTask(task) || !task.enabled) phase = "unavailable";
  else phase = "available";
  const remainingSeconds = valid ? Math.max(0, Math.ceil((expiresAt - now) / 1000)) : 0;
  return {
    phase,
    availableAt,
    expiresAt,
    remainingSeconds,
    canComplete: phase === "available" && task.canComplete === true,
    canSnooze: phase === "available" && task.canSnooze === true && task.snoozeCount === 0,
    canSkip: phase === "available",
  };
}

/** "HH:MM" of an instant in a time zone, "--:--" when either is unusable. */
export function formatTaskClock(ms: number, zone: string): string {
  if (!Number.isFinite(ms)) return "--:--";
  try {
    const parts = new Intl.DateTimeFormat("en-GB", {
      timeZone: zone,
      hour: "2-digit",
      minute: "2-digit",
      hourCycle: "h23",
    }).formatToParts(new Date(ms));
    const hour = parts.find((part) => part.type === "hour")?.value ?? "--";
    const minute = parts.find((part) => part.type === "minute")?.value ?? "--";
    return `${hour}:${minute}`;
  } catch {
    return "--:--";
  }
}
