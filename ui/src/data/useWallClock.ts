// The wall clock in ms for labels and countdowns that move on between loads. One timer per page
// and period, shared by every component that reads it, fires on the period's boundaries of the
// wall clock (so a seconds display changes when the second does) and runs only while some
// component reads it and the document is shown: a hidden window keeps no timer, and reads the
// time at once when it is shown again. Only the components that call the hook render on a tick,
// so a page keeps its clock in small components of its own and the rest of it stays still.
import { useSyncExternalStore } from "react";

const documentHidden = () => typeof document !== "undefined" && document.visibilityState === "hidden";

export class WallClock {
  private now = Date.now();
  private readonly listeners = new Set<() => void>();
  private timer: ReturnType<typeof setTimeout> | undefined;

  constructor(private readonly periodMs: number) {}

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    if (this.listeners.size === 1) {
      document.addEventListener("visibilitychange", this.onVisibility);
      this.now = Date.now();
      this.arm();
    }
    return () => {
      this.listeners.delete(listener);
      if (this.listeners.size > 0) return;
      this.disarm();
      document.removeEventListener("visibilitychange", this.onVisibility);
    };
  };

  readonly getNow = (): number => this.now;

  /** Reads the time again at once and moves the timer to the next boundary from it: for a page whose
   * data says the time has moved past the boundary the timer waits for (the clock was set, or the
   * machine woke from sleep). */
  readonly renew = (): void => {
    if (this.listeners.size > 0) this.tick();
  };

  private readonly onVisibility = () => {
    if (documentHidden()) this.disarm();
    else this.tick();
  };

  // The next boundary, a millisecond late so that a timer that fires early still sees it passed.
  private arm(): void {
    if (this.timer !== undefined || documentHidden()) return;
    const delay = this.periodMs - (Date.now() % this.periodMs) + 1;
    this.timer = setTimeout(this.tick, delay);
  }

  private disarm(): void {
    clearTimeout(this.timer);
    this.timer = undefined;
  }

  private readonly tick = () => {
    this.disarm();
    const now = Date.now();
    if (now !== this.now) {
      this.now = now;
      for (const listener of [...this.listeners]) listener();
    }
    this.arm();
  };
}

const clocks = new Map<number, WallClock>();

function clockFor(periodMs: number): WallClock {
  let clock = clocks.get(periodMs);
  if (!clock) {
    clock = new WallClock(periodMs);
    clocks.set(periodMs, clock);
  }
  return clock;
}

const idle = () => () => {};

/** Calls `listener` on every boundary of `periodMs` while the page is shown, outside React (for
 * checks that render only when they find something); returns the unsubscribe function. */
export function onWallClockTick(periodMs: number, listener: (now: number) => void): () => void {
  const clock = clockFor(periodMs);
  return clock.subscribe(() => listener(clock.getNow()));
}

/** Calls `show` with the time now and then on every boundary of `periodMs` while the page is shown,
 * outside React (for poses set straight on an element); returns the unsubscribe function. */
export function showOnWallClock(periodMs: number, show: (now: number) => void): () => void {
  show(Date.now());
  return onWallClockTick(periodMs, show);
}

/** Reads the wall clock of `periodMs` again at once (see `WallClock.renew`). */
export function renewWallClock(periodMs: number): void {
  clockFor(periodMs).renew();
}

/** The wall clock, renewed on every boundary of `periodMs` while `enabled` and the page is shown. */
export function useWallClock(periodMs = 1000, enabled = true): number {
  const clock = clockFor(periodMs);
  return useSyncExternalStore(enabled ? clock.subscribe : idle, clock.getNow);
}
