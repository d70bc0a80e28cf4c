// The snapshot as the pages show it between loads: the clock follows the wall clock and the
// end-of-work countdown runs down, by at most the ten seconds between two loads.
import type { Snapshot } from "../client/wire";

const formatters = new Map<string, Intl.DateTimeFormat | null>();

function formatter(zone: string, seconds: boolean): Intl.DateTimeFormat | null {
  const key = `${zone}|${seconds}`;
  if (!formatters.has(key)) {
    try {
      formatters.set(
        key,
        new Intl.DateTimeFormat("zh-CN", {
          timeZone: zone,
          hour: "2-digit",
          minute: "2-digit",
          second: seconds ? "2-digit" : undefined,
          hourCycle: "h23",
        }),
      );
    } catch {
      formatters.set(key, null);
    }
  }
  return formatters.get(key) ?? null;
}

/** The wall-clock time in a zone, "HH:MM" (or "HH:MM:SS"), or null when the zone is unusable. */
export function zonedClock(nowMs: number, zone: string, seconds = false): string | null {
  if (zone === "") return null;
  const format = formatter(zone, seconds);
  if (!format) return null;
  const parts = format.formatToParts(new Date(nowMs));
  const get = (type: string) => parts.find((part) => part.type === type)?.value ?? "00";
  return seconds ? `${get("hour")}:${get("minute")}:${get("second")}` : `${get("hour")}:${get("minute")}`;
}

export function tickingSnapshot(snapshot: Snapshot, nowMs: number, withSeconds = false): Snapshot {
  const taken = Date.parse(snapshot.now);
  const elapsed = Number.isNaN(taken) ? 0 : Math.min(10, Math.max(0, Math.floor((nowMs - taken) / 1000)));
  const clock = zonedClock(nowMs, snapshot.settings.timezone, withSeconds) ?? snapshot.clock;
  const countdownSeconds = snapshot.countdownSeconds === null ? null : Math.max(0, snapshot.countdownSeconds - elapsed);
  return { ...snapshot, clock, countdownSeconds };
}
