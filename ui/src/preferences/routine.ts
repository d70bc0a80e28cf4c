// The rules of the routine editor: the copy of the settings it edits, the patch each scope may
// send, the checks that run before a preview, the weekday buttons and the date-exception editor.
// None of it talks to the back end; the back end validates everything again with its own texts.
import type { DayOverride, Settings } from "../client/wire";

export type { DayOverride };

/** The public settings the pages may change: a `Settings` record less the salary and the privacy mode. */
export type SettingsCopy = Omit<Settings, "salaryMinor" | "salaryBasis" | "privacyMode">;

export type PreferenceScope = "routine" | "application";
export type TimeKey = "workStart" | "breakStart" | "breakEnd" | "workEnd";

export const timeKeys: readonly TimeKey[] = ["workStart", "breakStart", "breakEnd", "workEnd"];

export const scopeKeys = {
  routine: ["workStart", "breakStart", "breakEnd", "workEnd", "weekdays", "timezone", "overrides"],
  application: ["petName", "alwaysOnTop", "reduceMotion"],
} as const satisfies Record<PreferenceScope, readonly (keyof SettingsCopy)[]>;

export type SettingsPatch = Partial<SettingsCopy>;

export const PENDING_EXCEPTION_TEXT = "请先将日期例外加入本次修改，或取消这条例外。";
export const TIME_ORDER_TEXT = "请按上班 → 午休开始 → 午休结束 → 下班排列；无午休可设为相同。";
export const NO_WEEKDAY_TEXT = "至少选择一个通常工作日。";
export const BAD_ZONE_TEXT = "请选择有效的作息时区。";
export const NOTHING_CHANGED_TEXT = "还没有需要保存的修改。";
export const BAD_DATE_TEXT = "请选择有效日期。";

// One key order for every copied exception, so that two copies of the same entry compare equal
// as JSON text whatever order the record arrived in; a time the entry leaves to the usual day is null.
function copyOverride(entry: DayOverride): DayOverride {
  return {
    date: entry.date,
    working: entry.working,
    workStart: entry.workStart ?? null,
    breakStart: entry.breakStart ?? null,
    breakEnd: entry.breakEnd ?? null,
    workEnd: entry.workEnd ?? null,
  };
}

/** The settings copy of a `Settings` record: the eleven public keys, lists copied, nothing else. */
export function settingsCopy(settings: SettingsCopy | Settings): SettingsCopy {
  return {
    petName: settings.petName,
    workStart: settings.workStart,
    breakStart: settings.breakStart,
    breakEnd: settings.breakEnd,
    workEnd: settings.workEnd,
    weekdays: [...settings.weekdays],
    timezone: settings.timezone,
    confirmedMonths: [...settings.confirmedMonths],
    overrides: settings.overrides.map(copyOverride),
    alwaysOnTop: settings.alwaysOnTop,
    reduceMotion: settings.reduceMotion,
  };
}

/** The scope's keys whose value differs from the baseline, compared as JSON text (list order counts). */
export function scopePatch(scope: PreferenceScope, form: SettingsCopy, baseline: SettingsCopy): SettingsPatch {
  const patch: Record<string, unknown> = {};
  for (const key of scopeKeys[scope]) {
    if (JSON.stringify(form[key]) !== JSON.stringify(baseline[key])) patch[key] = form[key];
  }
  return patch as SettingsPatch;
}

const CLOCK = /^(?:[01]\d|2[0-3]):[0-5]\d$/;

/** Whether the four times are valid "HH:MM" texts in the order start < lunch start ≤ lunch end < end. */
export function timesInOrder(times: Pick<SettingsCopy, TimeKey>): boolean {
  if (!timeKeys.every((key) => CLOCK.test(times[key]))) return false;
  return times.workStart < times.breakStart && times.breakStart <= times.breakEnd && times.breakEnd < times.workEnd;
}

/** Whether this page's own date formatting accepts the text as a time zone. */
export function isUsableTimeZone(zone: string): boolean {
  if (zone.trim() === "") return false;
  try {
    new Intl.DateTimeFormat("zh-CN", { timeZone: zone });
    return true;
  } catch {
    return false;
  }
}

export type CheckResult = { ok: true; patch: SettingsPatch } | { ok: false; error: string };

/** The drawer's checks in their order; the first failure wins, else the routine patch. */
export function checkRoutine(
  form: SettingsCopy,
  baseline: SettingsCopy,
  pending: PendingException | null,
): CheckResult {
  if (pending !== null) return { ok: false, error: PENDING_EXCEPTION_TEXT };
  if (!timesInOrder(form)) return { ok: false, error: TIME_ORDER_TEXT };
  if (form.weekdays.length === 0) return { ok: false, error: NO_WEEKDAY_TEXT };
  if (!isUsableTimeZone(form.timezone)) return { ok: false, error: BAD_ZONE_TEXT };
  const patch = scopePatch("routine", form, baseline);
  if (Object.keys(patch).length === 0) return { ok: false, error: NOTHING_CHANGED_TEXT };
  return { ok: true, patch };
}

/** A weekday button: removes its day when present, else adds it and keeps the list ascending. */
export function toggleWeekday(weekdays: readonly number[], day: number): number[] {
  if (weekdays.includes(day)) return weekdays.filter((value) => value !== day);
  return [...weekdays, day].sort((a, b) => a - b);
}

/** The exception being edited, with the editor's own fields. */
export interface PendingException {
  dateText: string;
  working: boolean;
  differentTimes: boolean;
  workStart: string;
  breakStart: string;
  breakEnd: string;
  workEnd: string;
}

/** "＋ 添加日期例外": today, a day off, the form's times. */
export function newException(today: string, form: SettingsCopy): PendingException {
  return {
    dateText: today,
    working: false,
    differentTimes: false,
    workStart: form.workStart,
    breakStart: form.breakStart,
    breakEnd: form.breakEnd,
    workEnd: form.workEnd,
  };
}

/** "修改" on an entry: its own values, each time falling back to the form's. */
export function existingException(entry: DayOverride, form: SettingsCopy): PendingException {
  return {
    dateText: entry.date,
    working: entry.working,
    differentTimes: entry.workStart !== null,
    workStart: entry.workStart ?? form.workStart,
    breakStart: entry.breakStart ?? form.breakStart,
    breakEnd: entry.breakEnd ?? form.breakEnd,
    workEnd: entry.workEnd ?? form.workEnd,
  };
}

const DATE_TEXT = /^\d{4}-\d{2}-\d{2}$/;

/**
 * "加入本次修改": the form's exceptions with the edited one put in place of any entry of the same
 * date, sorted by date. Neither the entry's times nor the calendar are checked here; the back end
 * does. The date is the entry's only identity, so an entry moved to another date leaves the old one.
 */
export function addException(
  pending: PendingException,
  overrides: readonly DayOverride[],
): { ok: true; overrides: DayOverride[] } | { ok: false; error: string } {
  if (!DATE_TEXT.test(pending.dateText)) return { ok: false, error: BAD_DATE_TEXT };
  const ownTimes = pending.working && pending.differentTimes;
  const entry: DayOverride = {
    date: pending.dateText,
    working: pending.working,
    workStart: ownTimes ? pending.workStart : null,
    breakStart: ownTimes ? pending.breakStart : null,
    breakEnd: ownTimes ? pending.breakEnd : null,
    workEnd: ownTimes ? pending.workEnd : null,
  };
  const others = overrides.filter((existing) => existing.date !== entry.date);
  const next = [...others, entry].sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
  return { ok: true, overrides: next };
}

/** "移除": every exception of another date. */
export function removeException(overrides: readonly DayOverride[], date: string): DayOverride[] {
  return overrides.filter((entry) => entry.date !== date);
}
