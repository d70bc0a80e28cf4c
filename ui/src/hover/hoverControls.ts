// Pin and close of the hover panel, one after the other. A close always wins: a pin that is queued
// or in flight when the close starts sends nothing or has its result dropped, and no pin starts
// until the close has ended, so a closed panel never comes back pinned.

export interface HoverBusy {
  pinning: boolean;
  closing: boolean;
}

export interface HoverControlCallbacks {
  pin: (pinned: boolean) => Promise<unknown>;
  close: () => Promise<unknown>;
  onPinned: (pinned: boolean) => void;
  onBusy: (busy: HoverBusy) => void;
}

export interface HoverControls {
  receivePinned(pinned: boolean): void;
  enter(): boolean;
  canActivate(): boolean;
  pin(pinned: boolean): Promise<void>;
  close(): Promise<void>;
}

export function createHoverControls(callbacks: HoverControlCallbacks): HoverControls {
  let chain: Promise<unknown> = Promise.resolve();
  let pinning = false;
  let closing: Promise<void> | null = null;
  let closed = false;
  let closeCounter = 0;

  const report = () => callbacks.onBusy({ pinning, closing: closing !== null });
  const queue = <T>(work: () => Promise<T>): Promise<T> => {
    const next = chain.then(work, work);
    chain = next.catch(() => undefined);
    return next;
  };

  return {
    receivePinned(pinned) {
      if (closed && pinned) return;
      callbacks.onPinned(pinned);
    },
    enter() {
      if (closing) return false;
      closed = false;
      return true;
    },
    canActivate() {
      return !closed;
    },
    pin(pinned) {
      if (closed || pinning || closing) return Promise.resolve();
      pinning = true;
      report();
      const counter = closeCounter;
      const still = () => !closed && counter === closeCounter;
      return queue(async () => {
        if (!still()) return;
        await callbacks.pin(pinned);
        if (still()) callbacks.onPinned(pinned);
      }).finally(() => {
        pinning = false;
        report();
      });
    },
    close() {
      if (closing) return closing;
      closed = true;
      closeCounter += 1;
      const operation = queue(async () => {
        await callbacks.close();
        callbacks.onPinned(false);
      })
        .catch((error: unknown) => {
          closed = false;
          throw error;
        })
        .finally(() => {
          closing = null;
          report();
        });
      closing = operation;
      report();
      return operation;
    },
  };
}
