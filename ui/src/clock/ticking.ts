// The snapshot's clock and countdown as the pages show them between loads: the clock follows the
// wall clock and the end-of-work countdown runs down, by at most the ten seconds between two loads.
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

/** The end-of-work countdown at `nowMs`: the snapshot's, less the whole seconds since it was taken
 * (at most ten, never below zero); null when the snapshot has none. */
export function tickingCountdown(snapshot: Pick<Snapshot, "now" | "countdownSeconds">, nowMs: number): number | null {
  if (snapshot.countdownSeconds === null) return null;
  const taken = Date.parse(snapshot.now);
  const elapsed = Number.isNaN(taken) ? 0 : Math.min(10, Math.max(0, Math.floor((nowMs - taken) / 1000)));
  return Math.max(0, snapshot.countdownSeconds - elapsed);
}

/** The clock at `nowMs` in the settings' zone, or the snapshot's own `clock` when the zone is
 * unusable. */
export function tickingClock(clock: string, zone: string, nowMs: number, withSeconds = false): string {
  return zonedClock(nowMs, zone, withSeconds) ?? clock;
}
