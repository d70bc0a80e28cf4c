// @vitest-environment node
import { describe, expect, it, vi } from "vitest";
import type { PrivacyStatus } from "../client/wire";
import { maskMoney, PrivacyStatusStore } from "./store";

function status(
  epoch: number,
  unlocked: boolean,
  remainingSeconds = unlocked ? 300 : 0,
  extra: Partial<PrivacyStatus> = {},
) {
  return { configured: true, unlocked, remainingSeconds, epoch, retryAfterSeconds: 0, ...extra };
}

function fakeClockStore() {
  let now = 1_000;
  const store = new PrivacyStatusStore(() => now);
  return { store, advance: (ms: number) => (now += ms) };
}

describe("PrivacyStatusStore", () => {
  it("starts locked and unconfigured in epoch -1", () => {
    expect(new PrivacyStatusStore(() => 0).current()).toEqual({
      configured: false,
      unlocked: false,
      remainingSeconds: 0,
      epoch: -1,
      retryAfterSeconds: 0,
    });
  });

  it("ignores a status of an older epoch and tells nobody", () => {
    const { store } = fakeClockStore();
    store.accept(status(5, false));
    const heard = vi.fn();
    store.subscribe(heard);
    expect(store.accept(status(4, true))).toMatchObject({ epoch: 5, unlocked: false });
    expect(heard).not.toHaveBeenCalled();
  });

  it("counts an unlock for at most 300 seconds on its own clock", () => {
    const { store, advance } = fakeClockStore();
    expect(store.accept(status(1, true, 900))).toMatchObject({ unlocked: true, remainingSeconds: 300 });
    advance(299_500);
    expect(store.current()).toMatchObject({ unlocked: true, remainingSeconds: 1 });
    advance(500);
    expect(store.current()).toMatchObject({ unlocked: false, remainingSeconds: 0 });
  });

  it("never extends an unlock within one epoch, but shortens it", () => {
    const { store, advance } = fakeClockStore();
    store.accept(status(1, true, 100));
    advance(10_000);
    expect(store.accept(status(1, true, 200)).remainingSeconds).toBe(90);
    expect(store.accept(status(1, true, 30)).remainingSeconds).toBe(30);
  });

  it("notifies on a new epoch or a changed flag, not on remainingSeconds alone, and always when asked", () => {
    const { store } = fakeClockStore();
    const heard = vi.fn();
    store.subscribe(heard);
    store.accept(status(1, true, 100));
    store.accept(status(1, true, 90));
    expect(heard).toHaveBeenCalledTimes(1);
    store.accept(status(1, true, 90, { retryAfterSeconds: 30 }));
    expect(heard).toHaveBeenCalledTimes(2);
    store.accept(status(1, true, 80, { retryAfterSeconds: 30 }), true);
    expect(heard).toHaveBeenCalledTimes(3);
    expect(heard.mock.lastCall?.[0]).toMatchObject({ unlocked: true, remainingSeconds: 80 });
  });

  it("keeps a local lock until a locked status of a newer epoch arrives", () => {
    const { store } = fakeClockStore();
    store.accept(status(3, true));
    const heard = vi.fn();
    store.subscribe(heard);
    store.lock();
    expect(heard).toHaveBeenCalledWith(expect.objectContaining({ unlocked: false, epoch: 3 }));
    expect(store.accept(status(3, true)).unlocked).toBe(false);
    expect(store.unwrap({ data: { salaryMinor: "1" }, privacy: status(3, true) })).toEqual({ salaryMinor: null });
    expect(store.accept(status(4, false)).unlocked).toBe(false);
    expect(store.accept(status(5, true)).unlocked).toBe(true);
  });

  it("a locked status of the same epoch does not clear the local lock", () => {
    const { store } = fakeClockStore();
    store.accept(status(3, true));
    store.lock();
    store.accept(status(3, false));
    // An unlocked status of that epoch must still not open it.
    expect(store.accept(status(3, true)).unlocked).toBe(false);
  });

  it("unwraps only replies made in the unlock the page still counts as open", () => {
    const { store, advance } = fakeClockStore();
    const data = { settings: { salaryMinor: "1200000" }, balanceMinor: "50" };
    store.accept(status(2, true, 60));
    expect(store.unwrap({ data, privacy: status(2, true, 60) })).toBe(data);
    // An older epoch's reply, though it says unlocked.
    expect(store.unwrap({ data, privacy: status(1, true) })).toEqual({
      settings: { salaryMinor: null },
      balanceMinor: "50",
    });
    // The page's deadline passed without any locked status.
    advance(60_000);
    expect(store.unwrap({ data, privacy: status(2, true, 60) })).toEqual({
      settings: { salaryMinor: null },
      balanceMinor: "50",
    });
  });

  it("stops telling a removed subscriber", () => {
    const { store } = fakeClockStore();
    const heard = vi.fn();
    store.subscribe(heard)();
    store.lock();
    expect(heard).not.toHaveBeenCalled();
  });
});

describe("maskMoney", () => {
  it("nulls the six salary amounts at any depth and leaves coins, other keys and its input alone", () => {
    const input = {
      settings: { salaryMinor: "1200000", petName: "小禾" },
      earnedTodayMinor: "100",
      earnedMonthMinor: "2000",
      rows: [{ perMinuteMinor: "3", hourlyMinor: "180", dailyTargetMinor: "50000", amountMinor: "-20" }],
      balanceMinor: "5000",
      priceMinor: "300",
      note: null,
    };
    const copy = JSON.parse(JSON.stringify(input));
    expect(maskMoney(input)).toEqual({
      settings: { salaryMinor: null, petName: "小禾" },
      earnedTodayMinor: null,
      earnedMonthMinor: null,
      rows: [{ perMinuteMinor: null, hourlyMinor: null, dailyTargetMinor: null, amountMinor: "-20" }],
      balanceMinor: "5000",
      priceMinor: "300",
      note: null,
    });
    expect(input).toEqual(copy);
    expect(Object.keys(maskMoney(input))).toEqual(Object.keys(input));
    expect(maskMoney(null)).toBeNull();
    expect(maskMoney("salaryMinor")).toBe("salaryMinor");
  });
});
