// What the preferences page's parts share: the page's message (an error on the page, or a toast)
// and one in-flight mark for the page's writes, set in the same step as the press so that a double
// press starts one write. The snapshot a one-step writer hands back is taken only when it is not
// older than the shell's.
import { useCallback, useRef, useState, type RefObject } from "react";
import type { Snapshot } from "../client/wire";
import { useActionFeedback, type ActionFeedback } from "../controls";
import { useMountedRef } from "../data/useMounted";

export interface PageWrite {
  busy: boolean;
  error: string;
  setError: (text: string) => void;
  toast: ActionFeedback;
  /** Starts a write, or answers false while another runs. */
  begin: () => boolean;
  end: () => void;
  /** True while a write runs, also inside the event handler that started it. */
  running: () => boolean;
  mounted: RefObject<boolean>;
  /** The shell's snapshot as of the last render. */
  latest: RefObject<Snapshot>;
  onUpdate: (snapshot: Snapshot) => void;
  /** Hands a writer's snapshot to the shell unless it is older than the shell's; true when taken. */
  takeNewer: (next: Snapshot | null) => boolean;
}

export function usePageWrite(snapshot: Snapshot, onUpdate: (snapshot: Snapshot) => void): PageWrite {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const toast = useActionFeedback(error);
  const inFlight = useRef(false);
  const mounted = useMountedRef();
  const latest = useRef(snapshot);
  latest.current = snapshot;

  const begin = useCallback((): boolean => {
    if (inFlight.current) return false;
    inFlight.current = true;
    setBusy(true);
    return true;
  }, []);
  const end = useCallback(() => {
    inFlight.current = false;
    if (mounted.current) setBusy(false);
  }, [mounted]);

  const takeNewer = (next: Snapshot | null): boolean => {
    if (next === null || next.revision < latest.current.revision) return false;
    onUpdate(next);
    return true;
  };

  return {
    busy,
    error,
    setError,
    toast,
    begin,
    end,
    running: () => inFlight.current,
    mounted,
    latest,
    onUpdate,
    takeNewer,
  };
}
