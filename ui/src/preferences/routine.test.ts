import { describe, expect, it } from "vitest";
import {
  addException,
  BAD_DATE_TEXT,
  BAD_ZONE_TEXT,
  checkRoutine,
  existingException,
  newException,
  NO_WEEKDAY_TEXT,
  NOTHING_CHANGED_TEXT,
  PENDING_EXCEPTION_TEXT,
  scopePatch,
  settingsCopy,
  TIME_ORDER_TEXT,
  toggleWeekday,
  type SettingsCopy,
} from "./routine";
import { baseSettings, dayOff } from "./__fixtures__/settings";

describe("the settings copy", () => {
  it("keeps only the public keys and shares no list with the record", () => {
    const record = { ...baseSettings, salaryMinor: "1200000", salaryBasis: "gross", privacyMode: false };
    const copy = settingsCopy(record);
    expect(Object.keys(copy)).toHaveLength(11);
    expect(copy).not.toHaveProperty("salaryMinor");
    copy.weekdays.push(6);
    copy.overrides[0]!.working = true;
    expect(record.weekdays).toEqual([1, 2, 3, 4, 5]);
    expect(record.overrides[0]!.working).toBe(false);
  });

  it("compares exceptions by content whatever order their keys arrived in", () => {
    const { date, ...rest } = dayOff("2026-03-06");
    const reordered = { ...baseSettings, overrides: [{ ...rest, date }] };
    expect(scopePatch("routine", settingsCopy(reordered), settingsCopy(baseSettings))).toEqual({});
  });
});

describe("the scope patch", () => {
  it("holds the changed keys of the scope only, list order counting", () => {
    const form = { ...settingsCopy(baseSettings), petName: "团子", weekdays: [5, 1, 2, 3, 4], workEnd: "17:30" };
    expect(scopePatch("routine", form, baseSettings)).toEqual({ weekdays: [5, 1, 2, 3, 4], workEnd: "17:30" });
    expect(scopePatch("application", form, baseSettings)).toEqual({ petName: "团子" });
  });
});

describe("the drawer's checks", () => {
  const pending = newException("2026-03-02", baseSettings);
  const form = (changes: Partial<SettingsCopy>) => ({ ...settingsCopy(baseSettings), ...changes });
  it.each([
    ["nothing changed", form({}), null, NOTHING_CHANGED_TEXT],
    ["a pending exception, even with nothing else changed", form({}), pending, PENDING_EXCEPTION_TEXT],
    ["the pending exception before a bad time", form({ workStart: "" }), pending, PENDING_EXCEPTION_TEXT],
    ["a cleared time", form({ breakEnd: "" }), null, TIME_ORDER_TEXT],
    ["a lunch end before its start", form({ breakEnd: "11:30" }), null, TIME_ORDER_TEXT],
    ["work ending at the lunch end", form({ workEnd: "13:30" }), null, TIME_ORDER_TEXT],
    ["an hour past 23", form({ workEnd: "24:00" }), null, TIME_ORDER_TEXT],
    ["the times before the weekdays", form({ workStart: "12:30", weekdays: [] }), null, TIME_ORDER_TEXT],
    ["no weekday", form({ weekdays: [] }), null, NO_WEEKDAY_TEXT],
    ["the weekdays before the zone", form({ weekdays: [], timezone: "Mars/Base" }), null, NO_WEEKDAY_TEXT],
    ["a zone the page cannot format with", form({ timezone: "Mars/Base" }), null, BAD_ZONE_TEXT],
    ["an empty zone", form({ timezone: "" }), null, BAD_ZONE_TEXT],
  ])("refuses %s", (_name, values, pendingException, error) => {
    expect(checkRoutine(values, baseSettings, pendingException)).toEqual({ ok: false, error });
  });

  it("lets an equal lunch start and end pass as no lunch break", () => {
    const values = form({ breakStart: "12:00", breakEnd: "12:00" });
    expect(checkRoutine(values, baseSettings, null)).toEqual({ ok: true, patch: { breakEnd: "12:00" } });
  });

  it("accepts a zone the back end may still refuse", () => {
    expect(checkRoutine(form({ timezone: "Europe/London" }), baseSettings, null)).toEqual({
      ok: true,
      patch: { timezone: "Europe/London" },
    });
  });
});

describe("the weekday buttons", () => {
  it.each([
    [[1, 2, 3, 4, 5], 3, [1, 2, 4, 5]],
    [[1, 5], 3, [1, 3, 5]],
    [[2], 7, [2, 7]],
    [[4], 4, []],
  ])("%j with day %i gives %j", (days, day, expected) => {
    expect(toggleWeekday(days, day)).toEqual(expected);
  });
});

describe("the exception editor", () => {
  it("opens an entry with its own times, falling back to the form's", () => {
    const entry = dayOff("2026-03-07", { working: true, workStart: "10:00", workEnd: "16:00" });
    expect(existingException(entry, baseSettings)).toEqual({
      dateText: "2026-03-07",
      working: true,
      differentTimes: true,
      workStart: "10:00",
      breakStart: "12:00",
      breakEnd: "13:30",
      workEnd: "16:00",
    });
  });

  it("replaces the entry of the same date and keeps the list sorted by date", () => {
    const overrides = [dayOff("2026-03-06"), dayOff("2026-04-01")];
    const pending = { ...newException("2026-04-01", baseSettings), working: true };
    const early = { ...newException("2026-01-02", baseSettings) };
    const first = addException(pending, overrides);
    expect(first).toEqual({
      ok: true,
      overrides: [dayOff("2026-03-06"), dayOff("2026-04-01", { working: true })],
    });
    const second = addException(early, first.ok ? first.overrides : []);
    expect(second.ok && second.overrides.map((entry) => entry.date)).toEqual([
      "2026-01-02",
      "2026-03-06",
      "2026-04-01",
    ]);
  });

  it("adds an entry moved to another date beside the old one", () => {
    const moved = { ...existingException(baseSettings.overrides[0]!, baseSettings), dateText: "2026-03-09" };
    const added = addException(moved, baseSettings.overrides);
    expect(added.ok && added.overrides.map((entry) => entry.date)).toEqual(["2026-03-06", "2026-03-09"]);
  });

  it.each([
    [
      "working with its own times",
      true,
      true,
      { workStart: "10:00", breakStart: "12:00", breakEnd: "13:30", workEnd: "18:00" },
    ],
    ["working on the usual times", true, false, {}],
    ["a day off keeps no times, even with the times switch left on", false, true, {}],
  ])("stores %s", (_name, working, differentTimes, times) => {
    const pending = { ...newException("2026-03-02", baseSettings), working, differentTimes, workStart: "10:00" };
    expect(addException(pending, [])).toEqual({ ok: true, overrides: [dayOff("2026-03-02", { working, ...times })] });
  });

  it.each(["", "2026-3-2", "2026/03/02", "20260302"])("refuses the date text %j", (dateText) => {
    expect(addException({ ...newException("", baseSettings), dateText }, [])).toEqual({
      ok: false,
      error: BAD_DATE_TEXT,
    });
  });
});
