// The two time-zone texts the daily care page needs: the local date of an instant, to tell which
// records belong to today, and the zh-CN date and time shown in the record drawer.

function parts(ms: number, zone: string): Record<string, string> | null {
  if (!Number.isFinite(ms)) return null;
  try {
    const list = new Intl.DateTimeFormat("en-GB", {
      timeZone: zone,
      year: "numeric",
      month: "2-digit",
      day: "2-digit",
      hour: "2-digit",
      minute: "2-digit",
      hourCycle: "h23",
    }).formatToParts(new Date(ms));
    return Object.fromEntries(list.map((part) => [part.type, part.value]));
  } catch {
    return null;
  }
}

/** "YYYY-MM-DD" of the instant in the zone, or "" when either is unusable. */
export function zonedDate(ms: number, zone: string): string {
  const p = parts(ms, zone);
  return p ? `${p.year}-${p.month}-${p.day}` : "";
}

/** The zh-CN date and time to the minute in the zone, ending in "HH:MM"; the input when unusable. */
export function formatZonedDateTime(value: string | number, zone: string): string {
  const ms = typeof value === "number" ? value : Date.parse(value);
  if (!Number.isFinite(ms)) return String(value);
  try {
    return new Intl.DateTimeFormat("zh-CN", {
      timeZone: zone,
      year: "numeric",
      month: "2-digit",
      day: "2-digit",
      hour: "2-digit",
      minute: "2-digit",
      hourCycle: "h23",
    }).format(new Date(ms));
  } catch {
    return String(value);
  }
}
