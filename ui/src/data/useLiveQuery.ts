// Live data for a page: one read command kept fresh, and the rules that stop an old reply from
// overwriting newer data.
//
//   const tasks = useLiveQuery({
//     read: client.getDailyTasks,                                  // the read command
//     events: [client.onDailyTasksChanged, client.onStateChanged], // each event reads again
//     pollMs: 10_000,                                              // and so does this interval
//   });                                                            // and every window focus
//   tasks.data      the last adopted reply (undefined before the first)
//   tasks.error     errorText of the latest failed read or failed event registration; "" after a
//                   successful read (unless that read was asked for with { keepError: true })
//   tasks.loading   true until the first read has answered, either way
//   tasks.reading   true while the newest read is under way (a re-read keeps `data` meanwhile)
//   tasks.refresh() reads now; tasks.whenRead() resolves once the newest read has ended (one begun
//                   meanwhile included), for a page that shows "loading" until its data is fresh;
//   tasks.set(value or updater) holds a value a write returned;
//   tasks.setError(text) shows a page's own error in the same place.
//   With `serial: true` reads never overlap: any number of triggers during a read cost exactly one
//   more read after it (for reads that are costly or must not run in parallel).
//
// The rules, in one place so that every page keeps them:
// - Only the latest read is adopted; a reply to an older one is dropped (read sequence).
// - A read that was in flight when a write began or when `set` held a newer value is dropped, and
//   no read starts while a write runs (write generation; `beginWrite`, which `useIdempotentWrite`
//   calls for the queries it is given).
// - Nothing is adopted or shown after the page has gone (mount flag).
// - While the page's document is hidden, neither the interval nor events nor focus read: the
//   query marks itself stale and reads at once when the document is shown again. Explicit
//   `refresh` calls always read.
//
// `read`, `accept` and `onRead` may change from render to render (the latest are used); `events`,
// `pollMs` and `refetchOnFocus` are taken when the page mounts. `LiveQuery` is the same machine
// without React, for controllers that keep their state outside it (useSyncExternalStore).
import { useEffect, useState, useSyncExternalStore } from "react";
import { errorText } from "../format";

/** An event subscription of the client layer: resolves with its unsubscribe operation. */
export type Subscription = (handler: () => void) => Promise<() => void>;

export interface LiveQueryOptions<T> {
  read: () => Promise<T>;
  events?: readonly Subscription[];
  pollMs?: number;
  /** Reads again whenever the window gains focus (default true). */
  refetchOnFocus?: boolean;
  /** One read at a time; triggers during a read make one more read after it. */
  serial?: boolean;
  /** Whether a reply may replace the held value (default: always). Not asked for `set`. */
  accept?: (next: T, held: T | undefined) => boolean;
  /** Called when a read's reply has been adopted, before the page hears of it. */
  onRead?: (next: T, previous: T | undefined) => void;
}

export interface LiveState<T> {
  data: T | undefined;
  error: string;
  loading: boolean;
  reading: boolean;
}

export interface RefreshOptions {
  /** The read does not clear the error shown now (a refusal stays readable after the re-read). */
  keepError?: boolean;
}

export interface LiveQueryControl<T> {
  refresh: (options?: RefreshOptions) => void;
  /** Resolves once no read is under way any more, reads begun in the meantime included. */
  whenRead: () => Promise<void>;
  set: (next: T | ((held: T | undefined) => T)) => void;
  setError: (text: string) => void;
  /** Marks a write as running; returns the function that marks its end. */
  beginWrite: () => () => void;
}

export type LiveQueryResult<T> = LiveState<T> & LiveQueryControl<T>;

const documentHidden = () => typeof document !== "undefined" && document.visibilityState === "hidden";

export class LiveQuery<T> implements LiveQueryControl<T> {
  private state: LiveState<T> = { data: undefined, error: "", loading: true, reading: false };
  private readonly listeners = new Set<() => void>();
  private mounted = false;
  private sequence = 0;
  private generation = 0;
  private writes = 0;
  private stale = false;
  /** Settles when the newest read has ended. */
  private newest: Promise<void> = Promise.resolve();
  /** A read of a serial query is under way; `again` asks for one more after it. */
  private inFlight = false;
  private again = false;

  constructor(private options: LiveQueryOptions<T>) {}

  /** Replaces the options whose latest value counts (`read`, `accept`, `onRead`). */
  update(options: LiveQueryOptions<T>): void {
    this.options = options;
  }

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  readonly getState = (): LiveState<T> => this.state;

  /** Mounts the query: reads, listens and polls until the returned function is called. */
  start(): () => void {
    this.mounted = true;
    this.stale = false;
    let gone = false;
    const stops: (() => void)[] = [];
    const { events = [], pollMs, refetchOnFocus = true } = this.options;
    let timer: number | undefined;
    const startPolling = () => {
      if (pollMs !== undefined && timer === undefined) timer = window.setInterval(this.trigger, pollMs);
    };
    const stopPolling = () => {
      window.clearInterval(timer);
      timer = undefined;
    };
    const onVisibility = () => {
      if (documentHidden()) {
        // The data ages while nobody looks; the interval sleeps until the page is shown.
        if (pollMs !== undefined) this.stale = true;
        stopPolling();
        return;
      }
      if (this.stale) this.refresh();
      startPolling();
    };

    this.refresh();
    for (const subscribe of events) {
      subscribe(this.trigger).then(
        (stop) => (gone ? stop() : stops.push(stop)),
        (reason: unknown) => {
          if (!gone) this.patch({ error: errorText(reason) });
        },
      );
    }
    // A window made hidden (the small windows and the main window start so) ages from its first
    // read on, like one hidden later: it reads again when it is first shown.
    if (!documentHidden()) startPolling();
    else if (pollMs !== undefined) this.stale = true;
    if (refetchOnFocus) window.addEventListener("focus", this.trigger);
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      gone = true;
      this.mounted = false;
      this.sequence += 1;
      for (const stop of stops) stop();
      stopPolling();
      window.removeEventListener("focus", this.trigger);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }

  /** A read asked for by an event, the interval or focus: put off while the document is hidden. */
  private readonly trigger = () => {
    if (documentHidden()) {
      this.stale = true;
      return;
    }
    this.refresh();
  };

  readonly refresh = (options: RefreshOptions = {}): void => {
    if (!this.mounted) return;
    // The write's own result, or the read that follows it, brings the newer state.
    if (this.writes > 0) return;
    if (this.options.serial && this.inFlight) {
      this.again = true;
      return;
    }
    // A read in a hidden window ages like any data nobody looks at: shown, the window reads again.
    this.stale = this.options.pollMs !== undefined && documentHidden();
    this.inFlight = true;
    const sequence = ++this.sequence;
    const generation = this.generation;
    let reply: Promise<T>;
    try {
      reply = this.options.read();
    } catch (reason) {
      reply = Promise.reject(reason);
    }
    if (!this.state.reading) this.patch({ reading: true });
    const newest = () => sequence === this.sequence;
    const adopted = reply.then(
      (next) => {
        if (!this.mounted) return;
        const held = this.state.data;
        const current = newest() && generation === this.generation && this.writes === 0;
        if (!current || (this.options.accept && !this.options.accept(next, held))) {
          if (this.state.loading || newest()) this.patch({ loading: false, reading: this.state.reading && !newest() });
          return;
        }
        this.options.onRead?.(next, held);
        this.patch({ data: next, loading: false, reading: false, error: options.keepError ? this.state.error : "" });
      },
      (reason: unknown) => {
        if (!this.mounted) return;
        if (newest()) this.patch({ error: errorText(reason), loading: false, reading: false });
        else if (this.state.loading) this.patch({ loading: false });
      },
    );
    // A serial query reads again once its read is settled and adopted.
    this.newest = adopted.finally(() => {
      this.inFlight = false;
      if (!this.again) return;
      this.again = false;
      this.refresh();
    });
  };

  readonly whenRead = async (): Promise<void> => {
    let seen: Promise<void>;
    do {
      seen = this.newest;
      await seen;
    } while (seen !== this.newest);
  };

  readonly set = (next: T | ((held: T | undefined) => T)): void => {
    // Whatever is in flight was asked before this value existed.
    this.sequence += 1;
    this.generation += 1;
    const value = typeof next === "function" ? (next as (held: T | undefined) => T)(this.state.data) : next;
    this.patch({ data: value, loading: false, reading: false });
  };

  readonly setError = (text: string): void => {
    if (text !== this.state.error) this.patch({ error: text });
  };

  readonly beginWrite = (): (() => void) => {
    this.writes += 1;
    this.generation += 1;
    let ended = false;
    return () => {
      if (ended) return;
      ended = true;
      this.writes -= 1;
      this.generation += 1;
    };
  };

  private patch(change: Partial<LiveState<T>>): void {
    this.state = { ...this.state, ...change };
    for (const listener of [...this.listeners]) listener();
  }
}

/** Keeps one read command's reply fresh for a component; see the file's header. */
export function useLiveQuery<T>(options: LiveQueryOptions<T>): LiveQueryResult<T> {
  const [query] = useState(() => new LiveQuery(options));
  useEffect(() => query.update(options));
  useEffect(() => query.start(), [query]);
  const state = useSyncExternalStore(query.subscribe, query.getState);
  return {
    ...state,
    refresh: query.refresh,
    whenRead: query.whenRead,
    set: query.set,
    setError: query.setError,
    beginWrite: query.beginWrite,
  };
}
