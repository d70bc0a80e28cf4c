// Whole reply records for tests, as the back end writes them on Monday 2 March 2026 at 10:32 in
// Shanghai (a working day, protection unlocked), each with a test's changes on top. The fake bridge
// refuses partial records, so tests build theirs here rather than writing a few keys by hand.
import {
  restingActivity,
  type CatalogItem,
  type DailyTask,
  type DailyTasks,
  type ManualReminder,
  type PetActivity,
  type PrivacyEnvelope,
  type PrivacyStatus,
  type Settings,
  type SettingsChangePreview,
  type Snapshot,
  type TaskActionResult,
} from "../wire";

export function privacyStatus(patch: Partial<PrivacyStatus> = {}): PrivacyStatus {
  return { configured: true, unlocked: true, remainingSeconds: 300, epoch: 1, retryAfterSeconds: 0, ...patch };
}

export const lockedStatus = (epoch = 1): PrivacyStatus =>
  privacyStatus({ unlocked: false, remainingSeconds: 0, epoch });

/** A reply in the privacy envelope; unlocked unless the test gives a status. */
export function envelope<T>(data: T, privacy: PrivacyStatus = privacyStatus()): PrivacyEnvelope<T> {
  return { data, privacy };
}

export function settingsRecord(patch: Partial<Settings> = {}): Settings {
  return {
    petName: "小禾",
    salaryMinor: "1200000",
    salaryBasis: "gross",
    workStart: "09:00",
    breakStart: "12:00",
    breakEnd: "13:30",
    workEnd: "18:00",
    weekdays: [1, 2, 3, 4, 5],
    timezone: "Asia/Shanghai",
    confirmedMonths: [],
    overrides: [],
    privacyMode: false,
    alwaysOnTop: true,
    reduceMotion: false,
    ...patch,
  };
}

/** A snapshot; `settings` in the patch changes only the settings it names. */
export function snapshotRecord(
  patch: Omit<Partial<Snapshot>, "settings"> & { settings?: Partial<Settings> } = {},
): Snapshot {
  const { settings, ...rest } = patch;
  return {
    settings: settingsRecord(settings),
    pendingSettings: null,
    adopted: true,
    revision: 1,
    now: "2026-03-02T02:32:00+00:00",
    clock: "10:32:00",
    date: "2026-03-02",
    state: "working",
    statusText: "工作中",
    countdownSeconds: 26880,
    dayWorkSeconds: 27000,
    dayElapsedSeconds: 5520,
    monthWorkSeconds: 594000,
    monthElapsedSeconds: 5520,
    progress: 20.4,
    earnedTodayMinor: "11152",
    earnedMonthMinor: "11152",
    perMinuteMinor: "121",
    hourlyMinor: "7273",
    dailyTargetMinor: "54545",
    wallet: { balanceMinor: "0", earnedMinor: "0", spentMinor: "0", taskEarnedMinor: "0" },
    growth: { todayPoints: 0, totalPoints: 0, level: 1, progress: 0, workTodayPoints: 0, taskTodayPoints: 0 },
    equipment: { skin: "skin.lilac", head: null, neck: null, face: null, clothes: null },
    ownedItemIds: ["character.tolv", "skin.lilac"],
    activeCharacterId: "tolv",
    ownedCharacterIds: ["tolv", "cat", "cat-mochi", "cat-ragdoll", "cat-bluebell"],
    equipmentByCharacter: { tolv: { skin: "skin.lilac", head: null, neck: null, face: null, clothes: null } },
    achievements: {
      startsAt: "2026-03-02T02:32:00+00:00",
      qualifiedDays: 0,
      currentStreak: 0,
      bestStreak: 0,
      todayQualified: false,
      todayCompletedTemplateIds: [],
    },
    calendarWarning: null,
    clockWarning: null,
    ...rest,
  };
}

/** A water occurrence due at 10:30, open until 10:40. */
export function dailyTaskRecord(patch: Partial<DailyTask> = {}): DailyTask {
  return {
    id: "task-water-1030",
    templateId: "water",
    slotKey: "work:60",
    title: "喝一杯水",
    description: "润润嗓子，休息一下眼睛。",
    time: "10:30",
    dueAt: "2026-03-02T02:30:00+00:00",
    rewardDeadline: "2026-03-02T02:40:00+00:00",
    availableAt: "2026-03-02T02:30:00+00:00",
    expiresAt: "2026-03-02T02:40:00+00:00",
    snoozeCount: 0,
    canSnooze: true,
    ruleVersion: 1,
    status: "pending",
    enabled: true,
    canComplete: true,
    rewardAvailable: true,
    reminderEligible: true,
    snoozedUntil: null,
    rewardGrowth: 10,
    rewardMinor: "2000",
    awardedGrowth: 0,
    awardedMinor: "0",
    ...patch,
  };
}

/** Today's care tasks: the three templates on, with the given occurrences. */
export function dailyTasksRecord(patch: Partial<DailyTasks> = {}): DailyTasks {
  return {
    date: "2026-03-02",
    now: "2026-03-02T02:32:00+00:00",
    schedule: {
      enabled: true,
      templates: [
        { id: "water", enabled: true, time: "10:30", intervalMinutes: 60 },
        { id: "lunch", enabled: true, time: "11:30", intervalMinutes: null },
        { id: "stretch", enabled: true, time: "09:30", intervalMinutes: 90 },
      ],
    },
    tasks: [],
    workingDay: true,
    remindersAllowed: true,
    todayGrowth: 0,
    todayRewardMinor: "0",
    completedCount: 0,
    statistics: {
      date: "2026-03-02",
      timeZone: "Asia/Shanghai",
      completedCount: 0,
      expiredCount: 0,
      settledCount: 0,
      completionRate: null,
      hasLegacyExclusions: false,
    },
    notice: null,
    ...patch,
  };
}

/** A care task action's reply: the snapshot and the day's tasks after it. */
export function taskActionResultRecord(tasks: DailyTasks, snapshot: Snapshot = snapshotRecord()): TaskActionResult {
  return { snapshot, tasks, awardedGrowth: 0, awardedMinor: "0", notice: "" };
}

export function manualReminderRecord(patch: Partial<ManualReminder> = {}): ManualReminder {
  return {
    id: "0b6f1c9e-2d4a-4f7b-9c1e-000000000001",
    title: "参加项目例会",
    mode: "absolute",
    minutes: null,
    dueAt: "2026-03-02T02:00:00Z",
    timeZone: "Asia/Shanghai",
    status: "pending",
    revision: 1,
    createdAt: "2026-03-01T01:00:00Z",
    updatedAt: "2026-03-01T01:00:00Z",
    resolvedAt: null,
    ...patch,
  };
}

/** The lilac skin every pet starts with. */
export function catalogItemRecord(patch: Partial<CatalogItem> = {}): CatalogItem {
  return {
    id: "skin.lilac",
    name: "薰衣草",
    slot: "skin",
    priceMinor: "0",
    description: "柔软的薰衣草色，领养时送给你。",
    color: "#c7b6e8",
    tag: "初始",
    kind: "single",
    rarity: "common",
    seriesId: "daily",
    applicableCharacters: ["tolv", "cat", "cat-mochi", "cat-ragdoll", "cat-bluebell", "dog", "moonbud"],
    acquisition: "initial",
    unlockCondition: null,
    componentIds: [],
    discountPercent: 100,
    assetKey: "skin.lilac",
    characterId: null,
    ...patch,
  };
}

export function petActivityRecord(patch: Partial<PetActivity> = {}): PetActivity {
  return { ...restingActivity, ...patch };
}

/** A settings preview from the snapshot now to the proposed one. */
export function settingsPreviewRecord(patch: Partial<SettingsChangePreview> = {}): SettingsChangePreview {
  return {
    current: snapshotRecord(),
    proposed: snapshotRecord(),
    effectiveAt: "2026-03-02T02:32:00+00:00",
    expectedRevision: 1,
    notice: "",
    ...patch,
  };
}
