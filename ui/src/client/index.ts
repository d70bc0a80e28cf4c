// The client command and event layer: one function per back-end command, the privacy helpers and
// one subscription per event the pages hear. Every status that passes through it feeds the page's
// privacy store, and envelope replies reach page code already unwrapped (amounts masked while the
// page counts the protection as locked).

import { loadPreflight } from "../characters/lazy";
import { maskMoney, PrivacyStatusStore } from "../privacy/store";
import { invoke, isDesktop, listen, type BridgeEvent, type Unlisten } from "./bridge";
import type { ArgsOf, CommandName, EventName, Events, ReplyOf } from "./commands";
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
  TaskSchedule,
  TaskSchedulePatch,
  WalletEntryView,
  WorkReminderSettings,
} from "./wire";

export { invoke, isDesktop, OUTSIDE_SHELL_TEXT, paintsOnCpu } from "./bridge";
export type { BridgeEvent, Unlisten } from "./bridge";
export { maskMoney } from "../privacy/store";

export const SUPERSEDED_SWITCH_TEXT = "已选择更新的角色";

type Unwrapped<R> = R extends PrivacyEnvelope<infer T> ? T : R;
type EnvelopeCommand = { [C in CommandName]: ReplyOf<C> extends PrivacyEnvelope<unknown> ? C : never }[CommandName];

/** The argument record without the parameters the caller left out: those are not sent at all. */
function pack<A extends object>(entries: A): A {
  return Object.fromEntries(Object.entries(entries).filter(([, value]) => value !== undefined)) as A;
}

/** Creates the per-page client: one privacy store, one privacy subscription, one switch chain. */
export function createClient(store = new PrivacyStatusStore()) {
  let privacySubscription: Promise<void> | null = null;
  let switchCounter = 0;
  let switchChain: Promise<unknown> = Promise.resolve();

  // The bridge answers with whatever the back end wrote; the command map says what that is.
  function plain<C extends CommandName>(command: C, args: ArgsOf<C>): Promise<ReplyOf<C>> {
    return invoke(command, args as Record<string, unknown>) as Promise<ReplyOf<C>>;
  }

  // Concurrent first users share one subscription; a failed one is forgotten so the next call
  // tries again.
  function ensurePrivacySubscription(): Promise<void> {
    if (!isDesktop()) return Promise.resolve();
    if (!privacySubscription) {
      privacySubscription = listen("privacy_changed", (event) => {
        store.accept(event.payload as PrivacyStatus);
      }).then(
        () => undefined,
        (error: unknown) => {
          privacySubscription = null;
          throw error;
        },
      );
    }
    return privacySubscription;
  }

  async function envelope<C extends EnvelopeCommand>(command: C, args: ArgsOf<C>): Promise<Unwrapped<ReplyOf<C>>> {
    await ensurePrivacySubscription();
    const reply = (await plain(command, args)) as PrivacyEnvelope<Unwrapped<ReplyOf<C>>>;
    return store.unwrap(reply);
  }

  async function statusWithCode<C extends "setup_privacy" | "change_privacy_password" | "recover_privacy">(
    command: C,
    args: ArgsOf<C>,
    notify: boolean,
  ): Promise<RecoveryCodeReply> {
    const reply = await plain(command, args);
    return { ...reply, privacy: store.accept(reply.privacy, notify) };
  }

  async function switchCharacterCall(characterId: string, requestId: string): Promise<Snapshot> {
    const ticket = ++switchCounter;
    const preflight = await loadPreflight();
    await preflight(characterId);
    const turn = switchChain.then(async () => {
      if (ticket !== switchCounter) throw new Error(SUPERSEDED_SWITCH_TEXT);
      return envelope("switch_character", { characterId, requestId });
    });
    switchChain = turn.then(
      () => undefined,
      () => undefined,
    );
    return turn;
  }

  function subscribe<E extends EventName>(event: E, handler: (event: BridgeEvent<Events[E]>) => void) {
    return listen(event, handler as (event: BridgeEvent) => void);
  }

  function subscribePayload<E extends EventName>(event: E, handler: (payload: Events[E]) => void) {
    return listen(event, (record) => handler(record.payload as Events[E]));
  }

  const client = {
    ackManualReminderDelivery: (generation: number, deliveryId: string) =>
      plain("ack_manual_reminder_delivery", { generation, deliveryId }),
    adoptPet: (settings: Settings, requestId: string) => envelope("adopt_pet", { settings, requestId }),
    applyPublicSettings: (
      patch: PublicSettingsPatch,
      effective: Effective,
      requestId: string,
      expectedRevision: number,
    ) => envelope("apply_public_settings", { patch, effective, requestId, expectedRevision }),
    applySalaryChange: (patch: SalaryPatch, effective: Effective, requestId: string, expectedRevision: number) =>
      envelope("apply_salary_change", { patch, effective, requestId, expectedRevision }),
    cancelManualReminder: (id: string, requestId: string, expectedRevision: number): Promise<ManualReminder> =>
      plain("cancel_manual_reminder", { id, requestId, expectedRevision }),
    changePrivacyPassword: (currentPassword: string, newPassword: string, confirmation: string) =>
      statusWithCode("change_privacy_password", { currentPassword, newPassword, confirmation }, false),
    claimItem: async (itemId: string, requestId: string, equipAfter: boolean, expectedCharacterId: string) => {
      if (equipAfter && itemId.startsWith("character.")) {
        const preflight = await loadPreflight();
        await preflight(itemId.slice("character.".length));
      }
      return envelope("claim_item", { itemId, requestId, equipAfter, expectedCharacterId });
    },
    closeHover: () => plain("close_hover", {}),
    completeManualReminder: (id: string, requestId: string, expectedRevision: number): Promise<ManualReminder> =>
      plain("complete_manual_reminder", { id, requestId, expectedRevision }),
    completeTask: (id: string, requestId: string): Promise<TaskActionResult> =>
      envelope("complete_task", { id, requestId }),
    createManualReminder: (input: ManualReminderInput, requestId: string): Promise<ManualReminder> =>
      plain("create_manual_reminder", { input, requestId }),
    dismissReminderDelivery: (generation: number) => plain("dismiss_reminder_delivery", { generation }),
    dismissTaskReminder: (taskId: string) => plain("dismiss_task_reminder", { taskId }),
    dismissWorkReminder: (reminderId: string) => plain("dismiss_work_reminder", { reminderId }),
    equipItem: (slot: string, itemId: string | null | undefined, requestId: string, expectedCharacterId: string) =>
      envelope("equip_item", pack({ slot, itemId, requestId, expectedCharacterId })),
    equipSet: (itemId: string, requestId: string, expectedCharacterId: string) =>
      envelope("equip_set", { itemId, requestId, expectedCharacterId }),
    exportBackupFile: () => plain("export_backup_file", {}),
    getCatalog: (): Promise<CatalogEntry[]> => envelope("get_catalog", {}),
    getCollectionStatus: (): Promise<CollectionStatus> => envelope("get_collection_status", {}),
    getDailyTasks: (): Promise<DailyTasks> => envelope("list_daily_tasks", {}),
    getIdleActivitySettings: (): Promise<IdleActivityStatus> => plain("get_idle_activity_settings", {}),
    getPetActivity: (): Promise<PetActivity> => plain("get_pet_activity", {}),
    getPetVisible: () => plain("get_pet_visible", {}),
    getPrivacyStatus: async (): Promise<PrivacyStatus> => {
      await ensurePrivacySubscription();
      return store.accept(await plain("get_privacy_status", {}));
    },
    getReminderDelivery: (): Promise<ReminderDelivery> => envelope("get_reminder_delivery", {}),
    getSnapshot: (): Promise<Snapshot> => envelope("get_snapshot", {}),
    getStartupStatus: (): Promise<AutostartStatus> => plain("get_startup_status", {}),
    getTaskReminder: () => envelope("get_task_reminder", {}),
    getWorkReminder: () => plain("get_work_reminder", {}),
    getWorkReminderSettings: (): Promise<WorkReminderSettings> => plain("get_work_reminder_settings", {}),
    importBackupFile: (): Promise<Snapshot | null> => envelope("import_backup_file", {}),
    listManualReminders: (): Promise<ManualReminder[]> => plain("list_manual_reminders", {}),
    listWalletEntries: (limit = 100): Promise<WalletEntryView[]> => envelope("list_wallet_entries", { limit }),
    lockPrivacy: async (): Promise<PrivacyStatus> => {
      // Hide the amounts at once; the back end's answer follows.
      store.lock();
      return store.accept(await plain("lock_privacy", {}));
    },
    openMain: (section?: string | null) => plain("open_main", { section: section ?? "dashboard" }),
    pinHover: (pinned: boolean) => plain("pin_hover", { pinned }),
    previewPublicSettings: (patch: PublicSettingsPatch, effective: Effective): Promise<SettingsChangePreview> =>
      envelope("preview_public_settings", { patch, effective }),
    previewSalaryChange: (patch: SalaryPatch, effective: Effective): Promise<SettingsChangePreview> =>
      envelope("preview_salary_change", { patch, effective }),
    previewTaskSchedule: (schedule: TaskSchedule) => plain("preview_task_schedule", { schedule }),
    purchaseItem: (
      itemId: string,
      requestId: string,
      equipAfter: boolean,
      expectedPriceMinor: string,
      expectedCharacterId: string,
    ) => envelope("purchase_item", { itemId, requestId, equipAfter, expectedPriceMinor, expectedCharacterId }),
    quitApp: () => plain("quit_app", {}),
    recoverPrivacy: (recoveryCode: string, newPassword: string, confirmation: string) =>
      statusWithCode("recover_privacy", { recoveryCode, newPassword, confirmation }, false),
    reminderDeliveryInteracting: (generation: number, active: boolean) =>
      plain("reminder_delivery_interacting", { generation, active }),
    resetPetPosition: () => plain("reset_pet_position", {}),
    saveIdleActivitySettings: (enabled: boolean): Promise<IdleActivityStatus> =>
      plain("save_idle_activity_settings", { enabled }),
    saveTaskSchedule: (schedule: TaskSchedule, requestId: string): Promise<DailyTasks> =>
      envelope("save_task_schedule", { schedule, requestId }),
    saveTaskSchedulePatch: (
      patch: TaskSchedulePatch,
      expectedSchedule: TaskSchedule,
      requestId: string,
    ): Promise<DailyTasks> => envelope("save_task_schedule_patch", { patch, expectedSchedule, requestId }),
    saveWorkReminderSettings: (settings: WorkReminderSettings) => plain("save_work_reminder_settings", { settings }),
    setHoverActive: (active: boolean, source: string) => plain("set_hover_active", { active, source }),
    setPetVisible: (visible: boolean) => plain("set_pet_visible", { visible }),
    setStartupEnabled: (enabled: boolean): Promise<AutostartStatus> => plain("set_startup_enabled", { enabled }),
    setupPrivacy: (password: string, confirmation: string) =>
      statusWithCode("setup_privacy", { password, confirmation }, true),
    skipTask: (id: string, requestId: string): Promise<TaskActionResult> => envelope("skip_task", { id, requestId }),
    snoozeManualReminder: (id: string, requestId: string, expectedRevision: number): Promise<ManualReminder> =>
      plain("snooze_manual_reminder", { id, requestId, expectedRevision }),
    snoozeTask: (id: string, requestId: string): Promise<TaskActionResult> =>
      envelope("snooze_task", { id, requestId }),
    startPetDrag: () => plain("start_pet_drag", {}),
    switchCharacter: switchCharacterCall,
    taskReminderInteracting: (active: boolean) => plain("task_reminder_interacting", { active }),
    unlockPrivacy: async (password: string): Promise<PrivacyStatus> =>
      store.accept(await plain("unlock_privacy", { password }), true),
    updateManualReminder: (
      id: string,
      input: ManualReminderInput,
      requestId: string,
      expectedRevision: number,
    ): Promise<ManualReminder> => plain("update_manual_reminder", { id, input, requestId, expectedRevision }),

    isDesktop,
    currentPrivacyStatus: () => store.current(),
    forcePrivacyLock: () => store.lock(),
    maskMoney,

    onDailyTasksChanged: (handler: (event: BridgeEvent<null>) => void) => subscribe("daily_tasks_changed", handler),
    onHoverPinnedChanged: (handler: (pinned: boolean) => void) => subscribePayload("hover_pinned_changed", handler),
    onManualRemindersChanged: (handler: (event: BridgeEvent<null>) => void) =>
      subscribe("manual_reminders_changed", handler),
    onNavigate: (handler: (section: string) => void) => subscribePayload("navigate", handler),
    onPetActivityChanged: (handler: (activity: PetActivity) => void) =>
      subscribePayload("pet_activity_changed", handler),
    onPetVisibilityChanged: (handler: (visible: boolean) => void) =>
      subscribePayload("pet_visibility_changed", handler),
    onPrivacyChanged: async (handler: (view: PrivacyStatus) => void): Promise<Unlisten> => {
      const remove = store.subscribe(handler);
      try {
        await ensurePrivacySubscription();
      } catch (error) {
        remove();
        throw error;
      }
      return remove;
    },
    onReminderDeliveryChanged: (handler: (event: BridgeEvent<null>) => void) =>
      subscribe("reminder_delivery_changed", handler),
    onStateChanged: (handler: (event: BridgeEvent<number | null>) => void) => subscribe("state_changed", handler),
    onTaskReminderChanged: (handler: (event: BridgeEvent<null>) => void) => subscribe("task_reminder_changed", handler),
    onWorkReminderChanged: (handler: (event: BridgeEvent<null>) => void) => subscribe("work_reminder_changed", handler),
  } as const;

  return Object.freeze(client);
}

export type Client = ReturnType<typeof createClient>;

/** The page's client namespace, created with the page. */
export const client: Client = createClient();

export type { ArgsOf };
