// The user's own reminders in the main window, as the daily care page hosts them.
export { ManualRemindersPanel, PAGE_SIZE, reminderTag } from "./ManualRemindersPanel";
export type { ManualFilter, ManualRemindersPanelProps } from "./ManualRemindersPanel";
export { ManualReminderDrawer, MANUAL_REMINDER_FORM_ID } from "./ManualReminderDrawer";
export type { ManualReminderDrawerProps } from "./ManualReminderDrawer";
export { ManualReminderDetail } from "./ManualReminderDetail";
export type { ManualReminderDetailProps } from "./ManualReminderDetail";
export {
  ManualReminderDrawers,
  ManualRemindersTab,
  MISSING_REMINDER_TEXT,
  manualTargetOpening,
  useManualReminderHost,
} from "./ManualReminderHost";
export type { ManualReminderHost, ManualReminderHostOptions, ManualTargetOpening } from "./ManualReminderHost";
export { REFRESH_MS, useManualReminders, WRITE_IN_FLIGHT_TEXT } from "./useManualReminders";
export type { ManualReminderFeedback, ManualReminderList } from "./useManualReminders";
export {
  buildManualReminderInput,
  formatZonedDateTime,
  instantWithOffset,
  localMinuteText,
  manualReminderActions,
  mergeManualReminder,
  resolveLocalDateTime,
  sortByDue,
  zonedParts,
} from "./time";
export type { BuiltManualReminder, ManualReminderActionSet, ManualReminderForm, ZonedParts } from "./time";
export type {
  ManualReminder,
  ManualReminderAction,
  ManualReminderInput,
  ManualReminderMode,
  ManualReminderStatus,
} from "./types";
