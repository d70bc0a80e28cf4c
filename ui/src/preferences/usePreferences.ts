// The preferences page's state and writes, one concern to a hook: the page's message and in-flight
// mark (usePageWrite), the routine drawer, the pet-name editor, the work-reminder switches and the
// backup; the display switches and restoring the pet's position are here.
import { useCallback, useState } from "react";
import { client } from "../client";
import type { Snapshot } from "../client/wire";
import { errorText } from "../format";
import { settingsRequestIds, writeDisplay, type DisplayKey, type SettingsWriterClient } from "./settingsWriter";
import { useBackup } from "./useBackup";
import { usePageWrite } from "./usePageWrite";
import { usePetNameEditor } from "./usePetNameEditor";
import { settingsOf, useRoutineDrawer } from "./useRoutineDrawer";
import { useWorkReminders } from "./useWorkReminders";

export const POSITION_RESTORED_TEXT = "桌宠位置已恢复";

const writerClient: SettingsWriterClient = {
  previewPublicSettings: (patch, effective) => client.previewPublicSettings(patch, effective),
  applyPublicSettings: (patch, effective, requestId, expectedRevision) =>
    client.applyPublicSettings(patch, effective, requestId, expectedRevision),
  getSnapshot: () => client.getSnapshot(),
};

export function usePreferences(snapshot: Snapshot, onUpdate: (snapshot: Snapshot) => void) {
  const page = usePageWrite(snapshot, onUpdate);
  const { setError, mounted, running, begin, end, takeNewer } = page;
  const { show, clear } = page.toast;
  const reminders = useWorkReminders(page);
  const backup = useBackup(page);
  const { drawer, restartOn } = useRoutineDrawer(page);
  const name = usePetNameEditor(page, writerClient, backup.restoreOpen);
  const [displayIds] = useState(() => ({ alwaysOnTop: settingsRequestIds(), reduceMotion: settingsRequestIds() }));

  // ---- The display switches ----

  const switchDisplay = async (key: DisplayKey, on: boolean) => {
    if (running() || drawer.open || backup.restoreOpen || name.editing) return;
    begin();
    setError("");
    clear();
    const answer = await writeDisplay(writerClient, displayIds[key], key, on);
    if (mounted.current) {
      if (answer.snapshot !== null && takeNewer(answer.snapshot)) restartOn(settingsOf(answer.snapshot));
      if (answer.ok) show(`${key === "alwaysOnTop" ? "保持置顶" : "动态效果"}已${on ? "开启" : "关闭"}。`);
      else setError(answer.error);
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
  }, [clear, show, setError, mounted]);

  return {
    busy: page.busy,
    error: page.error,
    toast: page.toast,
    drawer,
    name,
    switchDisplay,
    reminders,
    backup,
    resetPosition,
  };
}

export type PreferencesState = ReturnType<typeof usePreferences>;
