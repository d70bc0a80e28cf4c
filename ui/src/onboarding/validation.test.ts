import { describe, expect, it } from "vitest";
import type { Settings } from "../client/wire";
import {
  NAME_TEXT,
  ORDER_TEXT,
  SALARY_TEXT,
  TIMES_TEXT,
  validateAdoption,
  WEEKDAY_TEXT,
  ZONE_TEXT,
} from "./validation";

const form: Settings = {
  petName: "小禾",
  salaryMinor: "",
  salaryBasis: "gross",
  workStart: "09:00",
  breakStart: "12:00",
  breakEnd: "13:30",
  workEnd: "18:00",
  weekdays: [1, 2, 3, 4, 5],
  timezone: "Asia/Shanghai",
  confirmedMonths: [],
  overrides: [],
  privacyMode: false,
  alwaysOnTop: true,
  reduceMotion: false,
};

describe("the adoption form's checks", () => {
  it.each([
    ["a name of spaces", { petName: "   " }, "12000", NAME_TEXT],
    ["25 characters", { petName: "一".repeat(25) }, "12000", NAME_TEXT],
    ["a line break", { petName: "小\n禾" }, "12000", NAME_TEXT],
    ["a C1 control", { petName: "小\u0085禾" }, "12000", NAME_TEXT],
    ["a name and a bad salary: the name first", { petName: "" }, "0", NAME_TEXT],
    ["salary 0", {}, "0", SALARY_TEXT],
    ["salary 0.00", {}, "0.00", SALARY_TEXT],
    ["salary 10000000.01", {}, "10000000.01", SALARY_TEXT],
    ["salary 1.234", {}, "1.234", SALARY_TEXT],
    ["salary 1,000", {}, "1,000", SALARY_TEXT],
    ["an empty salary", {}, "", SALARY_TEXT],
    ["a time of 9:00", { workStart: "9:00" }, "12000", TIMES_TEXT],
    ["an empty time", { breakEnd: "" }, "12000", TIMES_TEXT],
    ["end of work before its start", { workStart: "18:00", workEnd: "09:00" }, "12000", ORDER_TEXT],
    ["break end before break start", { breakEnd: "11:00" }, "12000", ORDER_TEXT],
    ["no weekday", { weekdays: [] }, "12000", WEEKDAY_TEXT],
    ["an unknown zone", { timezone: "Mars/Base" }, "12000", ZONE_TEXT],
    ["bad times and a bad zone: the times first", { timezone: "Mars/Base", workEnd: "25:00" }, "12000", TIMES_TEXT],
  ])("%s", (_, patch, salary, message) => {
    expect(validateAdoption({ ...form, ...patch }, salary, true)).toEqual({ ok: false, message });
  });

  it("leaves the schedule to steps 2 and 3", () => {
    expect(validateAdoption({ ...form, workStart: "nope", weekdays: [] }, "12000", false).ok).toBe(true);
  });

  it("passes the largest salary, an equal break and a trimmed astral name", () => {
    const result = validateAdoption(
      { ...form, petName: "  🐱".padEnd(26, "喵") + " ", breakEnd: "12:00" },
      "10000000",
      true,
    );
    expect(result).toEqual({
      ok: true,
      settings: { ...form, petName: "🐱".padEnd(24, "喵"), breakEnd: "12:00", salaryMinor: "1000000000" },
    });
  });
});
