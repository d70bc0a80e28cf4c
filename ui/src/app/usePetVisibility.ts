// Whether the pet is on the desktop, as the back end has it, and the switch that shows or hides it.
// An event is newer than any read on its way, so a read that an event overtook is dropped.
import { useCallback, useEffect, useRef, useState } from "react";
import { client } from "../client";
import { useLatest, useMountedRef } from "../data/useMounted";
import { errorText } from "../format";

export interface PetVisibility {
  visible: boolean | null;
  busy: boolean;
  error: string;
  toggle: () => void;
  refresh: () => void;
}

export function usePetVisibility(active: boolean): PetVisibility {
  const [visible, setVisible] = useState<boolean | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const listening = useRef<"no" | "pending" | "yes">("no");
  const events = useRef(0);
  const reads = useRef(0);
  const mounted = useMountedRef();
  const shown = useLatest(active);
  // Answers count while the page is mounted and active.
  const live = useCallback(() => mounted.current && shown.current, [mounted, shown]);
  const busyRef = useRef(false);
  const stop = useRef<(() => void) | null>(null);

  const read = useCallback(async () => {
    const number = ++reads.current;
    const seen = events.current;
    try {
      const value = await client.getPetVisible();
      if (live() && number === reads.current && seen === events.current) {
        setVisible(Boolean(value));
        setError("");
      }
    } catch (reason) {
      if (live() && number === reads.current) setError(errorText(reason));
    }
  }, [live]);

  const ensure = useCallback(async () => {
    if (listening.current === "yes") return read();
    if (listening.current === "pending") return;
    listening.current = "pending";
    try {
      const unlisten = await client.onPetVisibilityChanged((value) => {
        events.current += 1;
        setVisible(Boolean(value));
        setError("");
      });
      if (!live()) {
        unlisten();
        listening.current = "no";
        return;
      }
      stop.current = unlisten;
      listening.current = "yes";
    } catch (reason) {
      listening.current = "no";
      if (live()) setError(errorText(reason));
      return;
    }
    await read();
  }, [read, live]);

  useEffect(() => {
    if (!active) return;
    void ensure();
    const onFocus = () => void ensure();
    window.addEventListener("focus", onFocus);
    return () => {
      window.removeEventListener("focus", onFocus);
      stop.current?.();
      stop.current = null;
      listening.current = "no";
    };
  }, [active, ensure]);

  const toggle = useCallback(async () => {
    if (busyRef.current || visible === null) return;
    busyRef.current = true;
    setBusy(true);
    setError("");
    try {
      const current = Boolean(await client.getPetVisible());
      await client.setPetVisible(!current);
      await ensure();
    } catch (reason) {
      if (live()) setError(errorText(reason));
    } finally {
      busyRef.current = false;
      if (live()) setBusy(false);
    }
  }, [visible, ensure, live]);

  return { visible, busy, error, toggle: () => void toggle(), refresh: () => void ensure() };
}
