// The one-step settings writers behind the pet name and the two display switches: preview the one
// key, write it only when it is not in force already, and, when a call fails, look at a fresh
// snapshot, since a write whose reply was lost may still have been made. Each writer keeps its
// request ids in a `RequestKeeper` of its own that holds the newest payload only.
import type { Effective, SettingsChangePreview, Snapshot } from "../client/wire";
import { RequestKeeper } from "../data/requestKeeper";
import { errorText } from "../format";
import type { SettingsPatch } from "./routine";

export const NAME_LENGTH_TEXT = "宠物名需为1—24个字符。";
export const NAME_MOVED_TEXT = "宠物名已在其他位置更新，请取消后重新修改。";
export const NAME_MAX_CODE_POINTS = 24;
export const NAME_COUNTER_FROM = 20;

/** What a writer reads of a settings preview. */
export type PreviewReply = Pick<SettingsChangePreview, "current" | "expectedRevision">;

export interface SettingsWriterClient {
  previewPublicSettings(patch: SettingsPatch, effective: Effective): Promise<PreviewReply>;
  applyPublicSettings(
    patch: SettingsPatch,
    effective: Effective,
    requestId: string,
    expectedRevision: number,
  ): Promise<Snapshot>;
  getSnapshot(): Promise<Snapshot>;
}

export interface WriteAnswer {
  ok: boolean;
  snapshot: Snapshot | null;
  /** The text to show on failure (already passed through `errorText`); empty on success. */
  error: string;
}

/** A settings writer's request ids: the newest payload's is kept until it is written. */
export const settingsRequestIds = (makeId?: () => string): RequestKeeper =>
  new RequestKeeper({ newestOnly: true, makeId });

type WritableKey = "petName" | "alwaysOnTop" | "reduceMotion";

/** Code points, so that a character outside the basic plane counts as one. */
export function codePointCount(text: string): number {
  return [...text].length;
}

/** The name counter under the editor: shown from 20 code points of the trimmed input, invalid above 24. */
export function nameCounter(input: string): { text: string; invalid: boolean } | null {
  const count = codePointCount(input.trim());
  if (count < NAME_COUNTER_FROM) return null;
  return { text: `${count}/${NAME_MAX_CODE_POINTS}`, invalid: count > NAME_MAX_CODE_POINTS };
}

const holds = (snapshot: Snapshot | null, key: WritableKey, wanted: string | boolean) =>
  snapshot !== null && snapshot.settings[key] === wanted;

async function writeOne(
  client: SettingsWriterClient,
  ids: RequestKeeper,
  key: WritableKey,
  wanted: string | boolean,
  baseName: string | null,
): Promise<WriteAnswer> {
  const patch = { [key]: wanted } as SettingsPatch;
  let firstFailure: unknown;
  try {
    const preview = await client.previewPublicSettings(patch, "now");
    if (holds(preview.current, key, wanted)) {
      ids.forget();
      return { ok: true, snapshot: preview.current, error: "" };
    }
    if (baseName !== null && preview.current.settings.petName !== baseName) {
      return { ok: false, snapshot: preview.current, error: NAME_MOVED_TEXT };
    }
    const requestId = ids.idFor(JSON.stringify([patch, "now", preview.expectedRevision]));
    const reply = await client.applyPublicSettings(patch, "now", requestId, preview.expectedRevision);
    ids.forget();
    return { ok: true, snapshot: reply, error: "" };
  } catch (reason) {
    firstFailure = reason;
  }
  const fresh = await client.getSnapshot().catch(() => null);
  if (holds(fresh, key, wanted)) {
    ids.forget();
    return { ok: true, snapshot: fresh, error: "" };
  }
  // The kept request stays, so the same change against the same revision goes again under its id.
  return { ok: false, snapshot: fresh, error: errorText(firstFailure) };
}

/** Saves the pet name typed in the editor that was opened on `baseName`. */
export function writePetName(
  client: SettingsWriterClient,
  ids: RequestKeeper,
  baseName: string,
  input: string,
): Promise<WriteAnswer> {
  const wanted = input.trim();
  const length = codePointCount(wanted);
  if (length === 0 || length > NAME_MAX_CODE_POINTS) {
    return Promise.resolve({ ok: false, snapshot: null, error: NAME_LENGTH_TEXT });
  }
  return writeOne(client, ids, "petName", wanted, baseName);
}

export type DisplayKey = "alwaysOnTop" | "reduceMotion";

/**
 * Saves a display switch's new position. "动态效果" shows motion effects, the inverse of the stored
 * `reduceMotion`.
 */
export function writeDisplay(
  client: SettingsWriterClient,
  ids: RequestKeeper,
  key: DisplayKey,
  switchOn: boolean,
): Promise<WriteAnswer> {
  const wanted = key === "reduceMotion" ? !switchOn : switchOn;
  return writeOne(client, ids, key, wanted, null);
}
