// @vitest-environment node
import { describe, expect, it } from "vitest";
import {
  dayShape,
  errorText,
  formatCountdown,
  formatDateTime,
  formatDuration,
  formatMoney,
  formatMoneyInput,
  formatPercent,
  isValidViewPassword,
  newRequestId,
  parseClockTime,
  parseMoneyInput,
} from ".";

describe("formatMoney", () => {
  it.each([
    ["0", false, "0.00"],
    ["5", false, "0.05"],
    ["99999", false, "999.99"],
    ["100000", false, "1,000.00"],
    ["1200000", false, "12,000.00"],
    ["123456789", false, "1,234,567.89"],
    ["-150", false, "\u22121.50"],
    ["9000000000000000", false, "90,000,000,000,000.00"],
    [null, false, "••••"],
    ["1200000", true, "••••"],
    ["12.5", false, "—"],
    ["", false, "—"],
    ["1e3", false, "—"],
  ] as const)("%s (masked %s) shows %s", (value, masked, shown) => {
    expect(formatMoney(value, masked)).toBe(shown);
  });
});

describe("formatMoneyInput", () => {
  it.each([
    [null, ""],
    ["1200000", "12000.00"],
    ["5", "0.05"],
    ["abc", ""],
  ] as const)("%s gives %j", (value, text) => {
    expect(formatMoneyInput(value)).toBe(text);
  });
});

describe("parseMoneyInput", () => {
  it.each([
    ["12000", "1200000"],
    ["  12000.5\u3000", "1200050"],
    ["0012.30", "1230"],
    ["12.", "1200"],
    ["0.00", "0"],
    ["0.5", "50"],
    ["9999999999.99", "999999999999"],
    ["1.234", null],
    ["1,000", null],
    [".5", null],
    ["", null],
    ["１２", null],
    ["-5", null],
    ["¥5", null],
    ["1e3", null],
    ["12345678901", null],
  ] as const)("%j gives %s", (typed, value) => {
    expect(parseMoneyInput(typed)).toBe(value);
  });
});

describe("durations and countdowns", () => {
  it.each([
    [0, "0分钟"],
    [59, "0分钟"],
    [60, "1分钟"],
    [3599, "59分钟"],
    [3600, "1小时"],
    [3660, "1小时1分"],
    [3661, "1小时1分"],
    [27000, "7小时30分"],
    [90000, "25小时"],
    [-5, "0分钟"],
  ])("formatDuration(%d) is %s", (seconds, text) => {
    expect(formatDuration(seconds)).toBe(text);
  });

  it.each([
    ["rest", 100, "今天好好休息"],
    ["off", 100, "今天已经收工啦"],
    ["working", null, "等待设置工作时间"],
    ["working", 0, "00:00:00"],
    ["lunch", 3725, "01:02:05"],
    ["before", 30600, "08:30:00"],
    ["working", 359999, "99:59:59"],
    ["working", 360000, "100:00:00"],
    ["working", -3, "00:00:00"],
    ["working", 59.9, "00:00:59"],
  ] as const)("state %s with %s seconds shows %s", (state, countdownSeconds, text) => {
    expect(formatCountdown({ state, countdownSeconds })).toBe(text);
  });

  it.each([
    [0, "0%"],
    [42.25, "42.3%"],
    [33.333, "33.3%"],
    [99.96, "100%"],
    [130, "100%"],
    [-3, "0%"],
  ])("formatPercent(%d) is %s", (x, text) => {
    expect(formatPercent(x)).toBe(text);
  });
});

describe("formatDateTime", () => {
  it("writes the instant in the computer's zone and passes unreadable text through", () => {
    // The test run's zone is fixed in vitest.config.ts.
    expect(formatDateTime("2026-03-01T01:30:05+00:00")).toBe("2026/3/1 09:30:05");
    expect(formatDateTime("2026-12-31T16:00:00.5Z")).toBe("2027/1/1 00:00:00");
    expect(formatDateTime("yesterday")).toBe("yesterday");
    expect(formatDateTime("2026-13-01T00:00:00Z")).toBe("2026-13-01T00:00:00Z");
  });
});

describe("errorText", () => {
  it.each([
    ["privacy_locked: 请先解锁金额保护。", "请先解锁金额保护。"],
    ["privacy_cooldown:请稍后再试。", "请稍后再试。"],
    ["保存失败 privacy_locked: x", "保存失败 privacy_locked: x"],
    [new Error("请在禾朔桌宠客户端中使用。"), "请在禾朔桌宠客户端中使用。"],
    [42, "42"],
  ] as const)("%s shows %s", (reason, text) => {
    expect(errorText(reason)).toBe(text);
  });
});

describe("request ids and passwords", () => {
  it("draws lower-case v4 UUIDs that the back end's request-id rule accepts", () => {
    const ids = new Set(Array.from({ length: 20 }, () => newRequestId()));
    expect(ids.size).toBe(20);
    for (const id of ids) expect(id).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
  });

  it.each([
    ["abcd", true],
    ["Ab12345678", true],
    ["abc", false],
    ["abcdefghijk", false],
    ["abc d", false],
    ["abc!", false],
    ["ａｂｃｄ", false],
    ["密码密码", false],
  ] as const)("view password %j is %s", (candidate, valid) => {
    expect(isValidViewPassword(candidate)).toBe(valid);
  });
});

describe("clock times and the day's shape", () => {
  it.each([
    ["09:00", 540],
    ["23:59", 1439],
    ["00:00", 0],
    ["24:00", null],
    ["9:00", null],
    ["09:00:00", null],
    ["09:60", null],
    ["", null],
  ] as const)("parseClockTime(%j) is %s", (text, minutes) => {
    expect(parseClockTime(text)).toBe(minutes);
  });

  it("splits a day into morning, break and afternoon", () => {
    const shape = dayShape({ workStart: "09:00", breakStart: "12:00", breakEnd: "13:30", workEnd: "18:00" })!;
    expect(shape).toMatchObject({
      morningMinutes: 180,
      breakMinutes: 90,
      afternoonMinutes: 270,
      workMinutes: 450,
      totalMinutes: 540,
      afternoonPercent: 50,
    });
    expect(shape.morningPercent).toBeCloseTo(33.333, 3);
    expect(shape.breakPercent).toBeCloseTo(16.667, 3);
  });

  it("allows no lunch break and refuses disordered or overnight days", () => {
    expect(dayShape({ workStart: "09:00", breakStart: "12:00", breakEnd: "12:00", workEnd: "18:00" })).toMatchObject({
      breakMinutes: 0,
      breakPercent: 0,
    });
    expect(dayShape({ workStart: "09:00", breakStart: "13:00", breakEnd: "12:00", workEnd: "18:00" })).toBeNull();
    expect(dayShape({ workStart: "22:00", breakStart: "23:00", breakEnd: "23:30", workEnd: "06:00" })).toBeNull();
    expect(dayShape({ workStart: "9:00", breakStart: "12:00", breakEnd: "13:00", workEnd: "18:00" })).toBeNull();
  });
});
