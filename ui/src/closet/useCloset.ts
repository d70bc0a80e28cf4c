// The closet's data: the collection status kept fresh, and the action runner that sends one
// command at a time with the request id its payload keeps.
//
// Reads: on opening, every 15 s, on state_changed, on window focus, when the snapshot's revision,
// character or balance changes, and after every action. Only the newest read counts, and a read
// that an action overtook is dropped, so a slow read never undoes what an action just changed.
// `loading` is true from opening and from each successful action until the next read ends.
import { useCallback, useEffect, useRef, useState } from "react";
import { client } from "../client";
import type { Snapshot } from "../client/types";
import { useActionFeedback, type ActionFeedback } from "../controls";
import { errorText } from "../format";
import type { ClosetSnapshot, CollectionStatus } from "./model";
import { RequestKeeper } from "./requestKeeper";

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
  /** Runs one action; resolves true when it succeeded. `after` runs on success, before the re-read. */
  run: (key: string, call: (requestId: string) => Promise<Snapshot>, successText: string, after?: () => void) => Promise<boolean>;
}

export function useCloset(snapshot: ClosetSnapshot, onUpdate: (snapshot: Snapshot) => void): ClosetData {
  const [status, setStatus] = useState<CollectionStatus | null>(null);
  const [loading, setLoading] = useState(true);
  const [loadFailure, setLoadFailure] = useState("");
  const [busy, setBusy] = useState(false);
  const [actionMessage, setActionMessage] = useState("");
  const feedback = useActionFeedback(actionMessage || loadFailure);
  const mounted = useRef(false);
  const readSequence = useRef(0);
  const generation = useRef(0);
  const inFlight = useRef(false);
  const [keeper] = useState(() => new RequestKeeper());
  const latestUpdate = useRef(onUpdate);
  latestUpdate.current = onUpdate;

  const read = useCallback(async () => {
    const sequence = ++readSequence.current;
    const noted = generation.current;
    const current = () => mounted.current && sequence === readSequence.current;
    try {
      const reply = (await client.getCollectionStatus()) as unknown as CollectionStatus;
      if (current() && noted === generation.current) {
        setStatus(reply);
        setLoadFailure("");
      }
    } catch (reason) {
      if (current()) setLoadFailure(errorText(reason));
    } finally {
      if (current()) setLoading(false);
    }
  }, []);

  useEffect(() => {
    mounted.current = true;
    void read();
    const timer = window.setInterval(() => void read(), STATUS_POLL_MS);
    const onFocus = () => void read();
    window.addEventListener("focus", onFocus);
    let stop: (() => void) | null = null;
    let gone = false;
    client.onStateChanged(() => void read()).then(
      (unlisten) => (gone ? unlisten() : (stop = unlisten)),
      (reason: unknown) => {
        if (!gone) setLoadFailure(errorText(reason));
      },
    );
    return () => {
      mounted.current = false;
      gone = true;
      readSequence.current += 1;
      window.clearInterval(timer);
      window.removeEventListener("focus", onFocus);
      stop?.();
    };
  }, [read]);

  // The shell's snapshot moved on: the statuses (prices, fit, ownership) may have too.
  const { revision, activeCharacterId } = snapshot;
  const balance = snapshot.wallet.balanceMinor;
  const seen = useRef(false);
  useEffect(() => {
    if (seen.current) void read();
    seen.current = true;
  }, [revision, activeCharacterId, balance, read]);

  const { show, clear } = feedback;
  const run = useCallback(
    async (key: string, call: (requestId: string) => Promise<Snapshot>, successText: string, after?: () => void) => {
      if (inFlight.current) return false;
      inFlight.current = true;
      generation.current += 1;
      setBusy(true);
      setActionMessage("");
      clear();
      try {
        let reply: Snapshot;
        try {
          reply = await call(keeper.begin(key));
        } catch (reason) {
          keeper.fail(key, reason);
          if (mounted.current) {
            setActionMessage(errorText(reason));
            void read();
          }
          return false;
        }
        keeper.complete(key);
        generation.current += 1;
        if (mounted.current) {
          latestUpdate.current(reply);
          setStatus(null);
          setLoading(true);
          show(successText);
          after?.();
          await read();
        }
        return true;
      } finally {
        inFlight.current = false;
        if (mounted.current) setBusy(false);
      }
    },
    [keeper, read, show, clear],
  );

  return {
    status,
    loading,
    loadFailure,
    busy,
    actionMessage,
    feedback,
    inFlight: () => inFlight.current,
    refresh: () => void read(),
    clearMessage: () => setActionMessage(""),
    run,
  };
}
