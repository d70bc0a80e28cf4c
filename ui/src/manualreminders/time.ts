// Local date and time pieces for the user's own reminders: every reminder is shown and edited in
// its own IANA zone, and a chosen local date and time must name exactly one instant there.
import type { ManualReminder, ManualReminderInput, ManualReminderMode } from "./types";

export interface ZonedParts {
  year: string;
  month: string;
  day: string;
  hour: string;
  minute: string;
  second: string;
}

const MINUTE_MS = 60_000;
const HOUR_MS = 3_600_000;

// Building a formatter is far dearer than using one, and resolving one local time reads the zone
// thirteen times; the zones in use are few (the settings zone and the reminders' own).
const partFormatters = new Map<string, Intl.DateTimeFormat>();
const displayFormatters = new Map<string, Intl.DateTimeFormat>();

function partFormatter(zone: string): Intl.DateTimeFormat {
  let formatter = partFormatters.get(zone);
  if (!formatter) {
    // en-CA writes plain digits; the h23 cycle keeps midnight at "00" where some engines print "24".
    formatter = new Intl.DateTimeFormat("en-CA", {
      timeZone: zone,
      year: "numeric",
      month: "2-digit",
      day: "2-digit",
      hour: "2-digit",
      minute: "2-digit",
      second: "2-digit",
      hourCycle: "h23",
    });
    partFormatters.set(zone, formatter);
  }
  return formatter;
}

/** The wall-clock fields of an instant (ms) in a zone, as text; an unknown zone throws the platform's error. */
export function zonedParts(instant: number, zone: string): ZonedParts {
  const parts: ZonedParts = { year: "", month: "", day: "", hour: "", minute: "", second: "" };
  for (const part of partFormatter(zone).formatToParts(new Date(instant))) {
    if (part.type in parts) parts[part.type as keyof ZonedParts] = part.value;
  }
  return parts;
}

function partsAsUtc(parts: ZonedParts): number {
  return Date.UTC(
    Number(parts.year),
    Number(parts.month) - 1,
    Number(parts.day),
    Number(parts.hour),
    Number(parts.minute),
    Number(parts.second),
  );
}

function toMs(instant: number | string): number {
  return typeof instant === "number" ? instant : Date.parse(instant);
}

/**
 * The local date and time to the minute ("2026-03-08T09:30") of an instant in a zone. An instant
 * that cannot be read gives the empty text, which the form then reports as incomplete.
 */
export function localMinuteText(instant: number | string, zone: string): string {
  const ms = toMs(instant);
  if (!Number.isFinite(ms)) return "";
  const p = zonedParts(ms, zone);
  return `${p.year}-${p.month}-${p.day}T${p.hour}:${p.minute}`;
}

/** The zh-CN display text of an instant in a zone; the input unchanged when it cannot be formatted. */
export function formatZonedDateTime(instant: number | string, zone: string, withSeconds = false): string {
  try {
    const ms = toMs(instant);
    if (!Number.isFinite(ms)) return String(instant);
    const key = `${zone}\n${withSeconds ? "s" : "m"}`;
    let formatter = displayFormatters.get(key);
    if (!formatter) {
      formatter = new Intl.DateTimeFormat("zh-CN", {
        timeZone: zone,
        year: "numeric",
        month: "2-digit",
        day: "2-digit",
        hour: "2-digit",
        minute: "2-digit",
        ...(withSeconds ? { second: "2-digit" as const } : {}),
        hourCycle: "h23",
      });
      displayFormatters.set(key, formatter);
    }
    return formatter.format(new Date(ms));
  } catch {
    return String(instant);
  }
}

const two = (n: number) => String(n).padStart(2, "0");

/** RFC 3339 text of the instant's local fields in the zone with the zone's numeric offset there. */
export function instantWithOffset(instant: number, zone: string): string {
  const p = zonedParts(instant, zone);
  const wholeSeconds = Math.floor(instant / 1000) * 1000;
  const offset = Math.round((partsAsUtc(p) - wholeSeconds) / MINUTE_MS);
  const sign = offset < 0 ? "-" : "+";
  const size = Math.abs(offset);
  return `${p.year}-${p.month}-${p.day}T${p.hour}:${p.minute}:${p.second}${sign}${two(Math.floor(size / 60))}:${two(size % 60)}`;
}

export const INCOMPLETE_TEXT = "请选择完整的日期和时间。";
export const INVALID_TEXT = "请选择有效的日期和时间。";
export const SKIPPED_TEXT = "这个时间因夏令时调整不存在，请选择其他时间。";
export const REPEATED_TEXT = "这个时间因夏令时调整出现两次，请选择其他时间或使用“多久后”。";
export const TITLE_TEXT = "请填写1—60字的提醒内容，不要包含换行。";
export const MINUTES_TEXT = "请输入整数分钟，1分钟起，最长7天。";
export const PAST_TEXT = "提醒时间必须晚于当前时间。";

const LOCAL_TEXT = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})$/;

/**
 * The one instant a local date and time ("YYYY-MM-DDTHH:MM") names in a zone, as RFC 3339 text
 * with the zone's offset. Throws an Error with the user's message when the text is incomplete or
 * no calendar time, and when a daylight-saving change skips or repeats that local time.
 */
export function resolveLocalDateTime(local: string, zone: string): string {
  const match = LOCAL_TEXT.exec(local);
  if (!match) throw new Error(INCOMPLETE_TEXT);
  const [year, month, day, hour, minute] = match.slice(1).map(Number) as [number, number, number, number, number];
  const asUtc = Date.UTC(year, month - 1, day, hour, minute);
  // Date.UTC rolls a 30 February or an hour 24 over into the next field; the round trip shows it.
  if (year < 1970 || new Date(asUtc).toISOString().slice(0, 16) !== local) throw new Error(INVALID_TEXT);

  // The zone's offsets a day and a half either side cover any change near this local time.
  const offsets = new Set<number>();
  for (let k = -36; k <= 36; k += 6) {
    const t = asUtc + k * HOUR_MS;
    offsets.add(partsAsUtc(zonedParts(t, zone)) - t);
  }
  const candidates = [...offsets].map((offset) => asUtc - offset).filter((t) => localMinuteText(t, zone) === local);
  if (candidates.length === 0) throw new Error(SKIPPED_TEXT);
  if (candidates.length > 1) throw new Error(REPEATED_TEXT);
  return instantWithOffset(candidates[0]!, zone);
}

export interface ManualReminderForm {
  title: string;
  mode: ManualReminderMode;
  minutes: string;
  local: string;
  timeZone: string;
}

export interface BuiltManualReminder {
  input: ManualReminderInput;
  /** The due instant as RFC 3339 text (for a relative time, as the page expects it now). */
  preview: string;
}

// Line breaks, tabs and the other C0 controls and DEL; the back end refuses the C1 range as well.
// eslint-disable-next-line no-control-regex
const CONTROL = /[\u0000-\u001f\u007f]/;
const DIGITS = /^[0-9]+$/;

/**
 * Checks the form in a fixed order and builds what create and update send. Throws an Error with
 * the first failing check's message (an unknown zone throws the platform's own error).
 */
export function buildManualReminderInput(
  form: ManualReminderForm,
  now: number,
  dueToKeep?: string | null,
): BuiltManualReminder {
  const title = form.title.trim();
  const length = Array.from(title).length;
  if (length === 0 || length > 60 || CONTROL.test(title)) throw new Error(TITLE_TEXT);

  const timeZone = form.timeZone;
  zonedParts(now, timeZone);

  if (form.mode === "relative") {
    const minutes = DIGITS.test(form.minutes) ? Number(form.minutes) : Number.NaN;
    if (!Number.isInteger(minutes) || minutes < 1 || minutes > 10080) throw new Error(MINUTES_TEXT);
    return {
      input: { title, mode: "relative", minutes, timeZone },
      preview: instantWithOffset(now + minutes * MINUTE_MS, timeZone),
    };
  }

  const dueAt = dueToKeep ?? resolveLocalDateTime(form.local, timeZone);
  const due = Date.parse(dueAt);
  if (!Number.isFinite(due) || due <= now) throw new Error(PAST_TEXT);
  return { input: { title, mode: "absolute", dueAt, timeZone }, preview: dueAt };
}

/** The list with the reminder put in, unless the list already holds a newer revision of it. */
export function mergeManualReminder(list: readonly ManualReminder[], reminder: ManualReminder): ManualReminder[] {
  if (list.some((item) => item.id === reminder.id && item.revision > reminder.revision))
    return list as ManualReminder[];
  return [...list.filter((item) => item.id !== reminder.id), reminder];
}

export interface ManualReminderActionSet {
  complete: boolean;
  cancel: boolean;
  edit: boolean;
  snooze: boolean;
}

/** What a reminder offers at an instant: snoozing only once it is due. */
export function manualReminderActions(reminder: ManualReminder, now: number): ManualReminderActionSet {
  const pending = reminder.status === "pending";
  return { complete: pending, cancel: pending, edit: pending, snooze: pending && Date.parse(reminder.dueAt) <= now };
}

/** Reminders by due instant, earliest first; equal instants by id. */
export function sortByDue(list: readonly ManualReminder[]): ManualReminder[] {
  return [...list].sort((a, b) => {
    const difference = Date.parse(a.dueAt) - Date.parse(b.dueAt);
    return difference !== 0 && Number.isFinite(difference) ? difference : a.id.localeCompare(b.id);
  });
}
