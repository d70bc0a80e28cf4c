// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  buildManualReminderInput,
  formatZonedDateTime,
  instantWithOffset,
  localMinuteText,
  manualReminderActions,
  mergeManualReminder,
  resolveLocalDateTime,
  sortByDue,
} from "./time";
import { manualReminderRecord as reminder } from "../client/testing/records";

describe("zoned date and time texts", () => {
  it("writes local fields with the zone's offset", () => {
    expect(instantWithOffset(Date.parse("2026-03-01T01:30:00Z"), "Asia/Shanghai")).toBe("2026-03-01T09:30:00+08:00");
    expect(instantWithOffset(Date.parse("2026-07-01T12:00:45.900Z"), "America/New_York")).toBe(
      "2026-07-01T08:00:45-04:00",
    );
    expect(instantWithOffset(Date.parse("2026-01-01T00:00:00Z"), "Asia/Kolkata")).toBe("2026-01-01T05:30:00+05:30");
    expect(instantWithOffset(Date.parse("2026-01-01T00:00:00Z"), "UTC")).toBe("2026-01-01T00:00:00+00:00");
  });

  it("keeps midnight at 00 and ends the display text with the clock", () => {
    expect(localMinuteText("2026-03-01T16:00:00Z", "Asia/Shanghai")).toBe("2026-03-02T00:00");
    expect(localMinuteText(Number.NaN, "Asia/Shanghai")).toBe("");
    const shown = formatZonedDateTime("2026-03-01T16:05:09Z", "Asia/Shanghai");
    expect(shown.slice(-5)).toBe("00:05");
    expect(shown).toContain("2026");
    expect(formatZonedDateTime("2026-03-01T16:05:09Z", "Asia/Shanghai", true).slice(-8)).toBe("00:05:09");
    expect(formatZonedDateTime("not a time", "Asia/Shanghai")).toBe("not a time");
    expect(formatZonedDateTime("2026-03-01T16:05:09Z", "Mars/Olympus")).toBe("2026-03-01T16:05:09Z");
  });
});

describe("resolveLocalDateTime", () => {
  it.each([
    ["2026-03-08T09:30", "Asia/Shanghai", "2026-03-08T09:30:00+08:00"],
    ["2026-03-08T00:00", "Asia/Shanghai", "2026-03-08T00:00:00+08:00"],
    // The hours either side of New York's spring jump (02:00 → 03:00) and autumn repeat (01:00–02:00).
    ["2026-03-08T01:59", "America/New_York", "2026-03-08T01:59:00-05:00"],
    ["2026-03-08T03:00", "America/New_York", "2026-03-08T03:00:00-04:00"],
    ["2026-11-01T00:59", "America/New_York", "2026-11-01T00:59:00-04:00"],
    ["2026-11-01T02:00", "America/New_York", "2026-11-01T02:00:00-05:00"],
    // A southern-hemisphere zone and a half-hour change (Lord Howe moves by 30 minutes).
    ["2026-04-05T03:00", "Australia/Sydney", "2026-04-05T03:00:00+10:00"],
    ["2026-10-04T02:30", "Australia/Lord_Howe", "2026-10-04T02:30:00+11:00"],
  ])("%s in %s is %s", (local, zone, text) => {
    expect(resolveLocalDateTime(local, zone)).toBe(text);
  });

  it.each([
    ["", "请选择完整的日期和时间。"],
    ["2026-03-08", "请选择完整的日期和时间。"],
    ["2026-03-08T09:30:00", "请选择完整的日期和时间。"],
    ["2026-3-08T09:30", "请选择完整的日期和时间。"],
    ["2026-02-30T09:30", "请选择有效的日期和时间。"],
    ["2026-13-01T09:30", "请选择有效的日期和时间。"],
    ["2026-03-08T24:00", "请选择有效的日期和时间。"],
    ["2026-03-08T09:60", "请选择有效的日期和时间。"],
    ["1969-12-31T23:59", "请选择有效的日期和时间。"],
    ["0050-01-01T10:00", "请选择有效的日期和时间。"],
  ])("refuses %j with %s", (local, message) => {
    expect(() => resolveLocalDateTime(local, "Asia/Shanghai")).toThrow(message);
  });

  it.each([
    ["2026-03-08T02:00", "America/New_York", "这个时间因夏令时调整不存在，请选择其他时间。"],
    ["2026-03-08T02:30", "America/New_York", "这个时间因夏令时调整不存在，请选择其他时间。"],
    ["2026-11-01T01:00", "America/New_York", "这个时间因夏令时调整出现两次，请选择其他时间或使用“多久后”。"],
    ["2026-11-01T01:30", "America/New_York", "这个时间因夏令时调整出现两次，请选择其他时间或使用“多久后”。"],
    ["2026-10-04T02:15", "Australia/Lord_Howe", "这个时间因夏令时调整不存在，请选择其他时间。"],
  ])("refuses %s in %s, which the clock change skips or repeats", (local, zone, message) => {
    expect(() => resolveLocalDateTime(local, zone)).toThrow(message);
  });

  it("throws the platform's error for a zone it does not know", () => {
    expect(() => resolveLocalDateTime("2026-03-08T09:30", "Mars/Olympus")).toThrow(RangeError);
  });
});

describe("buildManualReminderInput", () => {
  const now = Date.parse("2026-03-02T01:00:00Z"); // 09:00 in Shanghai
  const form = {
    title: "参加项目例会",
    mode: "relative" as const,
    minutes: "30",
    local: "2026-03-02T10:00",
    timeZone: "Asia/Shanghai",
  };

  it("sends minutes for a relative time and a resolved instant for an absolute one, keys in order", () => {
    const relative = buildManualReminderInput({ ...form, title: "  参加项目例会 " }, now);
    expect(JSON.stringify(relative.input)).toBe(
      '{"title":"参加项目例会","mode":"relative","minutes":30,"timeZone":"Asia/Shanghai"}',
    );
    expect(relative.preview).toBe("2026-03-02T09:30:00+08:00");
    const absolute = buildManualReminderInput({ ...form, mode: "absolute" }, now);
    expect(JSON.stringify(absolute.input)).toBe(
      '{"title":"参加项目例会","mode":"absolute","dueAt":"2026-03-02T10:00:00+08:00","timeZone":"Asia/Shanghai"}',
    );
  });

  it.each([
    ["007", 7],
    ["1", 1],
    ["10080", 10080],
    ["0", null],
    ["10081", null],
    ["1.5", null],
    ["", null],
    ["-5", null],
    ["1e2", null],
    [" 5", null],
    ["３", null],
  ])("minutes %j give %s", (minutes, expected) => {
    if (expected === null) {
      expect(() => buildManualReminderInput({ ...form, minutes }, now)).toThrow("请输入整数分钟，1分钟起，最长7天。");
    } else {
      expect(buildManualReminderInput({ ...form, minutes }, now).input).toMatchObject({ minutes: expected });
    }
  });

  it.each([
    ["", true],
    ["   ", true],
    ["开会\t讨论", true],
    ["开会\n", false], // trimmed first
    ["开会\u007f", true],
    ["x".repeat(60), false],
    ["x".repeat(61), true],
    ["😀".repeat(60), false],
  ])("title %j refused: %s", (title, refused) => {
    const run = () => buildManualReminderInput({ ...form, title }, now);
    if (refused) expect(run).toThrow("请填写1—60字的提醒内容，不要包含换行。");
    else expect(run).not.toThrow();
  });

  it("checks the title before the zone, the zone before the time, and refuses past or present instants", () => {
    expect(() => buildManualReminderInput({ ...form, title: "", timeZone: "Mars/Olympus" }, now)).toThrow(
      "请填写1—60字",
    );
    expect(() => buildManualReminderInput({ ...form, minutes: "0", timeZone: "Mars/Olympus" }, now)).toThrow(
      RangeError,
    );
    expect(() => buildManualReminderInput({ ...form, mode: "absolute", local: "2026-03-02T09:00" }, now)).toThrow(
      "提醒时间必须晚于当前时间。",
    );
    expect(() => buildManualReminderInput({ ...form, mode: "absolute", local: "" }, now)).toThrow(
      "请选择完整的日期和时间。",
    );
  });

  it("sends a kept due text unchanged, even where its local time is now ambiguous, until it has passed", () => {
    const kept = "2026-11-01T01:30:00.250-04:00";
    const nyForm = { ...form, mode: "absolute" as const, local: "2026-11-01T01:30", timeZone: "America/New_York" };
    expect(() => buildManualReminderInput(nyForm, now)).toThrow("出现两次");
    expect(buildManualReminderInput(nyForm, now, kept)).toEqual({
      input: { title: "参加项目例会", mode: "absolute", dueAt: kept, timeZone: "America/New_York" },
      preview: kept,
    });
    expect(() => buildManualReminderInput(nyForm, Date.parse(kept), kept)).toThrow("提醒时间必须晚于当前时间。");
  });
});

describe("list helpers", () => {
  it("merges a reply in unless the list already holds a newer revision", () => {
    const a = reminder({ id: "a", revision: 3 });
    const b = reminder({ id: "b" });
    expect(mergeManualReminder([a, b], reminder({ id: "a", revision: 2, title: "旧" }))).toEqual([a, b]);
    expect(mergeManualReminder([a, b], reminder({ id: "a", revision: 4, status: "completed" }))).toEqual([
      b,
      reminder({ id: "a", revision: 4, status: "completed" }),
    ]);
    expect(mergeManualReminder([a], b)).toEqual([a, b]);
  });

  it("offers snoozing only once a pending reminder is due", () => {
    const due = Date.parse("2026-03-02T02:00:00Z");
    expect(manualReminderActions(reminder(), due - 1)).toEqual({
      complete: true,
      cancel: true,
      edit: true,
      snooze: false,
    });
    expect(manualReminderActions(reminder(), due)).toEqual({ complete: true, cancel: true, edit: true, snooze: true });
    expect(manualReminderActions(reminder({ status: "completed" }), due)).toEqual({
      complete: false,
      cancel: false,
      edit: false,
      snooze: false,
    });
  });

  it("sorts by the due instant across offsets, then by id", () => {
    const list = [
      reminder({ id: "c", dueAt: "2026-03-02T10:00:00+08:00" }),
      reminder({ id: "b", dueAt: "2026-03-02T01:30:00Z" }),
      reminder({ id: "a", dueAt: "2026-03-02T02:00:00Z" }),
    ];
    expect(sortByDue(list).map((r) => r.id)).toEqual(["b", "a", "c"]);
  });
});
