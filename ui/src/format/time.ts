// Durations, countdowns, percentages, date-times and clock times as every page shows them.

export function formatDuration(seconds: number): string {
  const t = Number.isFinite(seconds) ? Math.max(0, Math.floor(seconds)) : 0;
  const h = Math.floor(t / 3600);
  const m = Math.floor((t % 3600) / 60);
  if (h > 0) return m > 0 ? `${h}小时${m}分` : `${h}小时`;
  return `${m}分钟`;
}

const two = (n: number) => String(n).padStart(2, "0");

export function formatCountdown(snapshot: { state: string; countdownSeconds: number | null }): string {
  if (snapshot.state === "rest") return "今天好好休息";
  if (snapshot.state === "off") return "今天已经收工啦";
  if (snapshot.countdownSeconds === null || snapshot.countdownSeconds === undefined) return "等待设置工作时间";
  const t = Math.max(0, Math.floor(snapshot.countdownSeconds));
  return `${two(Math.floor(t / 3600))}:${two(Math.floor((t % 3600) / 60))}:${two(t % 60)}`;
}

export function formatPercent(x: number): string {
  const clamped = Number.isNaN(x) ? 0 : Math.min(100, Math.max(0, x));
  const rounded = Math.round(clamped * 10) / 10;
  return `${rounded.toFixed(1).replace(/\.0$/, "")}%`;
}

// RFC 3339: a full date, "T" (or "t" or a space), a time with optional fraction, and "Z" or an offset.
const RFC3339 = /^(\d{4})-(\d{2})-(\d{2})[Tt ](\d{2}):(\d{2}):(\d{2})(\.\d+)?([Zz]|[+-]\d{2}:\d{2})$/;

/** An instant in the computer's own time zone, "2026/3/1 09:30:05"; unreadable text comes back as it was. */
export function formatDateTime(text: string): string {
  const match = RFC3339.exec(text);
  if (!match) return text;
  const [, y, mo, d, h, mi, s, fraction = "", zone = "Z"] = match;
  const date = new Date(`${y}-${mo}-${d}T${h}:${mi}:${s}${fraction.slice(0, 4)}${zone.toUpperCase()}`);
  if (Number.isNaN(date.getTime())) return text;
  return `${date.getFullYear()}/${date.getMonth() + 1}/${date.getDate()} ${two(date.getHours())}:${two(
    date.getMinutes(),
  )}:${two(date.getSeconds())}`;
}

const CLOCK = /^([01]\d|2[0-3]):([0-5]\d)$/;

/** Minutes since midnight of an "HH:MM" text, or null. */
export function parseClockTime(text: string): number | null {
  const match = CLOCK.exec(text);
  return match ? Number(match[1]) * 60 + Number(match[2]) : null;
}

export interface DayShape {
  morningMinutes: number;
  breakMinutes: number;
  afternoonMinutes: number;
  workMinutes: number;
  totalMinutes: number;
  morningPercent: number;
  breakPercent: number;
  afternoonPercent: number;
}

export function dayShape(times: {
  workStart: string;
  breakStart: string;
  breakEnd: string;
  workEnd: string;
}): DayShape | null {
  const ws = parseClockTime(times.workStart);
  const bs = parseClockTime(times.breakStart);
  const be = parseClockTime(times.breakEnd);
  const we = parseClockTime(times.workEnd);
  if (ws === null || bs === null || be === null || we === null) return null;
  if (!(ws < bs && bs <= be && be < we)) return null;
  const morningMinutes = bs - ws;
  const breakMinutes = be - bs;
  const afternoonMinutes = we - be;
  const totalMinutes = we - ws;
  return {
    morningMinutes,
    breakMinutes,
    afternoonMinutes,
    workMinutes: morningMinutes + afternoonMinutes,
    totalMinutes,
    morningPercent: (morningMinutes / totalMinutes) * 100,
    breakPercent: (breakMinutes / totalMinutes) * 100,
    afternoonPercent: (afternoonMinutes / totalMinutes) * 100,
  };
}
