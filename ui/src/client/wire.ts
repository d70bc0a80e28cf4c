// Reply and argument records as the pages use them. Money is decimal text of minor units (null
// where the privacy protection hid it); counts, revisions, generations and tickets are numbers.

export type Money = string | null;

export interface PrivacyStatus {
  configured: boolean;
  unlocked: boolean;
  remainingSeconds: number;
  epoch: number;
  retryAfterSeconds?: number;
}

export interface PrivacyEnvelope<T> {
  data: T;
  privacy: PrivacyStatus;
}

/** The reply of setup_privacy, change_privacy_password and recover_privacy. */
export interface RecoveryCodeReply {
  privacy: PrivacyStatus;
  recoveryCode: string;
  [key: string]: unknown;
}

export type DayState = "before" | "working" | "lunch" | "off" | "rest";

export interface Settings {
  salaryMinor: Money;
  workStart: string;
  breakStart: string;
  breakEnd: string;
  workEnd: string;
  [key: string]: unknown;
}

export interface Snapshot {
  adopted: boolean;
  state: DayState;
  countdownSeconds: number | null;
  progress: number;
  settings: Settings;
  earnedTodayMinor: Money;
  earnedMonthMinor: Money;
  [key: string]: unknown;
}

export type CatalogEntry = Record<string, unknown>;
export type CollectionStatus = Record<string, unknown>;
export type DailyTasks = Record<string, unknown>;
export type TaskActionResult = Record<string, unknown>;
export type ManualReminder = Record<string, unknown>;
export type ManualReminderInput = Record<string, unknown> | unknown[];
export type ReminderDelivery = Record<string, unknown> | null;
export type WalletEntryView = Record<string, unknown>;
export type SettingsChangePreview = Record<string, unknown>;
export type IdleActivityStatus = Record<string, unknown>;
export type PetActivity = Record<string, unknown>;
export type AutostartStatus = Record<string, unknown>;
export type WorkReminderSettings = { lunchEnabled: boolean; offEnabled: boolean };
export type PublicSettingsPatch = Record<string, unknown>;
export type SalaryPatch = Record<string, unknown>;
export type Effective = "now" | "nextMonth";
