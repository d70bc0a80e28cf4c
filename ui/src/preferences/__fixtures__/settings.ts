import { settingsRecord } from "../../client/testing/records";
import type { DayOverride } from "../../client/wire";
import { settingsCopy, type SettingsCopy } from "../routine";

/** An exception as the back end writes it: times it leaves to the usual day are null. */
export const dayOff = (date: string, changes: Partial<DayOverride> = {}): DayOverride => ({
  date,
  working: false,
  workStart: null,
  breakStart: null,
  breakEnd: null,
  workEnd: null,
  ...changes,
});

/** Settings as a freshly adopted pet has them, with one personal day off. */
export const baseSettings: SettingsCopy = settingsCopy(
  settingsRecord({ petName: "棉棉", overrides: [dayOff("2026-03-06")] }),
);
