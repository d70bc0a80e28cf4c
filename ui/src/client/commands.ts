// The one typed map of the back end's commands and events. `commandTable` is the run-time mirror
// that a test compares with the back end's own description, so that a renamed command or argument
// fails on either side; `Commands` is the compile-time view the client functions are typed with.

import type {
  AutostartStatus,
  CatalogEntry,
  CollectionStatus,
  DailyTasks,
  Effective,
  IdleActivityStatus,
  ManualReminder,
  ManualReminderInput,
  PetActivity,
  PrivacyEnvelope,
  PrivacyStatus,
  PublicSettingsPatch,
  RecoveryCodeReply,
  ReminderDelivery,
  SalaryPatch,
  Settings,
  SettingsChangePreview,
  Snapshot,
  TaskActionResult,
  WalletEntryView,
  WorkReminderSettings,
} from "./types";

export type ArgType = "string" | "integer" | "number" | "boolean" | "object" | "array" | "any";

export interface ArgSpec {
  key: string;
  type: ArgType;
  optional: boolean;
  nullable: boolean;
}

export interface CommandSpec {
  mode: "immediate" | "deferred";
  args: readonly ArgSpec[];
  reply: string;
}

const req = (key: string, type: ArgType): ArgSpec => ({ key, type, optional: false, nullable: false });
// "Optional text": a string, null, or the key left out.
const opt = (key: string, type: ArgType): ArgSpec => ({ key, type, optional: true, nullable: true });

const at = (args: ArgSpec[], reply: string): CommandSpec => ({ mode: "immediate", args, reply });
const later = (args: ArgSpec[], reply: string): CommandSpec => ({ mode: "deferred", args, reply });

type Env<T> = PrivacyEnvelope<T>;
type None = Record<string, never>;

/** Arguments and raw replies (as they cross the bridge, before any unwrapping) of every command. */
export interface Commands {
  ack_manual_reminder_delivery: { args: { generation: number; deliveryId: string }; reply: boolean };
  adopt_pet: { args: { settings: Settings; requestId: string }; reply: Env<Snapshot> };
  apply_public_settings: {
    args: { patch: PublicSettingsPatch; effective: Effective; requestId: string; expectedRevision: number };
    reply: Env<Snapshot>;
  };
  apply_salary_change: {
    args: { patch: SalaryPatch; effective: Effective; requestId: string; expectedRevision: number };
    reply: Env<Snapshot>;
  };
  cancel_manual_reminder: { args: { id: string; requestId: string; expectedRevision: number }; reply: ManualReminder };
  change_privacy_password: {
    args: { currentPassword: string; newPassword: string; confirmation: string };
    reply: RecoveryCodeReply;
  };
  claim_item: {
    args: { itemId: string; requestId: string; equipAfter: boolean; expectedCharacterId: string };
    reply: Env<Snapshot>;
  };
  close_hover: { args: None; reply: null };
  companion_heartbeat: { args: { generation: number }; reply: null };
  companion_ready: { args: { generation: number; ticket: number }; reply: null };
  complete_manual_reminder: { args: { id: string; requestId: string; expectedRevision: number }; reply: ManualReminder };
  complete_task: { args: { id: string; requestId: string }; reply: Env<TaskActionResult> };
  create_manual_reminder: { args: { input: ManualReminderInput; requestId: string }; reply: ManualReminder };
  dismiss_reminder_delivery: { args: { generation: number }; reply: null };
  dismiss_task_reminder: { args: { taskId: string }; reply: null };
  dismiss_work_reminder: { args: { reminderId: string }; reply: null };
  equip_item: {
    args: { slot: string; itemId?: string | null; requestId: string; expectedCharacterId: string };
    reply: Env<Snapshot>;
  };
  equip_set: { args: { itemId: string; requestId: string; expectedCharacterId: string }; reply: Env<Snapshot> };
  export_backup_file: { args: None; reply: string | null };
  get_catalog: { args: None; reply: Env<CatalogEntry[]> };
  get_collection_status: { args: None; reply: Env<CollectionStatus> };
  get_idle_activity_settings: { args: None; reply: IdleActivityStatus };
  get_pet_activity: { args: None; reply: PetActivity };
  get_pet_visible: { args: None; reply: boolean };
  get_privacy_status: { args: None; reply: PrivacyStatus };
  get_reminder_delivery: { args: None; reply: Env<ReminderDelivery> };
  get_snapshot: { args: None; reply: Env<Snapshot> };
  get_startup_status: { args: None; reply: AutostartStatus };
  get_task_reminder: { args: None; reply: Env<unknown> };
  get_work_reminder: { args: None; reply: unknown };
  get_work_reminder_settings: { args: None; reply: WorkReminderSettings };
  import_backup_file: { args: None; reply: Env<Snapshot> };
  list_daily_tasks: { args: None; reply: Env<DailyTasks> };
  list_manual_reminders: { args: None; reply: ManualReminder[] };
  list_wallet_entries: { args: { limit: number }; reply: Env<WalletEntryView[]> };
  lock_privacy: { args: None; reply: PrivacyStatus };
  open_main: { args: { section?: string | null }; reply: null };
  pin_hover: { args: { pinned: boolean }; reply: null };
  preview_public_settings: { args: { patch: PublicSettingsPatch; effective: Effective }; reply: Env<SettingsChangePreview> };
  preview_salary_change: { args: { patch: SalaryPatch; effective: Effective }; reply: Env<SettingsChangePreview> };
  preview_task_schedule: { args: { schedule: unknown }; reply: { schedule: unknown; notice: unknown } };
  purchase_item: {
    args: { itemId: string; requestId: string; equipAfter: boolean; expectedPriceMinor: string; expectedCharacterId: string };
    reply: Env<Snapshot>;
  };
  quit_app: { args: None; reply: null };
  recover_privacy: { args: { recoveryCode: string; newPassword: string; confirmation: string }; reply: RecoveryCodeReply };
  register_companion: { args: { movementScale: number }; reply: number };
  reminder_delivery_interacting: { args: { generation: number; active: boolean }; reply: null };
  reset_pet_position: { args: None; reply: null };
  save_idle_activity_settings: { args: { enabled: boolean }; reply: IdleActivityStatus };
  save_task_schedule: { args: { schedule: unknown; requestId: string }; reply: Env<DailyTasks> };
  save_task_schedule_patch: {
    args: { patch: unknown; expectedSchedule: unknown; requestId: string };
    reply: Env<DailyTasks>;
  };
  save_work_reminder_settings: { args: { settings: WorkReminderSettings }; reply: WorkReminderSettings };
  set_hover_active: { args: { active: boolean; source: string }; reply: null };
  set_pet_visible: { args: { visible: boolean }; reply: null };
  set_startup_enabled: { args: { enabled: boolean }; reply: AutostartStatus };
  setup_privacy: { args: { password: string; confirmation: string }; reply: RecoveryCodeReply };
  skip_task: { args: { id: string; requestId: string }; reply: Env<TaskActionResult> };
  snooze_manual_reminder: { args: { id: string; requestId: string; expectedRevision: number }; reply: ManualReminder };
  snooze_task: { args: { id: string; requestId: string }; reply: Env<TaskActionResult> };
  start_pet_drag: { args: None; reply: null };
  switch_character: { args: { characterId: string; requestId: string }; reply: Env<Snapshot> };
  task_reminder_interacting: { args: { active: boolean }; reply: null };
  unlock_privacy: { args: { password: string }; reply: PrivacyStatus };
  unregister_companion: { args: { generation: number }; reply: null };
  update_manual_reminder: {
    args: { id: string; input: ManualReminderInput; requestId: string; expectedRevision: number };
    reply: ManualReminder;
  };
}

export type CommandName = keyof Commands;
export type ArgsOf<C extends CommandName> = Commands[C]["args"];
export type ReplyOf<C extends CommandName> = Commands[C]["reply"];

const rev = req("expectedRevision", "integer");
const rid = req("requestId", "string");

/** The run-time table, sorted by name, arguments in the back end's parameter order. */
export const commandTable = {
  ack_manual_reminder_delivery: later([req("generation", "integer"), req("deliveryId", "string")], "bool"),
  adopt_pet: at([req("settings", "object"), rid], "PrivacyEnvelope<Snapshot>"),
  apply_public_settings: at(
    [req("patch", "object"), req("effective", "string"), rid, rev],
    "PrivacyEnvelope<Snapshot>",
  ),
  apply_salary_change: at([req("patch", "object"), req("effective", "string"), rid, rev], "PrivacyEnvelope<Snapshot>"),
  cancel_manual_reminder: at([req("id", "string"), rid, rev], "ManualReminder"),
  change_privacy_password: later(
    [req("currentPassword", "string"), req("newPassword", "string"), req("confirmation", "string")],
    "RecoveryCodeReply",
  ),
  claim_item: at(
    [req("itemId", "string"), rid, req("equipAfter", "boolean"), req("expectedCharacterId", "string")],
    "PrivacyEnvelope<Snapshot>",
  ),
  close_hover: later([], "null"),
  companion_heartbeat: at([req("generation", "integer")], "null"),
  companion_ready: at([req("generation", "integer"), req("ticket", "integer")], "null"),
  complete_manual_reminder: at([req("id", "string"), rid, rev], "ManualReminder"),
  complete_task: at([req("id", "string"), rid], "PrivacyEnvelope<TaskActionResult>"),
  create_manual_reminder: at([req("input", "any"), rid], "ManualReminder"),
  dismiss_reminder_delivery: later([req("generation", "integer")], "null"),
  dismiss_task_reminder: later([req("taskId", "string")], "null"),
  dismiss_work_reminder: later([req("reminderId", "string")], "null"),
  equip_item: at(
    [req("slot", "string"), opt("itemId", "string"), rid, req("expectedCharacterId", "string")],
    "PrivacyEnvelope<Snapshot>",
  ),
  equip_set: at([req("itemId", "string"), rid, req("expectedCharacterId", "string")], "PrivacyEnvelope<Snapshot>"),
  export_backup_file: later([], "string|null"),
  get_catalog: at([], "PrivacyEnvelope<CatalogEntry[]>"),
  get_collection_status: at([], "PrivacyEnvelope<CollectionStatus>"),
  get_idle_activity_settings: at([], "IdleActivityStatus"),
  get_pet_activity: at([], "PetActivity"),
  get_pet_visible: at([], "bool"),
  get_privacy_status: at([], "PrivacyStatus"),
  get_reminder_delivery: later([], "PrivacyEnvelope<ReminderDelivery>"),
  get_snapshot: at([], "PrivacyEnvelope<Snapshot>"),
  get_startup_status: at([], "AutostartStatus"),
  get_task_reminder: at([], "PrivacyEnvelope<DailyTask|null>"),
  get_work_reminder: at([], "WorkReminderEvent|null"),
  get_work_reminder_settings: at([], "WorkReminderSettings"),
  import_backup_file: later([], "PrivacyEnvelope<Snapshot>"),
  list_daily_tasks: at([], "PrivacyEnvelope<DailyTasks>"),
  list_manual_reminders: at([], "ManualReminder[]"),
  list_wallet_entries: at([req("limit", "integer")], "PrivacyEnvelope<WalletEntryView[]>"),
  lock_privacy: at([], "PrivacyStatus"),
  open_main: at([opt("section", "string")], "null"),
  pin_hover: later([req("pinned", "boolean")], "null"),
  preview_public_settings: at([req("patch", "object"), req("effective", "string")], "PrivacyEnvelope<SettingsChangePreview>"),
  preview_salary_change: at([req("patch", "object"), req("effective", "string")], "PrivacyEnvelope<SettingsChangePreview>"),
  preview_task_schedule: at([req("schedule", "any")], "TaskSchedulePreview"),
  purchase_item: at(
    [
      req("itemId", "string"),
      rid,
      req("equipAfter", "boolean"),
      req("expectedPriceMinor", "string"),
      req("expectedCharacterId", "string"),
    ],
    "PrivacyEnvelope<Snapshot>",
  ),
  quit_app: at([], "null"),
  recover_privacy: later(
    [req("recoveryCode", "string"), req("newPassword", "string"), req("confirmation", "string")],
    "RecoveryCodeReply",
  ),
  register_companion: at([req("movementScale", "number")], "u64"),
  reminder_delivery_interacting: at([req("generation", "integer"), req("active", "boolean")], "null"),
  reset_pet_position: at([], "null"),
  save_idle_activity_settings: later([req("enabled", "boolean")], "IdleActivityStatus"),
  save_task_schedule: at([req("schedule", "any"), rid], "PrivacyEnvelope<DailyTasks>"),
  save_task_schedule_patch: at([req("patch", "any"), req("expectedSchedule", "any"), rid], "PrivacyEnvelope<DailyTasks>"),
  save_work_reminder_settings: at([req("settings", "object")], "WorkReminderSettings"),
  set_hover_active: at([req("active", "boolean"), req("source", "string")], "null"),
  set_pet_visible: at([req("visible", "boolean")], "null"),
  set_startup_enabled: at([req("enabled", "boolean")], "AutostartStatus"),
  setup_privacy: later([req("password", "string"), req("confirmation", "string")], "RecoveryCodeReply"),
  skip_task: at([req("id", "string"), rid], "PrivacyEnvelope<TaskActionResult>"),
  snooze_manual_reminder: at([req("id", "string"), rid, rev], "ManualReminder"),
  snooze_task: at([req("id", "string"), rid], "PrivacyEnvelope<TaskActionResult>"),
  start_pet_drag: at([], "null"),
  switch_character: at([req("characterId", "string"), rid], "PrivacyEnvelope<Snapshot>"),
  task_reminder_interacting: at([req("active", "boolean")], "null"),
  unlock_privacy: later([req("password", "string")], "PrivacyStatus"),
  unregister_companion: at([req("generation", "integer")], "null"),
  update_manual_reminder: at([req("id", "string"), req("input", "any"), rid, rev], "ManualReminder"),
} as const satisfies Record<CommandName, CommandSpec>;

/** The events the back end sends and their payloads. */
export interface Events {
  daily_tasks_changed: null;
  hover_pinned_changed: boolean;
  manual_reminders_changed: null;
  navigate: string;
  pet_activity_changed: PetActivity;
  pet_visibility_changed: boolean;
  privacy_changed: PrivacyStatus;
  reminder_delivery_changed: null;
  state_changed: number;
  task_reminder_changed: null;
  work_reminder_changed: null;
}

export type EventName = keyof Events;

export const eventTable = {
  daily_tasks_changed: "null",
  hover_pinned_changed: "bool",
  manual_reminders_changed: "null",
  navigate: "string",
  pet_activity_changed: "PetActivity",
  pet_visibility_changed: "bool",
  privacy_changed: "PrivacyStatus",
  reminder_delivery_changed: "null",
  state_changed: "u64",
  task_reminder_changed: "null",
  work_reminder_changed: "null",
} as const satisfies Record<EventName, string>;
