// The user's own reminders as the daily care page reads them for its records tab, the manual
// tab's count and the deep links into one reminder. It only reads; the reminder pieces write.
import { useCallback, useEffect, useRef, useState } from "react";
import { client } from "../client";
import type { ManualReminder } from "../client/types";
import { errorText } from "../format";

export const MANUAL_RELOAD_MS = 15_000;

export interface ManualList {
  items: ManualReminder[];
  loading: boolean;
  error: string;
  busy: boolean;
  refresh: () => void;
}

export function useManualReminderList(): ManualList {
  const [items, setItems] = useState<ManualReminder[]>([]);
  const [loading, setLoading] = useState(true);
  const [error, setError] = useState("");
  const sequence = useRef(0);
  const mounted = useRef(true);

  const refresh = useCallback(() => {
    const mine = ++sequence.current;
    client.listManualReminders().then(
      (list) => {
        if (!mounted.current || mine !== sequence.current) return;
        setItems(Array.isArray(list) ? list : []);
        setError("");
        setLoading(false);
      },
      (reason: unknown) => {
        if (!mounted.current || mine !== sequence.current) return;
        setError(errorText(reason));
        setLoading(false);
      },
    );
  }, []);

  useEffect(() => {
    mounted.current = true;
    let gone = false;
    let stop: (() => void) | null = null;
    refresh();
    client.onManualRemindersChanged(() => refresh()).then(
      (unlisten) => (gone ? unlisten() : (stop = unlisten)),
      (reason: unknown) => {
        if (!gone) setError(errorText(reason));
      },
    );
    const timer = window.setInterval(refresh, MANUAL_RELOAD_MS);
    window.addEventListener("focus", refresh);
    return () => {
      gone = true;
      mounted.current = false;
      sequence.current += 1;
      stop?.();
      window.clearInterval(timer);
      window.removeEventListener("focus", refresh);
    };
  }, [refresh]);

  return { items, loading, error, busy: false, refresh };
}
