// The actions on one of the user's own reminders; the records themselves are the back end's
// (client/wire.ts).
export type { ManualReminder, ManualReminderInput, ManualReminderMode, ManualReminderStatus } from "../client/wire";

export type ManualReminderAction = "complete" | "snooze" | "cancel";
