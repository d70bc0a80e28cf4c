// The routine drawer's working state and its steps: open, edit, choose when the change takes
// effect, hold a preview, and build the apply request under the drawer's kept request id.
import type { Effective } from "../client/wire";
import type { RequestKeeper } from "../data/requestKeeper";
import {
  checkRoutine,
  settingsCopy,
  type CheckResult,
  type PendingException,
  type SettingsCopy,
  type SettingsPatch,
} from "./routine";

/** What the page keeps of a settings preview. */
export interface HeldPreview {
  expectedRevision: number;
  effectiveAt: string;
  notice: string;
}

export interface RoutineDraft {
  form: SettingsCopy;
  baseline: SettingsCopy;
  preview: HeldPreview | null;
  effective: Effective;
  pending: PendingException | null;
}

/** A drawer freshly opened on the settings in force. */
export function openDraft(settings: SettingsCopy): RoutineDraft {
  return {
    form: settingsCopy(settings),
    baseline: settingsCopy(settings),
    preview: null,
    effective: "now",
    pending: null,
  };
}

/** Every edit of the form values drops the held preview (the drawer forgets its kept request too). */
export function editDraft(draft: RoutineDraft, changes: Partial<SettingsCopy>): RoutineDraft {
  return { ...draft, form: { ...draft.form, ...changes }, preview: null };
}

/** Changing "生效时间" drops the held preview only. */
export function chooseEffective(draft: RoutineDraft, effective: Effective): RoutineDraft {
  return { ...draft, effective, preview: null };
}

export function dropPreview(draft: RoutineDraft): RoutineDraft {
  return draft.preview === null ? draft : { ...draft, preview: null };
}

export function setPending(draft: RoutineDraft, pending: PendingException | null): RoutineDraft {
  return { ...draft, pending };
}

export function checkDraft(draft: RoutineDraft): CheckResult {
  return checkRoutine(draft.form, draft.baseline, draft.pending);
}

export interface ApplyArgs {
  patch: SettingsPatch;
  effective: Effective;
  requestId: string;
  expectedRevision: number;
}

/**
 * The apply request for the held preview: the checks run again, then the drawer's request id is kept
 * for [patch, effective, expectedRevision], so pressing "确认保存" again after a failure sends the
 * same request id.
 */
export function applyRequest(
  draft: RoutineDraft,
  ids: RequestKeeper,
): { ok: true; args: ApplyArgs } | { ok: false; error: string } {
  if (draft.preview === null) return { ok: false, error: "" };
  const checked = checkDraft(draft);
  if (!checked.ok) return checked;
  const { expectedRevision } = draft.preview;
  const requestId = ids.idFor(JSON.stringify([checked.patch, draft.effective, expectedRevision]));
  return { ok: true, args: { patch: checked.patch, effective: draft.effective, requestId, expectedRevision } };
}
