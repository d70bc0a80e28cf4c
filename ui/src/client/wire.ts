// The records that cross the page bridge, as the back end writes them, and a run-time table of
// each record's keys. The table is checked against the interface when this file compiles (same
// keys, kinds, optional and nullable) and against `tolv-host --describe` by the contract test, so
// the interfaces, the tables and the back end's record declarations cannot drift apart. The fake
// bridge of the page tests checks replies against the same tables.
//
// Money is decimal text of minor units. The six salary-derived amounts are null while the privacy
// protection hides them (`masked` in the table: the back end or the page's own mask puts the null
// there); every other amount always has a value. Counts, revisions, generations and tickets are
// numbers; instants are RFC 3339 texts.

export type Money = string | null;

// ------------------------------------------------------------------------------ the key tables

export type FieldKind = "string" | "integer" | "number" | "boolean" | "object" | "array" | "any";

export interface FieldSpec {
  kind: FieldKind;
  /** The record the value (or each element of an array) is. */
  record?: RecordName;
  /** The key may be left out. */
  optional: boolean;
  /** The value may be null. */
  nullable: boolean;
  /** A salary-derived amount: null while the privacy protection is locked, though never nullable. */
  masked?: boolean;
}

type Kinds<V> = [V] extends [string]
  ? "string"
  : [V] extends [boolean]
    ? "boolean"
    : [V] extends [number]
      ? "integer" | "number"
      : [V] extends [readonly unknown[]]
        ? "array"
        : [V] extends [object]
          ? "object"
          : "any";

/** The spec a key of T must have: its kind from the value's type, its flags from `?` and `| null`. */
type SpecFor<T, K extends keyof T> = {
  kind: unknown extends T[K] ? "any" : Kinds<NonNullable<T[K]>>;
  record?: RecordName;
  optional: object extends Pick<T, K> ? true : false;
  nullable: null extends T[K] ? boolean : false;
  masked?: boolean;
};

/** A complete key table of T: every key, and no other. */
export type KeyTable<T> = { readonly [K in keyof T]-?: SpecFor<T, K> };

const spec = <K extends FieldKind>(kind: K) => ({ kind, optional: false as const, nullable: false as const });
const str = spec("string");
const int = spec("integer");
const num = spec("number");
const bool = spec("boolean");
const strings = spec("array");
const record = (name: RecordName) => ({ ...spec("object"), record: name });
const records = (name: RecordName) => ({ ...spec("array"), record: name });
const orNull = <F extends FieldSpec>(field: F) => ({ ...field, nullable: true as const });
const omittable = <F extends FieldSpec>(field: F) => ({ ...field, optional: true as const });
const masked = { ...str, nullable: false as const, masked: true as const };

// ------------------------------------------------------------------------------ privacy

export interface PrivacyStatus {
  configured: boolean;
  unlocked: boolean;
  remainingSeconds: number;
  epoch: number;
  retryAfterSeconds: number;
}

export interface PrivacyEnvelope<T> {
  data: T;
  privacy: PrivacyStatus;
}

/** The reply of setup_privacy, change_privacy_password and recover_privacy. */
export interface RecoveryCodeReply {
  privacy: PrivacyStatus;
  recoveryCode: string;
}

const privacyStatusKeys = {
  configured: bool,
  unlocked: bool,
  remainingSeconds: int,
  epoch: int,
  retryAfterSeconds: int,
} as const satisfies KeyTable<PrivacyStatus>;

const recoveryCodeReplyKeys = {
  privacy: record("PrivacyStatus"),
  recoveryCode: str,
} as const satisfies KeyTable<RecoveryCodeReply>;

// ------------------------------------------------------------------------------ settings and snapshot

export type DayState = "before" | "working" | "lunch" | "off" | "rest" | "unconfigured";
export type Effective = "now" | "nextMonth";

/** A day that works differently from the weekly pattern. */
export interface DayOverride {
  date: string;
  working: boolean;
  workStart: string | null;
  breakStart: string | null;
  breakEnd: string | null;
  workEnd: string | null;
}

export interface Settings {
  petName: string;
  salaryMinor: Money;
  salaryBasis: string;
  workStart: string;
  breakStart: string;
  breakEnd: string;
  workEnd: string;
  weekdays: number[];
  timezone: string;
  confirmedMonths: string[];
  overrides: DayOverride[];
  privacyMode: boolean;
  alwaysOnTop: boolean;
  reduceMotion: boolean;
}

/** A change of everything but the salary: a present key replaces that setting whole. */
export interface PublicSettingsPatch {
  petName?: string;
  workStart?: string;
  breakStart?: string;
  breakEnd?: string;
  workEnd?: string;
  weekdays?: number[];
  timezone?: string;
  confirmedMonths?: string[];
  overrides?: DayOverride[];
  alwaysOnTop?: boolean;
  reduceMotion?: boolean;
}

export interface SalaryPatch {
  salaryMinor: string;
  salaryBasis: string;
}

export interface Wallet {
  balanceMinor: string;
  earnedMinor: string;
  spentMinor: string;
  taskEarnedMinor: string;
}

export interface Growth {
  todayPoints: number;
  totalPoints: number;
  level: number;
  progress: number;
  workTodayPoints: number;
  taskTodayPoints: number;
}

/** What the pet wears: an item id per slot, or null for an empty slot. */
export interface Equipment {
  skin: string;
  head: string | null;
  neck: string | null;
  face: string | null;
  clothes: string | null;
}

export interface AchievementProgress {
  startsAt: string | null;
  qualifiedDays: number;
  currentStreak: number;
  bestStreak: number;
  todayQualified: boolean;
  todayCompletedTemplateIds: string[];
}

export interface Snapshot {
  settings: Settings;
  pendingSettings: Settings | null;
  adopted: boolean;
  revision: number;
  now: string;
  clock: string;
  date: string;
  state: DayState;
  statusText: string;
  countdownSeconds: number | null;
  dayWorkSeconds: number;
  dayElapsedSeconds: number;
  monthWorkSeconds: number;
  monthElapsedSeconds: number;
  progress: number;
  earnedTodayMinor: Money;
  earnedMonthMinor: Money;
  perMinuteMinor: Money;
  hourlyMinor: Money;
  dailyTargetMinor: Money;
  wallet: Wallet;
  growth: Growth;
  equipment: Equipment;
  ownedItemIds: string[];
  activeCharacterId: string;
  ownedCharacterIds: string[];
  equipmentByCharacter: Record<string, Equipment>;
  achievements: AchievementProgress;
  calendarWarning: string | null;
  clockWarning: string | null;
}

export interface SettingsChangePreview {
  current: Snapshot;
  proposed: Snapshot;
  effectiveAt: string;
  expectedRevision: number;
  notice: string;
}

const dayOverrideKeys = {
  date: str,
  working: bool,
  workStart: orNull(str),
  breakStart: orNull(str),
  breakEnd: orNull(str),
  workEnd: orNull(str),
} as const satisfies KeyTable<DayOverride>;

const settingsKeys = {
  petName: str,
  salaryMinor: masked,
  salaryBasis: str,
  workStart: str,
  breakStart: str,
  breakEnd: str,
  workEnd: str,
  weekdays: strings,
  timezone: str,
  confirmedMonths: strings,
  overrides: records("DayOverride"),
  privacyMode: bool,
  alwaysOnTop: bool,
  reduceMotion: bool,
} as const satisfies KeyTable<Settings>;

const publicSettingsPatchKeys = {
  petName: omittable(str),
  workStart: omittable(str),
  breakStart: omittable(str),
  breakEnd: omittable(str),
  workEnd: omittable(str),
  weekdays: omittable(strings),
  timezone: omittable(str),
  confirmedMonths: omittable(strings),
  overrides: omittable(records("DayOverride")),
  alwaysOnTop: omittable(bool),
  reduceMotion: omittable(bool),
} as const satisfies KeyTable<PublicSettingsPatch>;

const salaryPatchKeys = { salaryMinor: str, salaryBasis: str } as const satisfies KeyTable<SalaryPatch>;

const walletKeys = {
  balanceMinor: str,
  earnedMinor: str,
  spentMinor: str,
  taskEarnedMinor: str,
} as const satisfies KeyTable<Wallet>;

const growthKeys = {
  todayPoints: int,
  totalPoints: int,
  level: int,
  progress: num,
  workTodayPoints: int,
  taskTodayPoints: int,
} as const satisfies KeyTable<Growth>;

const equipmentKeys = {
  skin: str,
  head: orNull(str),
  neck: orNull(str),
  face: orNull(str),
  clothes: orNull(str),
} as const satisfies KeyTable<Equipment>;

const achievementProgressKeys = {
  startsAt: orNull(str),
  qualifiedDays: int,
  currentStreak: int,
  bestStreak: int,
  todayQualified: bool,
  todayCompletedTemplateIds: strings,
} as const satisfies KeyTable<AchievementProgress>;

const snapshotKeys = {
  settings: record("Settings"),
  pendingSettings: orNull(record("Settings")),
  adopted: bool,
  revision: int,
  now: str,
  clock: str,
  date: str,
  state: str,
  statusText: str,
  countdownSeconds: orNull(int),
  dayWorkSeconds: int,
  dayElapsedSeconds: int,
  monthWorkSeconds: int,
  monthElapsedSeconds: int,
  progress: num,
  earnedTodayMinor: masked,
  earnedMonthMinor: masked,
  perMinuteMinor: masked,
  hourlyMinor: masked,
  dailyTargetMinor: masked,
  wallet: record("Wallet"),
  growth: record("Growth"),
  equipment: record("Equipment"),
  ownedItemIds: strings,
  activeCharacterId: str,
  ownedCharacterIds: strings,
  // A map from character id to that character's outfit.
  equipmentByCharacter: spec("object"),
  achievements: record("AchievementProgress"),
  calendarWarning: orNull(str),
  clockWarning: orNull(str),
} as const satisfies KeyTable<Snapshot>;

const settingsChangePreviewKeys = {
  current: record("Snapshot"),
  proposed: record("Snapshot"),
  effectiveAt: str,
  expectedRevision: int,
  notice: str,
} as const satisfies KeyTable<SettingsChangePreview>;

// ------------------------------------------------------------------------------ collection and wallet

export interface UnlockCondition {
  kind: string;
  target: number;
}

/** One entry of the collection catalogue. */
export interface CatalogItem {
  id: string;
  name: string;
  slot: string;
  priceMinor: string;
  description: string;
  color: string;
  tag: string;
  kind: string;
  rarity: string;
  seriesId: string;
  applicableCharacters: string[];
  acquisition: string;
  unlockCondition: UnlockCondition | null;
  componentIds: string[];
  discountPercent: number;
  assetKey: string;
  characterId: string | null;
}

export type CatalogEntry = CatalogItem;

export interface CollectionItemStatus {
  itemId: string;
  owned: boolean;
  compatible: boolean;
  canPurchase: boolean;
  claimable: boolean;
  missingComponentIds: string[];
  priceMinor: string;
  conditionProgress: number;
  conditionTarget: number;
  blockedReason: string | null;
}

export interface CollectionStatus {
  snapshot: Snapshot;
  items: CollectionItemStatus[];
}

/** One row of the coin ledger. */
export interface WalletEntryView {
  id: number;
  kind: string;
  amountMinor: string;
  description: string;
  createdAt: string;
}

const unlockConditionKeys = { kind: str, target: int } as const satisfies KeyTable<UnlockCondition>;

const catalogItemKeys = {
  id: str,
  name: str,
  slot: str,
  priceMinor: str,
  description: str,
  color: str,
  tag: str,
  kind: str,
  rarity: str,
  seriesId: str,
  applicableCharacters: strings,
  acquisition: str,
  unlockCondition: orNull(record("UnlockCondition")),
  componentIds: strings,
  discountPercent: int,
  assetKey: str,
  characterId: orNull(str),
} as const satisfies KeyTable<CatalogItem>;

const collectionItemStatusKeys = {
  itemId: str,
  owned: bool,
  compatible: bool,
  canPurchase: bool,
  claimable: bool,
  missingComponentIds: strings,
  priceMinor: str,
  conditionProgress: int,
  conditionTarget: int,
  blockedReason: orNull(str),
} as const satisfies KeyTable<CollectionItemStatus>;

const collectionStatusKeys = {
  snapshot: record("Snapshot"),
  items: records("CollectionItemStatus"),
} as const satisfies KeyTable<CollectionStatus>;

const walletEntryViewKeys = {
  id: int,
  kind: str,
  amountMinor: str,
  description: str,
  createdAt: str,
} as const satisfies KeyTable<WalletEntryView>;

// ------------------------------------------------------------------------------ care tasks

export type TaskTemplateId = "water" | "lunch" | "stretch";
export type TaskStatus = "pending" | "snoozed" | "completed" | "skipped" | "expired";

export interface TaskTemplate {
  id: string;
  enabled: boolean;
  /** "HH:MM": the lunch time. */
  time: string;
  /** The spacing of water and stretch in work minutes. */
  intervalMinutes: number | null;
}

export interface TaskSchedule {
  enabled: boolean;
  templates: TaskTemplate[];
}

/** Exactly one of the two keys: the master switch or one whole template. */
export interface TaskSchedulePatch {
  enabled?: boolean;
  template?: TaskTemplate;
}

export interface TaskSchedulePreview {
  schedule: TaskSchedule;
  notice: string;
}

export interface DailyTaskStatistics {
  date: string;
  timeZone: string;
  completedCount: number;
  expiredCount: number;
  settledCount: number;
  completionRate: number | null;
  hasLegacyExclusions: boolean;
}

/** One occurrence of a care template today. */
export interface DailyTask {
  id: string;
  templateId: string;
  slotKey: string;
  title: string;
  description: string;
  time: string;
  dueAt: string;
  rewardDeadline: string;
  availableAt: string;
  expiresAt: string;
  snoozeCount: number;
  canSnooze: boolean;
  ruleVersion: number;
  status: TaskStatus;
  enabled: boolean;
  canComplete: boolean;
  rewardAvailable: boolean;
  reminderEligible: boolean;
  snoozedUntil: string | null;
  rewardGrowth: number;
  rewardMinor: string;
  awardedGrowth: number;
  awardedMinor: string;
}

export interface DailyTasks {
  date: string;
  now: string;
  schedule: TaskSchedule;
  tasks: DailyTask[];
  workingDay: boolean;
  remindersAllowed: boolean;
  todayGrowth: number;
  todayRewardMinor: string;
  completedCount: number;
  statistics: DailyTaskStatistics;
  notice: string | null;
}

export interface TaskActionResult {
  snapshot: Snapshot;
  tasks: DailyTasks;
  awardedGrowth: number;
  awardedMinor: string;
  notice: string;
}

const taskTemplateKeys = {
  id: str,
  enabled: bool,
  time: str,
  intervalMinutes: orNull(int),
} as const satisfies KeyTable<TaskTemplate>;

const taskScheduleKeys = {
  enabled: bool,
  templates: records("TaskTemplate"),
} as const satisfies KeyTable<TaskSchedule>;

const taskSchedulePatchKeys = {
  enabled: omittable(bool),
  template: omittable(record("TaskTemplate")),
} as const satisfies KeyTable<TaskSchedulePatch>;

const taskSchedulePreviewKeys = {
  schedule: record("TaskSchedule"),
  notice: str,
} as const satisfies KeyTable<TaskSchedulePreview>;

const dailyTaskStatisticsKeys = {
  date: str,
  timeZone: str,
  completedCount: int,
  expiredCount: int,
  settledCount: int,
  completionRate: orNull(int),
  hasLegacyExclusions: bool,
} as const satisfies KeyTable<DailyTaskStatistics>;

const dailyTaskKeys = {
  id: str,
  templateId: str,
  slotKey: str,
  title: str,
  description: str,
  time: str,
  dueAt: str,
  rewardDeadline: str,
  availableAt: str,
  expiresAt: str,
  snoozeCount: int,
  canSnooze: bool,
  ruleVersion: int,
  status: str,
  enabled: bool,
  canComplete: bool,
  rewardAvailable: bool,
  reminderEligible: bool,
  snoozedUntil: orNull(str),
  rewardGrowth: int,
  rewardMinor: str,
  awardedGrowth: int,
  awardedMinor: str,
} as const satisfies KeyTable<DailyTask>;

const dailyTasksKeys = {
  date: str,
  now: str,
  schedule: record("TaskSchedule"),
  tasks: records("DailyTask"),
  workingDay: bool,
  remindersAllowed: bool,
  todayGrowth: int,
  todayRewardMinor: str,
  completedCount: int,
  statistics: record("DailyTaskStatistics"),
  notice: orNull(str),
} as const satisfies KeyTable<DailyTasks>;

const taskActionResultKeys = {
  snapshot: record("Snapshot"),
  tasks: record("DailyTasks"),
  awardedGrowth: int,
  awardedMinor: str,
  notice: str,
} as const satisfies KeyTable<TaskActionResult>;

// ------------------------------------------------------------------------------ reminders

export type ManualReminderStatus = "pending" | "completed" | "cancelled";
export type ManualReminderMode = "relative" | "absolute";

/** One of the user's own reminders. */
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

/** What the add and edit form sends: minutes from now, or a local date and time in a zone. */
export type ManualReminderInput =
  | { title: string; mode: "relative"; minutes: number; timeZone: string }
  | { title: string; mode: "absolute"; dueAt: string; timeZone: string };

/** The user's own reminders that came due together, as one card of the reminder window holds them. */
export interface ManualDelivery {
  id: string;
  claimedAt: string;
  leaseUntil: string;
  reminders: ManualReminder[];
  totalCount: number;
}

export interface WorkReminderSettings {
  lunchEnabled: boolean;
  offEnabled: boolean;
}

/** A lunch or end-of-work reminder that has come due. */
export interface WorkReminderEvent {
  id: string;
  occurredAt: string;
  kind: string;
  title: string;
  message: string;
}

/** How the shell settled a card while it was shown (another window acted on it, say). */
export interface ReminderResolution {
  kind: string;
  title: string;
  message: string;
}

/** The reminder window's card: at most one of the three parts is shown (manual, work, then task). */
export interface ReminderDelivery {
  generation: number;
  task: DailyTask | null;
  work: WorkReminderEvent | null;
  manual: ManualDelivery | null;
  resolution: ReminderResolution | null;
}

const manualReminderKeys = {
  id: str,
  title: str,
  mode: str,
  minutes: orNull(int),
  dueAt: str,
  timeZone: str,
  status: str,
  revision: int,
  createdAt: str,
  updatedAt: str,
  resolvedAt: orNull(str),
} as const satisfies KeyTable<ManualReminder>;

const manualDeliveryKeys = {
  id: str,
  claimedAt: str,
  leaseUntil: str,
  reminders: records("ManualReminder"),
  totalCount: int,
} as const satisfies KeyTable<ManualDelivery>;

const workReminderSettingsKeys = {
  lunchEnabled: bool,
  offEnabled: bool,
} as const satisfies KeyTable<WorkReminderSettings>;

const workReminderEventKeys = {
  id: str,
  occurredAt: str,
  kind: str,
  title: str,
  message: str,
} as const satisfies KeyTable<WorkReminderEvent>;

const reminderResolutionKeys = { kind: str, title: str, message: str } as const satisfies KeyTable<ReminderResolution>;

const reminderDeliveryKeys = {
  generation: int,
  task: orNull(record("DailyTask")),
  work: orNull(record("WorkReminderEvent")),
  manual: orNull(record("ManualDelivery")),
  resolution: orNull(record("ReminderResolution")),
} as const satisfies KeyTable<ReminderDelivery>;

// ------------------------------------------------------------------------------ pet and shell

export interface PetActivity {
  activity: string;
  /** 1 facing right, -1 facing left. */
  facing: number;
  active: boolean;
  speed: number;
  visible: boolean;
  dragging: boolean;
  preparing: boolean;
  generation: number;
  ticket: number;
  sequence: number;
}

/** What the pet does before the shell has published anything: resting, facing right. */
export const restingActivity: PetActivity = {
  activity: "rest",
  facing: 1,
  active: false,
  speed: 0,
  visible: true,
  dragging: false,
  preparing: false,
  generation: 0,
  ticket: 0,
  sequence: 0,
};

export interface IdleActivityStatus {
  supported: boolean;
  enabled: boolean;
}

export interface AutostartStatus {
  supported: boolean;
  enabled: boolean;
  needsRepair: boolean;
  disabledBySystem: boolean;
}

const petActivityKeys = {
  activity: str,
  facing: int,
  active: bool,
  speed: num,
  visible: bool,
  dragging: bool,
  preparing: bool,
  generation: int,
  ticket: int,
  sequence: int,
} as const satisfies KeyTable<PetActivity>;

const idleActivityStatusKeys = { supported: bool, enabled: bool } as const satisfies KeyTable<IdleActivityStatus>;

const autostartStatusKeys = {
  supported: bool,
  enabled: bool,
  needsRepair: bool,
  disabledBySystem: bool,
} as const satisfies KeyTable<AutostartStatus>;

// ------------------------------------------------------------------------------ the registry

/** Every record by the name the back end's description gives it. */
export interface Records {
  AchievementProgress: AchievementProgress;
  AutostartStatus: AutostartStatus;
  CatalogItem: CatalogItem;
  CollectionItemStatus: CollectionItemStatus;
  CollectionStatus: CollectionStatus;
  DailyTask: DailyTask;
  DailyTaskStatistics: DailyTaskStatistics;
  DailyTasks: DailyTasks;
  DayOverride: DayOverride;
  Equipment: Equipment;
  Growth: Growth;
  IdleActivityStatus: IdleActivityStatus;
  ManualDelivery: ManualDelivery;
  ManualReminder: ManualReminder;
  PetActivity: PetActivity;
  PrivacyStatus: PrivacyStatus;
  PublicSettingsPatch: PublicSettingsPatch;
  RecoveryCodeReply: RecoveryCodeReply;
  ReminderDelivery: ReminderDelivery;
  ReminderResolution: ReminderResolution;
  SalaryPatch: SalaryPatch;
  Settings: Settings;
  SettingsChangePreview: SettingsChangePreview;
  Snapshot: Snapshot;
  TaskActionResult: TaskActionResult;
  TaskSchedule: TaskSchedule;
  TaskSchedulePatch: TaskSchedulePatch;
  TaskSchedulePreview: TaskSchedulePreview;
  TaskTemplate: TaskTemplate;
  UnlockCondition: UnlockCondition;
  Wallet: Wallet;
  WalletEntryView: WalletEntryView;
  WorkReminderEvent: WorkReminderEvent;
  WorkReminderSettings: WorkReminderSettings;
}

export type RecordName = keyof Records;

export const recordKeys: { readonly [N in RecordName]: KeyTable<Records[N]> } = {
  AchievementProgress: achievementProgressKeys,
  AutostartStatus: autostartStatusKeys,
  CatalogItem: catalogItemKeys,
  CollectionItemStatus: collectionItemStatusKeys,
  CollectionStatus: collectionStatusKeys,
  DailyTask: dailyTaskKeys,
  DailyTaskStatistics: dailyTaskStatisticsKeys,
  DailyTasks: dailyTasksKeys,
  DayOverride: dayOverrideKeys,
  Equipment: equipmentKeys,
  Growth: growthKeys,
  IdleActivityStatus: idleActivityStatusKeys,
  ManualDelivery: manualDeliveryKeys,
  ManualReminder: manualReminderKeys,
  PetActivity: petActivityKeys,
  PrivacyStatus: privacyStatusKeys,
  PublicSettingsPatch: publicSettingsPatchKeys,
  RecoveryCodeReply: recoveryCodeReplyKeys,
  ReminderDelivery: reminderDeliveryKeys,
  ReminderResolution: reminderResolutionKeys,
  SalaryPatch: salaryPatchKeys,
  Settings: settingsKeys,
  SettingsChangePreview: settingsChangePreviewKeys,
  Snapshot: snapshotKeys,
  TaskActionResult: taskActionResultKeys,
  TaskSchedule: taskScheduleKeys,
  TaskSchedulePatch: taskSchedulePatchKeys,
  TaskSchedulePreview: taskSchedulePreviewKeys,
  TaskTemplate: taskTemplateKeys,
  UnlockCondition: unlockConditionKeys,
  Wallet: walletKeys,
  WalletEntryView: walletEntryViewKeys,
  WorkReminderEvent: workReminderEventKeys,
  WorkReminderSettings: workReminderSettingsKeys,
};

// ------------------------------------------------------------------------------ checking a value

function kindMatches(kind: FieldKind, value: unknown): boolean {
  switch (kind) {
    case "string":
      return typeof value === "string";
    case "integer":
      return Number.isInteger(value);
    case "number":
      return typeof value === "number" && Number.isFinite(value);
    case "boolean":
      return typeof value === "boolean";
    case "array":
      return Array.isArray(value);
    case "object":
      return value !== null && typeof value === "object" && !Array.isArray(value);
    case "any":
      return true;
  }
}

/**
 * Where `value` departs from record `name` (at every depth), as "path: problem" lines; empty when
 * it is a well-formed record. Used by the fake bridge to refuse a test's malformed reply.
 */
export function recordProblems(name: RecordName, value: unknown, path: string = name): string[] {
  if (value === null || typeof value !== "object" || Array.isArray(value)) return [`${path}: not an object`];
  const table = recordKeys[name] as Readonly<Record<string, FieldSpec>>;
  const held = value as Record<string, unknown>;
  const problems: string[] = [];
  for (const key of Object.keys(held)) if (!(key in table)) problems.push(`${path}.${key}: not a key of ${name}`);
  for (const [key, field] of Object.entries(table)) {
    const at = `${path}.${key}`;
    if (!(key in held) || held[key] === undefined) {
      if (!field.optional) problems.push(`${at}: missing`);
      continue;
    }
    const inner = held[key];
    if (inner === null) {
      if (!field.nullable && !field.masked) problems.push(`${at}: null`);
      continue;
    }
    if (!kindMatches(field.kind, inner)) {
      problems.push(`${at}: not ${field.kind}`);
      continue;
    }
    if (field.record === undefined) continue;
    if (Array.isArray(inner))
      inner.forEach((item, i) => problems.push(...recordProblems(field.record!, item, `${at}[${i}]`)));
    else problems.push(...recordProblems(field.record, inner, at));
  }
  return problems;
}

const primitiveKinds: Readonly<Record<string, (value: unknown) => boolean>> = {
  null: (value) => value === null,
  boolean: (value) => typeof value === "boolean",
  integer: (value) => Number.isInteger(value),
  number: (value) => typeof value === "number" && Number.isFinite(value),
  string: (value) => typeof value === "string",
};

/**
 * Where `value` departs from a reply or payload kind as the back end describes it ("Snapshot
 * envelope", "ManualReminder[]", "DailyTask | null envelope", "boolean", …); empty when it fits.
 */
export function kindProblems(kind: string, value: unknown, path = "reply"): string[] {
  if (kind.endsWith(" envelope")) {
    if (value === null || typeof value !== "object") return [`${path}: not a privacy envelope`];
    const { data, privacy, ...rest } = value as Record<string, unknown>;
    return [
      ...Object.keys(rest).map((key) => `${path}.${key}: not a key of the privacy envelope`),
      ...recordProblems("PrivacyStatus", privacy, `${path}.privacy`),
      ...kindProblems(kind.slice(0, -" envelope".length), data, `${path}.data`),
    ];
  }
  if (kind.endsWith(" | null"))
    return value === null ? [] : kindProblems(kind.slice(0, -" | null".length), value, path);
  if (kind.endsWith("[]")) {
    if (!Array.isArray(value)) return [`${path}: not an array`];
    return value.flatMap((item, i) => kindProblems(kind.slice(0, -2), item, `${path}[${i}]`));
  }
  const primitive = primitiveKinds[kind];
  if (primitive) return primitive(value) ? [] : [`${path}: not ${kind}`];
  if (kind in recordKeys) return recordProblems(kind as RecordName, value, path);
  return [`${path}: unknown kind ${kind}`];
}
