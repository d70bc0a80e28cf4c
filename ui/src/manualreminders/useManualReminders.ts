// The list of the user's own reminders for the main window: read at mounting, on every change
// event, every 15 seconds and on window focus (a live query), and written one operation at a time
// with request ids kept per payload, so that a retried write is replayed by the back end instead
// of done twice. The list's error is the read's and the writes' alike.
import { useCallback } from "react";
import { client } from "../client";
import { useIdempotentWrite, WriteInFlightError } from "../data/useIdempotentWrite";
import { useLiveQuery } from "../data/useLiveQuery";
import { useLatest, useMountedRef } from "../data/useMounted";
import { errorText } from "../format";
import { mergeManualReminder } from "./time";
import type { ManualReminder, ManualReminderAction, ManualReminderInput } from "./types";

export const REFRESH_MS = 15_000;
export { WRITE_IN_FLIGHT_TEXT } from "../data/useIdempotentWrite";

export interface ManualReminderFeedback {
  /** Shows a success message (the page's toast). */
  show: (message: string) => void;
  /** Called when a write starts: the page clears its error and its toast. */
  clear: () => void;
}

export interface ManualReminderList {
  items: ManualReminder[];
  loading: boolean;
  error: string;
  busy: boolean;
  refresh: () => void;
  save: (input: ManualReminderInput, editing: ManualReminder | null) => Promise<ManualReminder>;
  act: (reminder: ManualReminder, action: ManualReminderAction) => Promise<ManualReminder>;
}

const actionCalls = {
  complete: client.completeManualReminder,
  snooze: client.snoozeManualReminder,
  cancel: client.cancelManualReminder,
} as const;

const actionTexts: Record<ManualReminderAction, string> = {
  complete: "已完成",
  cancel: "提醒已取消",
  snooze: "10分钟后提醒",
};

export function useManualReminders(feedback: ManualReminderFeedback): ManualReminderList {
  const list = useLiveQuery({
    read: client.listManualReminders,
    events: [client.onManualRemindersChanged],
    pollMs: REFRESH_MS,
  });
  const feedbackRef = useLatest(feedback);
  const mounted = useMountedRef();

  const { set, setError, refresh } = list;
  const write = useIdempotentWrite({
    queries: [list],
    onStart: () => {
      setError("");
      feedbackRef.current.clear();
    },
  });
  const { run } = write;

  const runWrite = useCallback(
    async (key: string, call: (requestId: string) => Promise<ManualReminder>, successText: string) => {
      try {
        const reply = await run(key, call);
        set((items) => mergeManualReminder(items ?? [], reply));
        if (mounted.current) feedbackRef.current.show(successText);
        return reply;
      } catch (reason) {
        if (reason instanceof WriteInFlightError) throw reason;
        setError(errorText(reason));
        // The stored state may differ from what the page showed (another window wrote first); the
        // read that follows leaves the refusal on screen.
        refresh({ keepError: true });
        throw reason;
      }
    },
    [run, set, setError, refresh, feedbackRef, mounted],
  );

  const save = useCallback(
    (input: ManualReminderInput, editing: ManualReminder | null) => {
      const key = JSON.stringify(["save", editing?.id ?? null, editing?.revision ?? null, input]);
      if (editing) {
        return runWrite(
          key,
          (requestId) => client.updateManualReminder(editing.id, input, requestId, editing.revision),
          "提醒已更新",
        );
      }
      return runWrite(key, (requestId) => client.createManualReminder(input, requestId), "提醒已添加");
    },
    [runWrite],
  );

  const act = useCallback(
    (reminder: ManualReminder, action: ManualReminderAction) => {
      const key = JSON.stringify([action, reminder.id, reminder.revision]);
      const call = actionCalls[action];
      return runWrite(key, (requestId) => call(reminder.id, requestId, reminder.revision), actionTexts[action]);
    },
    [runWrite],
  );

  const reread = useCallback(() => refresh(), [refresh]);

  return {
    items: list.data ?? noReminders,
    loading: list.loading,
    error: list.error,
    busy: write.busy,
    refresh: reread,
    save,
    act,
  };
}

const noReminders: ManualReminder[] = [];
