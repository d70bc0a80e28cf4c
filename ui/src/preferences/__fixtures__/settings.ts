import type { SettingsCopy } from "../routine";

/** Settings as a freshly adopted pet has them, with one personal day off. */
export const baseSettings: SettingsCopy = {
  petName: "棉棉",
  workStart: "09:00",
  breakStart: "12:00",
  breakEnd: "13:30",
  workEnd: "18:00",
  weekdays: [1, 2, 3, 4, 5],
  timezone: "Asia/Shanghai",
  confirmedMonths: [],
  overrides: [{ date: "2026-03-06", working: false }],
  alwaysOnTop: true,
  reduceMotion: false,
};
