// The one typed map of the back end's commands and events. `Commands` gives each command's
// argument record and raw reply (as it crosses the bridge, before any unwrapping); `commandTable`
// is its run-time mirror, in the back end's own words, which the contract test compares with
// `tolv-host --describe`. The two are checked against each other when this file compiles: every
// argument key of `Commands` is in the table, with a matching type and the same optional and
// nullable flags, and the table names no other key.

import type {
  Effective,
  ManualReminderInput,
  PetActivity,
  PrivacyStatus,
  PublicSettingsPatch,
  SalaryPatch,
  Settings,
  TaskSchedule,
  TaskSchedulePatch,
  WorkReminderSettings,
} from "./wire";
import type { Records } from "./wire";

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
  /** The reply's kind as the back end describes it, e.g. "Snapshot envelope", "ManualReminder[]". */
  reply: string;
}

type None = Record<never, never>;
type Envelope<T> = { data: T; privacy: PrivacyStatus };
type TaskAction = { args: { id: string; requestId: string }; reply: Envelope<Records["TaskActionResult"]> };
type ManualAction = {
  args: { id: string; requestId: string; expectedRevision: number };
  reply: Records["ManualReminder"];
};

/** Arguments and raw replies of every command. */
export interface Commands {
  ack_manual_reminder_delivery: { args: { generation: number; deliveryId: string }; reply: boolean };
  adopt_pet: { args: { settings: Settings; requestId: string }; reply: Envelope<Records["Snapshot"]> };
  apply_public_settings: {
    args: { patch: PublicSettingsPatch; effective: Effective; requestId: string; expectedRevision: number };
    reply: Envelope<Records["Snapshot"]>;
  };
  apply_salary_change: {
    args: { patch: SalaryPatch; effective: Effective; requestId: string; expectedRevision: number };
    reply: Envelope<Records["Snapshot"]>;
  };
  cancel_manual_reminder: ManualAction;
  change_privacy_password: {
    args: { currentPassword: string; newPassword: string; confirmation: string };
    reply: Records["RecoveryCodeReply"];
  };
  claim_item: {
    args: { itemId: string; requestId: string; equipAfter: boolean; expectedCharacterId: string };
    reply: Envelope<Records["Snapshot"]>;
  };
  close_hover: { args: None; reply: null };
  companion_heartbeat: { args: { generation: number }; reply: null };
  companion_ready: { args: { generation: number; ticket: number }; reply: null };
  complete_manual_reminder: ManualAction;
  complete_task: TaskAction;
  create_manual_reminder: { args: { input: ManualReminderInput; requestId: string }; reply: Records["ManualReminder"] };
  dismiss_reminder_delivery: { args: { generation: number }; reply: null };
  dismiss_task_reminder: { args: { taskId: string }; reply: null };
  dismiss_work_reminder: { args: { reminderId: string }; reply: null };
  equip_item: {
    args: { slot: string; itemId?: string | null; requestId: string; expectedCharacterId: string };
    reply: Envelope<Records["Snapshot"]>;
  };
  equip_set: {
    args: { itemId: string; requestId: string; expectedCharacterId: string };
    reply: Envelope<Records["Snapshot"]>;
  };
  export_backup_file: { args: None; reply: string | null };
  get_catalog: { args: None; reply: Envelope<Records["CatalogItem"][]> };
  get_collection_status: { args: None; reply: Envelope<Records["CollectionStatus"]> };
  get_idle_activity_settings: { args: None; reply: Records["IdleActivityStatus"] };
  get_pet_activity: { args: None; reply: PetActivity };
  get_pet_visible: { args: None; reply: boolean };
  get_privacy_status: { args: None; reply: PrivacyStatus };
  get_reminder_delivery: { args: None; reply: Envelope<Records["ReminderDelivery"]> };
  get_snapshot: { args: None; reply: Envelope<Records["Snapshot"]> };
  get_startup_status: { args: None; reply: Records["AutostartStatus"] };
  get_task_reminder: { args: None; reply: Envelope<Records["DailyTask"] | null> };
  get_work_reminder: { args: None; reply: Records["WorkReminderEvent"] | null };
  get_work_reminder_settings: { args: None; reply: WorkReminderSettings };
  import_backup_file: { args: None; reply: Envelope<Records["Snapshot"] | null> };
  list_daily_tasks: { args: None; reply: Envelope<Records["DailyTasks"]> };
  list_manual_reminders: { args: None; reply: Records["ManualReminder"][] };
  list_wallet_entries: { args: { limit: number }; reply: Envelope<Records["WalletEntryView"][]> };
  lock_privacy: { args: None; reply: PrivacyStatus };
  open_main: { args: { section?: string | null }; reply: null };
  pin_hover: { args: { pinned: boolean }; reply: null };
  preview_public_settings: {
    args: { patch: PublicSettingsPatch; effective: Effective };
    reply: Envelope<Records["SettingsChangePreview"]>;
  };
  preview_salary_change: {
    args: { patch: SalaryPatch; effective: Effective };
    reply: Envelope<Records["SettingsChangePreview"]>;
  };
  preview_task_schedule: { args: { schedule: TaskSchedule }; reply: Records["TaskSchedulePreview"] };
  purchase_item: {
    args: {
      itemId: string;
      requestId: string;
      equipAfter: boolean;
      expectedPriceMinor: string;
      expectedCharacterId: string;
    };
    reply: Envelope<Records["Snapshot"]>;
  };
  quit_app: { args: None; reply: null };
  recover_privacy: {
    args: { recoveryCode: string; newPassword: string; confirmation: string };
    reply: Records["RecoveryCodeReply"];
  };
  register_companion: { args: { movementScale: number }; reply: number };
  reminder_delivery_interacting: { args: { generation: number; active: boolean }; reply: null };
  reset_pet_position: { args: None; reply: null };
  save_idle_activity_settings: { args: { enabled: boolean }; reply: Records["IdleActivityStatus"] };
  save_task_schedule: { args: { schedule: TaskSchedule; requestId: string }; reply: Envelope<Records["DailyTasks"]> };
  save_task_schedule_patch: {
    args: { patch: TaskSchedulePatch; expectedSchedule: TaskSchedule; requestId: string };
    reply: Envelope<Records["DailyTasks"]>;
  };
  save_work_reminder_settings: { args: { settings: WorkReminderSettings }; reply: WorkReminderSettings };
  set_hover_active: { args: { active: boolean; source: string }; reply: null };
  set_pet_visible: { args: { visible: boolean }; reply: null };
  set_startup_enabled: { args: { enabled: boolean }; reply: Records["AutostartStatus"] };
  setup_privacy: { args: { password: string; confirmation: string }; reply: Records["RecoveryCodeReply"] };
  skip_task: TaskAction;
  snooze_manual_reminder: ManualAction;
  snooze_task: TaskAction;
  start_pet_drag: { args: None; reply: null };
  switch_character: { args: { characterId: string; requestId: string }; reply: Envelope<Records["Snapshot"]> };
  task_reminder_interacting: { args: { active: boolean }; reply: null };
  unlock_privacy: { args: { password: string }; reply: PrivacyStatus };
  unregister_companion: { args: { generation: number }; reply: null };
  update_manual_reminder: {
    args: { id: string; input: ManualReminderInput; requestId: string; expectedRevision: number };
    reply: Records["ManualReminder"];
  };
}

export type CommandName = keyof Commands;
export type ArgsOf<C extends CommandName> = Commands[C]["args"];
export type ReplyOf<C extends CommandName> = Commands[C]["reply"];

const arg = <const K extends string, const T extends ArgType>(key: K, type: T) =>
  ({ key, type, optional: false, nullable: false }) as const;
// "Optional text": a value, null, or the key left out.
const opt = <const K extends string, const T extends ArgType>(key: K, type: T) =>
  ({ key, type, optional: true, nullable: true }) as const;
const at = <const A extends readonly ArgSpec[], const R extends string>(args: A, reply: R) =>
  ({ mode: "immediate", args, reply }) as const;
const later = <const A extends readonly ArgSpec[], const R extends string>(args: A, reply: R) =>
  ({ mode: "deferred", args, reply }) as const;

const rev = arg("expectedRevision", "integer");
const rid = arg("requestId", "string");

/** The run-time table, sorted by name, arguments in the back end's parameter order. */
export const commandTable = {
  ack_manual_reminder_delivery: later([arg("generation", "integer"), arg("deliveryId", "string")], "boolean"),
  adopt_pet: at([arg("settings", "object"), rid], "Snapshot envelope"),
  apply_public_settings: at([arg("patch", "object"), arg("effective", "string"), rid, rev], "Snapshot envelope"),
  apply_salary_change: at([arg("patch", "object"), arg("effective", "string"), rid, rev], "Snapshot envelope"),
  cancel_manual_reminder: at([arg("id", "string"), rid, rev], "ManualReminder"),
  change_privacy_password: later(
    [arg("currentPassword", "string"), arg("newPassword", "string"), arg("confirmation", "string")],
    "RecoveryCodeReply",
  ),
  claim_item: at(
    [arg("itemId", "string"), rid, arg("equipAfter", "boolean"), arg("expectedCharacterId", "string")],
    "Snapshot envelope",
  ),
  close_hover: later([], "null"),
  companion_heartbeat: at([arg("generation", "integer")], "null"),
  companion_ready: at([arg("generation", "integer"), arg("ticket", "integer")], "null"),
  complete_manual_reminder: at([arg("id", "string"), rid, rev], "ManualReminder"),
  complete_task: at([arg("id", "string"), rid], "TaskActionResult envelope"),
  create_manual_reminder: at([arg("input", "object"), rid], "ManualReminder"),
  dismiss_reminder_delivery: later([arg("generation", "integer")], "null"),
  dismiss_task_reminder: later([arg("taskId", "string")], "null"),
  dismiss_work_reminder: later([arg("reminderId", "string")], "null"),
  equip_item: at(
    [arg("slot", "string"), opt("itemId", "string"), rid, arg("expectedCharacterId", "string")],
    "Snapshot envelope",
  ),
  equip_set: at([arg("itemId", "string"), rid, arg("expectedCharacterId", "string")], "Snapshot envelope"),
  export_backup_file: later([], "string | null"),
  get_catalog: at([], "CatalogItem[] envelope"),
  get_collection_status: at([], "CollectionStatus envelope"),
  get_idle_activity_settings: at([], "IdleActivityStatus"),
  get_pet_activity: at([], "PetActivity"),
  get_pet_visible: at([], "boolean"),
  get_privacy_status: at([], "PrivacyStatus"),
  get_reminder_delivery: later([], "ReminderDelivery envelope"),
  get_snapshot: at([], "Snapshot envelope"),
  get_startup_status: at([], "AutostartStatus"),
  get_task_reminder: at([], "DailyTask | null envelope"),
  get_work_reminder: at([], "WorkReminderEvent | null"),
  get_work_reminder_settings: at([], "WorkReminderSettings"),
  import_backup_file: later([], "Snapshot | null envelope"),
  list_daily_tasks: at([], "DailyTasks envelope"),
  list_manual_reminders: at([], "ManualReminder[]"),
  list_wallet_entries: at([arg("limit", "integer")], "WalletEntryView[] envelope"),
  lock_privacy: at([], "PrivacyStatus"),
  open_main: at([opt("section", "string")], "null"),
  pin_hover: later([arg("pinned", "boolean")], "null"),
  preview_public_settings: at([arg("patch", "object"), arg("effective", "string")], "SettingsChangePreview envelope"),
  preview_salary_change: at([arg("patch", "object"), arg("effective", "string")], "SettingsChangePreview envelope"),
  preview_task_schedule: at([arg("schedule", "object")], "TaskSchedulePreview"),
  purchase_item: at(
    [
      arg("itemId", "string"),
      rid,
      arg("equipAfter", "boolean"),
      arg("expectedPriceMinor", "string"),
      arg("expectedCharacterId", "string"),
    ],
    "Snapshot envelope",
  ),
  quit_app: at([], "null"),
  recover_privacy: later(
    [arg("recoveryCode", "string"), arg("newPassword", "string"), arg("confirmation", "string")],
    "RecoveryCodeReply",
  ),
  register_companion: at([arg("movementScale", "number")], "integer"),
  reminder_delivery_interacting: at([arg("generation", "integer"), arg("active", "boolean")], "null"),
  reset_pet_position: at([], "null"),
  save_idle_activity_settings: later([arg("enabled", "boolean")], "IdleActivityStatus"),
  save_task_schedule: at([arg("schedule", "object"), rid], "DailyTasks envelope"),
  save_task_schedule_patch: at([arg("patch", "object"), arg("expectedSchedule", "object"), rid], "DailyTasks envelope"),
  save_work_reminder_settings: at([arg("settings", "object")], "WorkReminderSettings"),
  set_hover_active: at([arg("active", "boolean"), arg("source", "string")], "null"),
  set_pet_visible: at([arg("visible", "boolean")], "null"),
  set_startup_enabled: at([arg("enabled", "boolean")], "AutostartStatus"),
  setup_privacy: later([arg("password", "string"), arg("confirmation", "string")], "RecoveryCodeReply"),
  skip_task: at([arg("id", "string"), rid], "TaskActionResult envelope"),
  snooze_manual_reminder: at([arg("id", "string"), rid, rev], "ManualReminder"),
  snooze_task: at([arg("id", "string"), rid], "TaskActionResult envelope"),
  start_pet_drag: at([], "null"),
  switch_character: at([arg("characterId", "string"), rid], "Snapshot envelope"),
  task_reminder_interacting: at([arg("active", "boolean")], "null"),
  unlock_privacy: later([arg("password", "string")], "PrivacyStatus"),
  unregister_companion: at([arg("generation", "integer")], "null"),
  update_manual_reminder: at([arg("id", "string"), arg("input", "object"), rid, rev], "ManualReminder"),
} as const satisfies { readonly [C in CommandName]: CommandSpec & { args: readonly ArgSpecOf<ArgsOf<C>>[] } };

// The compile-time half of the check: the spec an argument of type A[K] may have, and the keys
// of `Commands` that the table leaves out (none may be).
type TypesOf<V> = [V] extends [string]
  ? "string"
  : [V] extends [boolean]
    ? "boolean"
    : [V] extends [number]
      ? "integer" | "number"
      : [V] extends [readonly unknown[]]
        ? "array"
        : "object";
type ArgSpecOf<A> = {
  [K in keyof A & string]-?: {
    key: K;
    type: TypesOf<NonNullable<A[K]>> | "any";
    optional: object extends Pick<A, K> ? true : false;
    nullable: null extends A[K] ? true : false;
  };
}[keyof A & string];
type Unlisted = {
  [C in CommandName]: Exclude<keyof ArgsOf<C>, (typeof commandTable)[C]["args"][number]["key"]>;
}[CommandName];
const everyArgumentListed: [Unlisted] extends [never] ? true : Unlisted = true;
void everyArgumentListed;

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
  state_changed: number | null;
  task_reminder_changed: null;
  work_reminder_changed: null;
}

export type EventName = keyof Events;

/** Each event's payload as the back end describes it. */
export const eventTable = {
  daily_tasks_changed: "null",
  hover_pinned_changed: "boolean",
  manual_reminders_changed: "null",
  navigate: "string",
  pet_activity_changed: "PetActivity",
  pet_visibility_changed: "boolean",
  privacy_changed: "PrivacyStatus",
  reminder_delivery_changed: "null",
  state_changed: "integer | null",
  task_reminder_changed: "null",
  work_reminder_changed: "null",
} as const satisfies Record<EventName, string>;
