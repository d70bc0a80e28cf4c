// The request ids of writes the back end may safely receive twice. A payload keeps one id until its
// write is done, so that sending the very same payload again (a retry after a failure or a lost
// reply) is answered from the back end's request log instead of being acted on twice, while a
// changed payload draws a new id.
//
//   const ids = new RequestKeeper();
//   const requestId = ids.idFor(key);    // the payload's kept id, or a new one kept from now on
//   ids.succeeded(key);                  // done: the next write of that payload is a new request
//   ids.failed(key, reason);             // kept for the retry, unless `releasesOn(reason)`
//   ids.forget();                        // an edit: every payload asks for a new id from now on
//
// `releasesOn` names the failures after which the same payload may go again as a new request (a
// refusal no retry can change). With `newestOnly`, asking for another payload forgets the ids kept
// before, so a form that goes back to an earlier value sends it as a new request.
import { newRequestId } from "../format";

export interface RequestKeeperOptions {
  /** Failures that let the payload's id go; by default every failure keeps it. */
  releasesOn?: (reason: unknown) => boolean;
  /** Keep the id of the newest payload only. */
  newestOnly?: boolean;
  makeId?: () => string;
}

export class RequestKeeper {
  private readonly ids = new Map<string, string>();
  private readonly options: RequestKeeperOptions;

  constructor(options: RequestKeeperOptions = {}) {
    this.options = options;
  }

  /** The id kept for the payload key, or a new one that is kept from now on. */
  idFor(key: string): string {
    const kept = this.ids.get(key);
    if (kept !== undefined) return kept;
    if (this.options.newestOnly) this.ids.clear();
    const id = (this.options.makeId ?? newRequestId)();
    this.ids.set(key, id);
    return id;
  }

  succeeded(key: string): void {
    this.ids.delete(key);
  }

  failed(key: string, reason: unknown): void {
    if (this.options.releasesOn?.(reason)) this.ids.delete(key);
  }

  /** Lets the id of one payload go, or of every payload when no key is given. */
  forget(key?: string): void {
    if (key === undefined) this.ids.clear();
    else this.ids.delete(key);
  }

  /** Whether an id is kept for the payload key. */
  holds(key: string): boolean {
    return this.ids.has(key);
  }

  /** Whether any id is kept. */
  get empty(): boolean {
    return this.ids.size === 0;
  }
}
