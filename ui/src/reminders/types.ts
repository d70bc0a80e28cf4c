// The user's own reminders as the back end lists and returns them, and the input it takes.

export type ManualReminderStatus = "pending" | "completed" | "cancelled";
export type ManualReminderMode = "relative" | "absolute";
export type ManualReminderAction = "complete" | "snooze" | "cancel";

export interface ManualReminder {
  id: string;
  title: string;
  mode: ManualReminderMode;
  minutes: number | null;
  dueAt: string;
  timeZone: string;
  status: ManualReminderStatus;
  revision: number;
  createdAt: string;
  updatedAt: string;
  resolvedAt: string | null;
}

export type ManualReminderInput =
  | { title: string; mode: "relative"; minutes: number; timeZone: string }
  | { title: string; mode: "absolute"; dueAt: string; timeZone: string };
