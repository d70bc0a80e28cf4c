// The work reminder switches of the preferences page, read once per page; a failed read or save is
// the page's message. Saving one switch has its own mark, apart from the page's other writes.
import { useEffect, useRef, useState } from "react";
import { client } from "../client";
import type { WorkReminderSettings } from "../client/wire";
import { useLiveQuery } from "../data/useLiveQuery";
import { errorText } from "../format";
import type { PageWrite } from "./usePageWrite";

export const REMINDERS_SAVED_TEXT = "作息提醒已更新";

export interface WorkReminders {
  value: WorkReminderSettings | null;
  saving: boolean;
  save: (key: keyof WorkReminderSettings, on: boolean) => Promise<void>;
}

export function useWorkReminders(page: PageWrite): WorkReminders {
  const { setError, mounted } = page;
  const { show, clear } = page.toast;
  const [saving, setSaving] = useState(false);
  const savingNow = useRef(false);

  const query = useLiveQuery({ read: client.getWorkReminderSettings, refetchOnFocus: false });
  const value: WorkReminderSettings | null = query.data ?? null;
  useEffect(() => {
    if (query.error !== "") setError(query.error);
  }, [query.error, setError]);

  const save = async (key: keyof WorkReminderSettings, on: boolean) => {
    if (value === null || savingNow.current) return;
    savingNow.current = true;
    setSaving(true);
    setError("");
    clear();
    try {
      const saved = await client.saveWorkReminderSettings({ ...value, [key]: on });
      if (mounted.current) {
        query.set(saved);
        show(REMINDERS_SAVED_TEXT);
      }
    } catch (reason) {
      if (mounted.current) setError(errorText(reason));
    }
    savingNow.current = false;
    if (mounted.current) setSaving(false);
  };

  return { value, saving, save };
}
