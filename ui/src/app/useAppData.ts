// The snapshot and the collection catalogue of the whole page, kept fresh: loaded on mount, every
// ten seconds, on state_changed, on window focus and on every privacy change, and masked while the
// privacy protection is locked, whatever the held values contain.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { client, maskMoney } from "../client";
import type { CatalogEntry, Snapshot } from "../client/wire";
import { errorText } from "../format";
import { usePrivacy } from "../privacy/PrivacyProvider";

export const SNAPSHOT_POLL_MS = 10_000;

export interface AppData {
  snapshot: Snapshot | null;
  catalog: CatalogEntry[];
  error: string;
  refresh: () => void;
  update: (snapshot: Snapshot) => void;
}

export function useAppData(): AppData {
  const { status } = usePrivacy();
  const [snapshot, setSnapshot] = useState<Snapshot | null>(null);
  const [catalog, setCatalog] = useState<CatalogEntry[]>([]);
  const [snapshotError, setSnapshotError] = useState("");
  const [catalogError, setCatalogError] = useState("");
  const running = useRef(false);
  const again = useRef(false);
  const catalogLoaded = useRef(false);
  const mounted = useRef(false);

  // One load at a time; any number of triggers during a load cost exactly one more pass.
  const refresh = useCallback(async () => {
    if (running.current) {
      again.current = true;
      return;
    }
    running.current = true;
    try {
      do {
        again.current = false;
        try {
          const next = await client.getSnapshot();
          if (mounted.current) {
            setSnapshot(next);
            setSnapshotError("");
          }
        } catch (reason) {
          if (mounted.current) setSnapshotError(errorText(reason));
        }
        if (!catalogLoaded.current && mounted.current) {
          try {
            const next = await client.getCatalog();
            if (mounted.current) {
              setCatalog(next);
              setCatalogError("");
              catalogLoaded.current = true;
            }
          } catch (reason) {
            if (mounted.current) setCatalogError(errorText(reason));
          }
        }
      } while (again.current && mounted.current);
    } finally {
      running.current = false;
    }
  }, []);

  useEffect(() => {
    mounted.current = true;
    const timer = window.setInterval(() => void refresh(), SNAPSHOT_POLL_MS);
    const onFocus = () => void refresh();
    window.addEventListener("focus", onFocus);
    let stop: (() => void) | null = null;
    let gone = false;
    client
      .onStateChanged(() => void refresh())
      .then(
        (unlisten) => (gone ? unlisten() : (stop = unlisten)),
        (reason: unknown) => {
          if (!gone) setSnapshotError(errorText(reason));
        },
      );
    return () => {
      mounted.current = false;
      gone = true;
      window.clearInterval(timer);
      window.removeEventListener("focus", onFocus);
      stop?.();
    };
  }, [refresh]);

  // Every privacy change (and the mount itself) masks at once when locked, then reloads; the
  // catalogue is fetched again once per epoch and lock state.
  const unlocked = status.unlocked;
  useEffect(() => {
    if (!unlocked) {
      setSnapshot((held) => (held === null ? held : maskMoney(held)));
      setCatalog((held) => maskMoney(held));
    }
    catalogLoaded.current = false;
    void refresh();
  }, [status.epoch, unlocked, refresh]);

  const update = useCallback((next: Snapshot) => setSnapshot(next), []);

  // The root renders every second; the masked copies are made once per change.
  const shownSnapshot = useMemo(
    () => (snapshot === null || unlocked ? snapshot : maskMoney(snapshot)),
    [snapshot, unlocked],
  );
  const shownCatalog = useMemo(() => (unlocked ? catalog : maskMoney(catalog)), [catalog, unlocked]);

  return {
    snapshot: shownSnapshot,
    catalog: shownCatalog,
    error: snapshotError || catalogError,
    refresh: () => void refresh(),
    update,
  };
}
