// Writes that the back end may safely receive twice: each payload keeps one request id until a
// write of it succeeds, so a retry after a failure or a lost reply is replayed by the back end
// instead of acted on again.
//
//   const write = useIdempotentWrite({ queries: [tasks] });   // reads of `tasks` pause meanwhile
//   const result = await write.run(
//     JSON.stringify(["complete", task.id]),                   // the payload's key
//     (requestId) => client.completeTask(task.id, requestId),  // the command, with the kept id
//     { label: `complete:${task.id}` },                        // shown as write.busyKey
//   );
//   tasks.set(result.tasks);
//
//   write.busy / write.busyKey   a write runs (and which); one write at a time
//   write.error                  errorText of the last failed write, "" once another starts
//   write.running()              the same as busy, but current inside event handlers
//
// `run` rejects with `WriteInFlightError` (sending nothing) while another write runs, and with
// the command's failure (unchanged) when it fails. A payload's id is dropped when its write
// succeeds; a changed payload has another key and so draws a new id. `onStart` runs whenever a
// write is sent (pages clear their message there). The queries named in `queries` start no read
// while the write runs and drop the replies of reads that overlapped it (see useLiveQuery).
// `createWriteLock` is the same bookkeeping without React; the ids are a `RequestKeeper`'s.
import { useCallback, useState } from "react";
import { errorText } from "../format";
import { RequestKeeper } from "./requestKeeper";
import { useLatest, useMountedRef } from "./useMounted";

export const WRITE_IN_FLIGHT_TEXT = "正在保存上一项操作，请稍后再试。";

export class WriteInFlightError extends Error {
  constructor() {
    super(WRITE_IN_FLIGHT_TEXT);
    this.name = "WriteInFlightError";
  }
}

/** One write at a time, and one request id per payload key until that payload's write succeeds. */
export function createWriteLock(makeRequestId?: () => string) {
  const ids = new RequestKeeper({ makeId: makeRequestId });
  let inFlight: string | null = null;
  return {
    /** The request id for the payload key, or null (nothing begun) while a write runs. */
    begin(key: string): string | null {
      if (inFlight !== null) return null;
      inFlight = key;
      return ids.idFor(key);
    },
    finish(key: string, success: boolean): void {
      if (inFlight === key) inFlight = null;
      if (success) ids.succeeded(key);
    },
    busy: (): boolean => inFlight !== null,
  };
}

/** What a write pauses: `useLiveQuery`'s result or `LiveQuery`. */
export interface WriteAware {
  beginWrite: () => () => void;
}

export interface IdempotentWriteOptions {
  queries?: readonly WriteAware[];
  onStart?: () => void;
}

export interface IdempotentWrite {
  busy: boolean;
  busyKey: string | null;
  error: string;
  running: () => boolean;
  run: <R>(key: string, send: (requestId: string) => Promise<R>, options?: { label?: string }) => Promise<R>;
}

export function useIdempotentWrite(options: IdempotentWriteOptions = {}): IdempotentWrite {
  const [busyKey, setBusyKey] = useState<string | null>(null);
  const [error, setError] = useState("");
  const [lock] = useState(() => createWriteLock());
  const latest = useLatest(options);
  const mounted = useMountedRef();

  const run = useCallback(
    async <R>(
      key: string,
      send: (requestId: string) => Promise<R>,
      runOptions: { label?: string } = {},
    ): Promise<R> => {
      const requestId = lock.begin(key);
      if (requestId === null) throw new WriteInFlightError();
      const ends = (latest.current.queries ?? []).map((query) => query.beginWrite());
      setBusyKey(runOptions.label ?? key);
      setError("");
      let success = false;
      try {
        latest.current.onStart?.();
        const reply = await send(requestId);
        success = true;
        return reply;
      } catch (reason) {
        if (mounted.current) setError(errorText(reason));
        throw reason;
      } finally {
        lock.finish(key, success);
        for (const end of ends) end();
        if (mounted.current) setBusyKey(null);
      }
    },
    [lock, latest, mounted],
  );

  return { busy: busyKey !== null, busyKey, error, running: lock.busy, run };
}
