// The snapshot and the collection catalogue of the whole page, kept fresh: a serial live query
// loads the snapshot on mount, every ten seconds, on state_changed, on window focus and on every
// privacy change (not while the window is hidden), and each of its passes also fetches the
// catalogue while it has not been loaded since the last privacy change. Both are masked while the
// privacy protection is locked, whatever the held values contain.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { client, maskMoney } from "../client";
import type { CatalogEntry, Snapshot } from "../client/wire";
import { replaceEqualDeep } from "../data/replaceEqualDeep";
import { useLiveQuery } from "../data/useLiveQuery";
import { useLatest, useMountedRef } from "../data/useMounted";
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
  const [catalog, setCatalog] = useState<CatalogEntry[]>([]);
  const [catalogError, setCatalogError] = useState("");
  const catalogLoaded = useRef(false);
  const mounted = useMountedRef();

  // One pass: the snapshot, then the catalogue when it is due; a failed catalogue is tried again
  // on the next pass, whatever became of the snapshot.
  const pass = useCallback(async () => {
    try {
      return await client.getSnapshot();
    } finally {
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
    }
  }, [mounted]);
  const snapshot = useLiveQuery({
    read: pass,
    events: [client.onStateChanged],
    pollMs: SNAPSHOT_POLL_MS,
    serial: true,
  });

  // Every privacy change (and the mount itself) masks at once when locked, then reloads; the
  // catalogue is fetched again once per epoch and lock state.
  const unlocked = status.unlocked;
  const { set: hold, refresh } = snapshot;
  const held = useLatest(snapshot.data);
  useEffect(() => {
    if (!unlocked) {
      if (held.current !== undefined) hold(maskMoney(held.current));
      setCatalog((list) => maskMoney(list));
    }
    catalogLoaded.current = false;
    refresh();
  }, [status.epoch, unlocked, hold, refresh, held]);

  const update = useCallback((next: Snapshot) => hold(next), [hold]);
  const reload = useCallback(() => refresh(), [refresh]);

  // The masked copies are made once per change. Every load brings a new record; the parts of it
  // that did not change stay the objects shown before, so the memoised parts of a page (the pet's
  // equipment, the growth record) do not render again for an equal value.
  const data = snapshot.data ?? null;
  const shown = useRef<Snapshot | null>(null);
  const shownSnapshot = useMemo(() => {
    shown.current = replaceEqualDeep(shown.current, data === null || unlocked ? data : maskMoney(data));
    return shown.current;
  }, [data, unlocked]);
  const shownCatalog = useMemo(() => (unlocked ? catalog : maskMoney(catalog)), [catalog, unlocked]);

  return {
    snapshot: shownSnapshot,
    catalog: shownCatalog,
    error: snapshot.error || catalogError,
    refresh: reload,
    update,
  };
}
