import { describe, expect, it } from "vitest";
import type { Snapshot } from "../client/wire";
import { tickingClock, tickingCountdown } from "./ticking";

const taken = Date.parse("2026-03-02T02:30:00Z"); // 10:30 in Shanghai
const snapshot = {
  now: "2026-03-02T02:30:00Z",
  clock: "10:30",
  countdownSeconds: 27000,
  state: "working",
  settings: { timezone: "Asia/Shanghai" },
} as unknown as Snapshot;

const tickingSnapshot = (shown: Snapshot, nowMs: number, withSeconds = false) => ({
  clock: tickingClock(shown.clock, shown.settings.timezone, nowMs, withSeconds),
  countdownSeconds: tickingCountdown(shown, nowMs),
});

describe("the ticking clock and countdown", () => {
  it.each([
    ["3 s later", 3_000, "10:30", 26997],
    ["25 s later: at most 10 s off", 25_000, "10:30", 26990],
    ["a minute later", 60_000, "10:31", 26990],
    ["a taken time in the future", -5_000, "10:29", 27000],
  ])("%s", (_, offset, clock, countdown) => {
    expect(tickingSnapshot(snapshot, taken + offset)).toMatchObject({
      clock,
      countdownSeconds: countdown,
    });
  });

  it("keeps a missing countdown, shows seconds in the hover window and falls back on a bad zone", () => {
    expect(tickingSnapshot({ ...snapshot, countdownSeconds: null }, taken + 4_000).countdownSeconds).toBeNull();
    expect(tickingSnapshot(snapshot, taken + 4_000, true).clock).toBe("10:30:04");
    expect(tickingSnapshot(snapshot, Date.parse("2026-03-02T16:00:00Z")).clock).toBe("00:00");
    const lost = { ...snapshot, settings: { timezone: "Mars/Base" } } as unknown as Snapshot;
    expect(tickingSnapshot(lost, taken + 120_000).clock).toBe("10:30");
  });

  it("never goes below zero", () => {
    expect(tickingSnapshot({ ...snapshot, countdownSeconds: 4 }, taken + 9_000).countdownSeconds).toBe(0);
  });
});
