// The list of the user's own reminders for the main window: read at mounting, on every change
// event, every 15 seconds and on window focus, and written one operation at a time with request
// ids kept per payload, so that a retried write is replayed by the back end instead of done twice.
import { useCallback, useEffect, useRef, useState } from "react";
import { client } from "../client";
import { errorText, newRequestId } from "../format";
import { mergeManualReminder } from "./time";
import type { ManualReminder, ManualReminderAction, ManualReminderInput } from "./types";

export const REFRESH_MS = 15_000;
export const WRITE_IN_FLIGHT_TEXT = "正在保存上一项操作，请稍后再试。";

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
  const [items, setItems] = useState<ManualReminder[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);

  const mounted = useRef(false);
  const loadSequence = useRef(0);
  const writeGeneration = useRef(0);
  const inFlight = useRef(false);
  const requestIds = useRef(new Map<string, string>());
  const feedbackRef = useRef(feedback);
  feedbackRef.current = feedback;

  // The read that follows a failed write brings the stored state but leaves the write's error up:
  // clearing it there would take the refusal off the screen before anyone could read it.
  const read = useCallback((keepError: boolean) => {
    const sequence = ++loadSequence.current;
    const generation = writeGeneration.current;
    client.listManualReminders().then(
      (list) => {
        if (!mounted.current) return;
        // A reply to an older read, or one that overlapped a write, would bring back what the
        // write just changed.
        if (sequence === loadSequence.current && generation === writeGeneration.current) {
          setItems(list as unknown as ManualReminder[]);
          if (!keepError) setError("");
        }
        setLoading(false);
      },
      (reason: unknown) => {
        if (!mounted.current) return;
        if (sequence === loadSequence.current) setError(errorText(reason));
        setLoading(false);
      },
    );
  }, []);
  const refresh = useCallback(() => read(false), [read]);

  useEffect(() => {
    mounted.current = true;
    let unlisten: (() => void) | null = null;
    let gone = false;
    refresh();
    client
      .onManualRemindersChanged(() => refresh())
      .then(
        (stop) => (gone ? stop() : (unlisten = stop)),
        (reason: unknown) => {
          if (!gone) setError(errorText(reason));
        },
      );
    const timer = window.setInterval(refresh, REFRESH_MS);
    window.addEventListener("focus", refresh);
    return () => {
      gone = true;
      mounted.current = false;
      loadSequence.current += 1;
      unlisten?.();
      window.clearInterval(timer);
      window.removeEventListener("focus", refresh);
    };
  }, [refresh]);

  const runWrite = useCallback(
    async (
      key: string,
      call: (requestId: string) => Promise<unknown>,
      successText: string,
    ): Promise<ManualReminder> => {
      if (inFlight.current) throw new Error(WRITE_IN_FLIGHT_TEXT);
      inFlight.current = true;
      writeGeneration.current += 1;
      setBusy(true);
      setError("");
      feedbackRef.current.clear();
      let requestId = requestIds.current.get(key);
      if (requestId === undefined) {
        requestId = newRequestId();
        requestIds.current.set(key, requestId);
      }
      try {
        const reply = (await call(requestId)) as ManualReminder;
        writeGeneration.current += 1;
        requestIds.current.delete(key);
        if (mounted.current) {
          setItems((list) => mergeManualReminder(list, reply));
          feedbackRef.current.show(successText);
        }
        return reply;
      } catch (reason) {
        if (mounted.current) setError(errorText(reason));
        // The stored state may differ from what the page showed (another window wrote first).
        read(true);
        throw reason;
      } finally {
        inFlight.current = false;
        if (mounted.current) setBusy(false);
      }
    },
    [read],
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

  return { items, loading, error, busy, refresh, save, act };
}
