// The preferences page's state and writes: one in-flight mark for every write of the page (set in
// the same step as the press, so a double press starts one write), the page error and toast, the
// routine drawer with its preview → apply flow, the pet-name editor, the display switches, the
// work-reminder switches, backup export and restore, and restoring the pet's position.
import { useCallback, useEffect, useRef, useState } from "react";
import { client } from "../client";
import type { Effective, Snapshot, WorkReminderSettings } from "../client/wire";
import { useActionFeedback } from "../controls";
import { useLiveQuery } from "../data/useLiveQuery";
import { errorText } from "../format";
import { usePrivacy } from "../privacy/PrivacyProvider";
import type { RequestSlot } from "./keptRequest";
import {
  addException,
  existingException,
  newException,
  removeException,
  type DayOverride,
  type PendingException,
  type SettingsCopy,
} from "./routine";
import {
  applyRequest,
  checkDraft,
  chooseEffective,
  dropPreview,
  editDraft,
  openDraft,
  setPending,
  type RoutineDraft,
} from "./routineDraft";
import {
  writeDisplay,
  writePetName,
  type DisplayKey,
  type SettingsWriterClient,
  type WriteAnswer,
} from "./settingsWriter";

export const ROUTINE_SAVED_TEXT = "日常作息已保存";
export const NAME_SAVED_TEXT = "宠物名已更新";
export const REMINDERS_SAVED_TEXT = "作息提醒已更新";
export const BACKUP_SAVED_TEXT = "备份已保存";
export const BACKUP_RESTORED_TEXT = "备份已恢复，收入已隐藏";
export const POSITION_RESTORED_TEXT = "桌宠位置已恢复";

export const settingsOf = (snapshot: Snapshot): SettingsCopy => snapshot.settings;

const writerClient: SettingsWriterClient = {
  previewPublicSettings: (patch, effective) => client.previewPublicSettings(patch, effective),
  applyPublicSettings: (patch, effective, requestId, expectedRevision) =>
    client.applyPublicSettings(patch, effective, requestId, expectedRevision),
  getSnapshot: () => client.getSnapshot(),
};

export interface NameEditor {
  editing: boolean;
  input: string;
  baseName: string;
  error: string;
}

const closedEditor: NameEditor = { editing: false, input: "", baseName: "", error: "" };

export function usePreferences(snapshot: Snapshot, onUpdate: (snapshot: Snapshot) => void) {
  const { status, requestUnlock } = usePrivacy();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [restoreOpen, setRestoreOpen] = useState(false);
  const [draft, setDraft] = useState<RoutineDraft>(() => openDraft(settingsOf(snapshot)));
  const [name, setName] = useState<NameEditor>(closedEditor);
  const [remindersSaving, setRemindersSaving] = useState(false);
  const toast = useActionFeedback(error);
  const { show, clear } = toast;

  const inFlight = useRef(false);
  const mounted = useRef(false);
  const latest = useRef(snapshot);
  latest.current = snapshot;
  const draftRef = useRef(draft);
  draftRef.current = draft;
  const epoch = useRef(status.epoch);
  epoch.current = status.epoch;
  const unlocked = useRef(status.unlocked);
  unlocked.current = status.unlocked;
  const nameSlot = useRef<RequestSlot>({ kept: null });
  const displaySlots = useRef<Record<DisplayKey, RequestSlot>>({
    alwaysOnTop: { kept: null },
    reduceMotion: { kept: null },
  });
  const remindersSavingRef = useRef(false);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const updateDraft = (next: (draft: RoutineDraft) => RoutineDraft) => {
    draftRef.current = next(draftRef.current);
    setDraft(draftRef.current);
  };

  // A lock or unlock makes a held preview stale: its figures were made under another protection state.
  useEffect(() => {
    updateDraft(dropPreview);
  }, [status.epoch, status.unlocked]);

  // Starts a write, or answers false while another runs.
  const begin = (): boolean => {
    if (inFlight.current) return false;
    inFlight.current = true;
    setBusy(true);
    return true;
  };
  const end = () => {
    inFlight.current = false;
    if (mounted.current) setBusy(false);
  };

  /** A snapshot handed back by a one-step writer is kept only when it is not older than the shell's. */
  const takeNewer = (next: Snapshot | null): boolean => {
    if (next === null || next.revision < latest.current.revision) return false;
    onUpdate(next);
    return true;
  };

  // The work reminder switches, read once per page; a failed read is the page's message.
  const reminderQuery = useLiveQuery({ read: client.getWorkReminderSettings, refetchOnFocus: false });
  const reminders: WorkReminderSettings | null = reminderQuery.data ?? null;
  useEffect(() => {
    if (reminderQuery.error !== "") setError(reminderQuery.error);
  }, [reminderQuery.error]);

  const saveReminder = async (key: keyof WorkReminderSettings, on: boolean) => {
    if (reminders === null || remindersSavingRef.current) return;
    remindersSavingRef.current = true;
    setRemindersSaving(true);
    setError("");
    clear();
    try {
      const saved = await client.saveWorkReminderSettings({ ...reminders, [key]: on });
      if (mounted.current) {
        reminderQuery.set(saved);
        show(REMINDERS_SAVED_TEXT);
      }
    } catch (reason) {
      if (mounted.current) setError(errorText(reason));
    }
    remindersSavingRef.current = false;
    if (mounted.current) setRemindersSaving(false);
  };

  // ---- The routine drawer ----

  const openRoutine = () => {
    if (inFlight.current) return;
    updateDraft((current) => openDraft(settingsOf(latest.current), current.kept));
    setError("");
    clear();
    setDrawerOpen(true);
  };

  const editRoutine = (changes: Partial<SettingsCopy>) => {
    updateDraft((current) => editDraft(current, changes));
    setError("");
  };

  const routine = {
    edit: editRoutine,
    setEffective: (effective: Effective) => updateDraft((current) => chooseEffective(current, effective)),
    addNewException: () =>
      updateDraft((current) => setPending(current, newException(latest.current.date, current.form))),
    editException: (entry: DayOverride) =>
      updateDraft((current) => setPending(current, existingException(entry, current.form))),
    changeException: (changes: Partial<PendingException>) =>
      updateDraft((current) => (current.pending ? setPending(current, { ...current.pending, ...changes }) : current)),
    cancelException: () => updateDraft((current) => setPending(current, null)),
    removeException: (date: string) =>
      editRoutine({ overrides: removeException(draftRef.current.form.overrides, date) }),
    commitException: () => {
      const current = draftRef.current;
      if (current.pending === null) return;
      const added = addException(current.pending, current.form.overrides);
      if (!added.ok) {
        setError(added.error);
        return;
      }
      updateDraft((value) => setPending(editDraft(value, { overrides: added.overrides }), null));
      setError("");
    },
  };

  const previewRoutine = async () => {
    if (inFlight.current) return;
    const checked = checkDraft(draftRef.current);
    if (!checked.ok) {
      setError(checked.error);
      return;
    }
    begin();
    setError("");
    const seenEpoch = epoch.current;
    try {
      const preview = await client.previewPublicSettings(checked.patch, draftRef.current.effective);
      if (mounted.current && epoch.current === seenEpoch) {
        updateDraft((current) => ({
          ...current,
          preview: {
            expectedRevision: preview.expectedRevision,
            effectiveAt: preview.effectiveAt,
            notice: preview.notice,
          },
        }));
      }
    } catch (reason) {
      if (mounted.current) setError(errorText(reason));
    }
    end();
  };

  const applyRoutine = async () => {
    if (inFlight.current || draftRef.current.preview === null) return;
    const request = applyRequest(draftRef.current);
    if (!request.ok) {
      setError(request.error);
      return;
    }
    updateDraft(() => request.draft);
    begin();
    setError("");
    const { patch, effective, requestId, expectedRevision } = request.args;
    try {
      const reply = await client.applyPublicSettings(patch, effective, requestId, expectedRevision);
      if (mounted.current) {
        onUpdate(reply);
        updateDraft(() => openDraft(settingsOf(reply)));
        setDrawerOpen(false);
        show(ROUTINE_SAVED_TEXT);
      }
    } catch (reason) {
      // The preview and the kept request stay: "确认保存" retries under the same request id.
      if (mounted.current) setError(errorText(reason));
    }
    end();
  };

  // ---- The pet-name editor ----

  const openName = () => {
    if (inFlight.current || restoreOpen) return;
    const current = latest.current.settings.petName;
    setName({ editing: true, input: current, baseName: current, error: "" });
    setError("");
    clear();
  };
  const typeName = (input: string) => setName((editor) => ({ ...editor, input, error: "" }));
  const cancelName = () => {
    if (inFlight.current) return;
    setName(closedEditor);
  };
  const saveName = async () => {
    if (!begin()) return;
    setName((editor) => ({ ...editor, error: "" }));
    const answer: WriteAnswer = await writePetName(writerClient, nameSlot.current, name.baseName, name.input);
    if (mounted.current) {
      takeNewer(answer.snapshot);
      if (answer.ok) {
        setName(closedEditor);
        show(NAME_SAVED_TEXT);
      } else {
        setName((editor) => ({ ...editor, error: answer.error }));
      }
    }
    end();
  };

  // ---- The display switches ----

  const switchDisplay = async (key: DisplayKey, on: boolean) => {
    if (inFlight.current || drawerOpen || restoreOpen || name.editing) return;
    begin();
    setError("");
    clear();
    const answer = await writeDisplay(writerClient, displaySlots.current[key], key, on);
    if (mounted.current) {
      if (answer.snapshot !== null && takeNewer(answer.snapshot)) {
        const taken = answer.snapshot;
        updateDraft((current) => openDraft(settingsOf(taken), current.kept));
      }
      if (answer.ok) show(`${key === "alwaysOnTop" ? "保持置顶" : "动态效果"}已${on ? "开启" : "关闭"}。`);
      else setError(answer.error);
    }
    end();
  };

  // ---- Backup ----

  const exportBackup = async () => {
    if (!unlocked.current) {
      requestUnlock();
      return;
    }
    if (!begin()) return;
    setError("");
    clear();
    try {
      const path = await client.exportBackupFile();
      if (mounted.current && path !== null) show(BACKUP_SAVED_TEXT);
    } catch (reason) {
      if (mounted.current) setError(errorText(reason));
    }
    end();
  };

  const askRestore = () => {
    setError("");
    if (!unlocked.current) {
      requestUnlock();
      return;
    }
    setRestoreOpen(true);
  };

  const confirmRestore = async () => {
    setError("");
    if (!unlocked.current) {
      requestUnlock();
      return;
    }
    if (!begin()) return;
    clear();
    try {
      const restored = await client.importBackupFile();
      if (mounted.current) {
        if (restored !== null) {
          onUpdate(restored);
          show(BACKUP_RESTORED_TEXT);
        }
        setRestoreOpen(false);
      }
    } catch (reason) {
      if (mounted.current) setError(errorText(reason));
    }
    end();
  };

  // ---- The pet's position: no share in the in-flight mark ----

  const resetPosition = useCallback(async () => {
    setError("");
    clear();
    try {
      await client.resetPetPosition();
      if (mounted.current) show(POSITION_RESTORED_TEXT);
    } catch (reason) {
      if (mounted.current) setError(errorText(reason));
    }
  }, [clear, show]);

  return {
    busy,
    error,
    toast,
    drawer: {
      open: drawerOpen,
      draft,
      openRoutine,
      close: () => setDrawerOpen(false),
      preview: previewRoutine,
      apply: applyRoutine,
      ...routine,
    },
    name: { ...name, open: openName, type: typeName, cancel: cancelName, save: saveName },
    switchDisplay,
    reminders: { value: reminders, saving: remindersSaving, save: saveReminder },
    backup: {
      restoreOpen,
      exportBackup,
      askRestore,
      confirmRestore,
      cancelRestore: () => setRestoreOpen(false),
    },
    resetPosition,
  };
}

export type PreferencesState = ReturnType<typeof usePreferences>;
