// The part of a privacy status the guard needs; the full status record carries
// more fields, which are irrelevant here.
export interface GuardedPrivacyStatus {
  epoch: number;
  unlocked: boolean;
}

export interface PrivacyTicket {
  epoch: number;
  generation: number;
  sequence: number;
}

export interface PrivacyRequestGuard {
  observe(status: GuardedPrivacyStatus): void;
  begin(): PrivacyTicket | null;
  accepts(ticket: PrivacyTicket | null | undefined): boolean;
  invalidate(): void;
}

// A reply counts only if the protection stayed unlocked within one epoch and no
// later request began; anything else would let a stale reply overwrite what the
// user sees after a lock or a newer request.
export function privacyRequestGuard(): PrivacyRequestGuard {
  let epoch = -1;
  let unlocked = false;
  let generation = 0;
  let sequence = 0;
  return {
    observe(status) {
      if (status.epoch !== epoch || (unlocked && !status.unlocked)) generation += 1;
      epoch = status.epoch;
      unlocked = status.unlocked;
    },
    begin() {
      if (!unlocked) return null;
      sequence += 1;
      return { epoch, generation, sequence };
    },
    accepts(ticket) {
      return (
        unlocked &&
        ticket != null &&
        ticket.epoch === epoch &&
        ticket.generation === generation &&
        ticket.sequence === sequence
      );
    },
    invalidate() {
      generation += 1;
    },
  };
}
