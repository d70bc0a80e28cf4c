// The page's own view of the privacy protection. The back end already hides the salary-derived
// amounts while it is locked; this store is the page's second guard: an unlock runs out on the
// page's clock, a local lock wins until the back end reports a newer locked epoch, and every reply
// in the privacy envelope is checked against the epoch the page still counts as open.

import type { PrivacyEnvelope, PrivacyStatus } from "../client/wire";

/** The six amounts derived from the salary; coin and wallet amounts are never among them. */
export const MASKED_KEYS: ReadonlySet<string> = new Set([
  "salaryMinor",
  "earnedTodayMinor",
  "earnedMonthMinor",
  "perMinuteMinor",
  "hourlyMinor",
  "dailyTargetMinor",
]);

/** A copy of `value` with the six salary-derived amounts null at every depth. */
export function maskMoney<T>(value: T): T {
  if (Array.isArray(value)) return value.map((item) => maskMoney(item)) as T;
  if (value !== null && typeof value === "object") {
    const out: Record<string, unknown> = {};
    for (const [key, inner] of Object.entries(value as Record<string, unknown>)) {
      out[key] = MASKED_KEYS.has(key) ? null : maskMoney(inner);
    }
    return out as T;
  }
  return value;
}

export const INITIAL_PRIVACY_STATUS: PrivacyStatus = {
  configured: false,
  unlocked: false,
  remainingSeconds: 0,
  epoch: -1,
  retryAfterSeconds: 0,
};

/** The longest an unlock counts in the page, whatever the back end says. */
const MAX_UNLOCK_SECONDS = 300;

export type Clock = () => number;
export type PrivacySubscriber = (view: PrivacyStatus) => void;

const monotonic: Clock = () => performance.now();

export class PrivacyStatusStore {
  private last: PrivacyStatus = { ...INITIAL_PRIVACY_STATUS };
  private deadline = 0;
  private lockedThrough = -1;
  private forcedLock: number | null = null;
  private readonly subscribers = new Set<PrivacySubscriber>();
  private readonly clock: Clock;

  constructor(clock: Clock = monotonic) {
    this.clock = clock;
  }

  current(): PrivacyStatus {
    const now = this.clock();
    const open = this.forcedLock === null && this.last.unlocked && this.lockedThrough < this.last.epoch;
    const unlocked = open && now < this.deadline;
    return {
      ...this.last,
      unlocked,
      remainingSeconds: open ? Math.max(0, Math.ceil((this.deadline - now) / 1000)) : 0,
    };
  }

  accept(status: PrivacyStatus, notify = false): PrivacyStatus {
    if (status.epoch < this.last.epoch) return this.current();
    const newer = status.epoch > this.last.epoch;
    const seconds = Math.min(MAX_UNLOCK_SECONDS, Math.max(0, status.remainingSeconds));
    const candidate = this.clock() + seconds * 1000;
    if (!status.unlocked) {
      if (this.forcedLock !== null && status.epoch > this.forcedLock) this.forcedLock = null;
      this.lockedThrough = Math.max(this.lockedThrough, status.epoch);
      this.deadline = 0;
    } else if (newer) {
      this.deadline = candidate;
    } else {
      this.deadline = Math.min(this.deadline, candidate);
    }
    const changed =
      newer ||
      status.unlocked !== this.last.unlocked ||
      status.configured !== this.last.configured ||
      status.retryAfterSeconds !== this.last.retryAfterSeconds;
    this.last = { ...status };
    if (changed || notify) this.notify();
    return this.current();
  }

  lock(): void {
    const epoch = this.last.epoch;
    this.forcedLock = Math.max(this.forcedLock ?? -1, epoch);
    this.lockedThrough = Math.max(this.lockedThrough, epoch);
    this.last = { ...this.last, unlocked: false, remainingSeconds: 0 };
    this.deadline = 0;
    this.notify();
  }

  unwrap<T>(envelope: PrivacyEnvelope<T>): T {
    const view = this.accept(envelope.privacy);
    if (view.unlocked && envelope.privacy.unlocked && view.epoch === envelope.privacy.epoch) return envelope.data;
    return maskMoney(envelope.data);
  }

  subscribe(subscriber: PrivacySubscriber): () => void {
    this.subscribers.add(subscriber);
    return () => {
      this.subscribers.delete(subscriber);
    };
  }

  private notify(): void {
    const view = this.current();
    for (const subscriber of [...this.subscribers]) subscriber(view);
  }
}
