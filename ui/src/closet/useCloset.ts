// The closet's data: the collection status kept fresh, and the action runner that sends one
// command at a time with the request id its payload keeps.
//
//   const closet = useCloset(snapshot, onUpdate);
//   closet.status        the last collection status read, or null (before the first, and from a
//                        successful action until the next read)
//   closet.loading       true from opening and from each successful action until the next read ends
//   closet.loadFailure   the failure of the newest read, "" after a good one
//   closet.run(key, call, successText, after?)   one action; see `run` below
//
// Reads: on opening, every 15 s, on state_changed, on window focus (the shared live query, which
// also keeps an older or overtaken read from undoing an action), and whenever the shell's snapshot
// changes its revision, character or balance.
import { useCallback, useEffect, useRef, useState } from "react";
import { client } from "../client";
import { useActionFeedback, type ActionFeedback } from "../controls";
import { useLiveQuery } from "../data/useLiveQuery";
import { useLatest, useMountedRef } from "../data/useMounted";
import { errorText } from "../format";
import { closetRequestIds } from "./actionPayloads";
import type { CollectionStatus, Snapshot } from "./model";

export const STATUS_POLL_MS = 15_000;

export interface ClosetData {
  status: CollectionStatus | null;
  loading: boolean;
  loadFailure: string;
  busy: boolean;
  actionMessage: string;
  feedback: ActionFeedback;
  /** True from the start of an action to its end, also inside the same event handler. */
  inFlight: () => boolean;
  refresh: () => void;
  clearMessage: () => void;
  run: (
    key: string,
    call: (requestId: string) => Promise<Snapshot>,
    successText: string,
    after?: () => void,
  ) => Promise<boolean>;
}

const readStatus = (): Promise<CollectionStatus | null> => client.getCollectionStatus();

export function useCloset(snapshot: Snapshot, onUpdate: (snapshot: Snapshot) => void): ClosetData {
  const query = useLiveQuery<CollectionStatus | null>({
    read: readStatus,
    events: [client.onStateChanged],
    pollMs: STATUS_POLL_MS,
  });
  const [reloading, setReloading] = useState(false);
  const [busy, setBusy] = useState(false);
  const [actionMessage, setActionMessage] = useState("");
  const feedback = useActionFeedback(actionMessage || query.error);
  const mounted = useMountedRef();
  const inFlight = useRef(false);
  const [keeper] = useState(() => closetRequestIds());
  const latestUpdate = useLatest(onUpdate);

  // The shell's snapshot moved on: prices, fit and ownership may have too.
  const { refresh, whenRead, set, beginWrite } = query;
  const { revision, activeCharacterId } = snapshot;
  const balance = snapshot.wallet.balanceMinor;
  const seen = useRef(false);
  useEffect(() => {
    if (seen.current) refresh();
    seen.current = true;
  }, [revision, activeCharacterId, balance, refresh]);

  const { show, clear } = feedback;
  /**
   * Runs one action: nothing when another runs; else the call with the payload's request id. A
   * success hands the reply's snapshot to the shell, drops the held status, toasts and waits for
   * the next status; a failure shows its text and reads the status again. The request id is kept
   * for a retry unless the back end's refusal is final (closetRequestIds).
   */
  const run = useCallback(
    async (key: string, call: (requestId: string) => Promise<Snapshot>, successText: string, after?: () => void) => {
      if (inFlight.current) return false;
      inFlight.current = true;
      const endWrite = beginWrite();
      setBusy(true);
      setActionMessage("");
      clear();
      try {
        let reply: Snapshot;
        try {
          reply = await call(keeper.idFor(key));
        } catch (reason) {
          keeper.failed(key, reason);
          endWrite();
          if (mounted.current) {
            setActionMessage(errorText(reason));
            refresh();
          }
          return false;
        }
        keeper.succeeded(key);
        endWrite();
        if (mounted.current) {
          latestUpdate.current(reply);
          set(null);
          setReloading(true);
          show(successText);
          after?.();
          refresh();
          await whenRead();
          if (mounted.current) setReloading(false);
        }
        return true;
      } finally {
        inFlight.current = false;
        if (mounted.current) setBusy(false);
      }
    },
    [keeper, beginWrite, refresh, whenRead, set, show, clear, mounted, latestUpdate],
  );

  return {
    status: query.data ?? null,
    loading: query.loading || reloading,
    loadFailure: query.error,
    busy,
    actionMessage,
    feedback,
    inFlight: () => inFlight.current,
    refresh,
    clearMessage: () => setActionMessage(""),
    run,
  };
}
