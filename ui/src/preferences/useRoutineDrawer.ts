// The routine drawer of the preferences page: its working draft, the exception being added, and the
// preview → apply flow under one of the page's writes. The drawer's request id is kept for the
// previewed payload, so "确认保存" pressed again after a failure sends the same id; every edit of
// the form forgets it.
import { useEffect, useRef, useState } from "react";
import { client } from "../client";
import type { Effective, Snapshot } from "../client/wire";
import { errorText } from "../format";
import { usePrivacy } from "../privacy/PrivacyProvider";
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
import { settingsRequestIds } from "./settingsWriter";
import type { PageWrite } from "./usePageWrite";

export const ROUTINE_SAVED_TEXT = "日常作息已保存";

export const settingsOf = (snapshot: Snapshot): SettingsCopy => snapshot.settings;

export function useRoutineDrawer(page: PageWrite) {
  const { status } = usePrivacy();
  const { setError, mounted, latest, running, begin, end } = page;
  const { show, clear } = page.toast;
  const [open, setOpen] = useState(false);
  const [draft, setDraft] = useState<RoutineDraft>(() => openDraft(settingsOf(latest.current)));
  const draftRef = useRef(draft);
  draftRef.current = draft;
  const epoch = useRef(status.epoch);
  epoch.current = status.epoch;
  const [ids] = useState(() => settingsRequestIds());

  const updateDraft = (next: (draft: RoutineDraft) => RoutineDraft) => {
    draftRef.current = next(draftRef.current);
    setDraft(draftRef.current);
  };

  // A lock or unlock makes a held preview stale: its figures were made under another protection state.
  useEffect(() => {
    updateDraft(dropPreview);
  }, [status.epoch, status.unlocked]);

  const openRoutine = () => {
    if (running()) return;
    updateDraft(() => openDraft(settingsOf(latest.current)));
    setError("");
    clear();
    setOpen(true);
  };

  const editRoutine = (changes: Partial<SettingsCopy>) => {
    ids.forget();
    updateDraft((current) => editDraft(current, changes));
    setError("");
  };

  const exceptions = {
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
      ids.forget();
      updateDraft((value) => setPending(editDraft(value, { overrides: added.overrides }), null));
      setError("");
    },
  };

  const preview = async () => {
    if (running()) return;
    const checked = checkDraft(draftRef.current);
    if (!checked.ok) {
      setError(checked.error);
      return;
    }
    begin();
    setError("");
    const seenEpoch = epoch.current;
    try {
      const reply = await client.previewPublicSettings(checked.patch, draftRef.current.effective);
      if (mounted.current && epoch.current === seenEpoch) {
        updateDraft((current) => ({
          ...current,
          preview: {
            expectedRevision: reply.expectedRevision,
            effectiveAt: reply.effectiveAt,
            notice: reply.notice,
          },
        }));
      }
    } catch (reason) {
      if (mounted.current) setError(errorText(reason));
    }
    end();
  };

  const apply = async () => {
    if (running() || draftRef.current.preview === null) return;
    const request = applyRequest(draftRef.current, ids);
    if (!request.ok) {
      setError(request.error);
      return;
    }
    begin();
    setError("");
    const { patch, effective, requestId, expectedRevision } = request.args;
    try {
      const reply = await client.applyPublicSettings(patch, effective, requestId, expectedRevision);
      ids.forget();
      if (mounted.current) {
        page.onUpdate(reply);
        updateDraft(() => openDraft(settingsOf(reply)));
        setOpen(false);
        show(ROUTINE_SAVED_TEXT);
      }
    } catch (reason) {
      // The preview and the kept request stay: "确认保存" retries under the same request id.
      if (mounted.current) setError(errorText(reason));
    }
    end();
  };

  return {
    drawer: {
      open,
      draft,
      openRoutine,
      close: () => setOpen(false),
      preview,
      apply,
      edit: editRoutine,
      setEffective: (effective: Effective) => updateDraft((current) => chooseEffective(current, effective)),
      ...exceptions,
    },
    /** The settings in force changed while the drawer is closed: it opens on them next time. */
    restartOn: (settings: SettingsCopy) => updateDraft(() => openDraft(settings)),
  };
}

export type RoutineDrawerState = ReturnType<typeof useRoutineDrawer>["drawer"];
