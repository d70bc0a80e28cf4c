// The salary change form's calls: read the salary in force, preview a change and apply it, one at
// a time and only while the privacy protection stays unlocked in one epoch (a reply that comes back
// after a lock, an unlock or a newer step is dropped). The apply's request id is kept for the
// previewed change, so applying again after a failure sends the same id; a new preview, an edit or a
// privacy change draws a new one.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { client } from "../client";
import type { Effective, Settings, SettingsChangePreview, Snapshot } from "../client/wire";
import { privacyRequestGuard } from "../controls";
import { RequestKeeper } from "../data/requestKeeper";
import { errorText } from "../format";
import { usePrivacy } from "../privacy/PrivacyProvider";

export type Basis = "gross" | "net";

export interface SalaryPatch {
  salaryMinor: string;
  salaryBasis: Basis;
}

/** What a step does around its call: `start` once it may begin, `done` with a reply that counts. */
export interface SalaryStep<R> {
  start: () => void;
  done: (reply: R) => void;
}

export interface SalaryChange {
  busy: boolean;
  /** True while a step runs, also inside the event handler that started it. */
  running: () => boolean;
  error: string;
  setError: (text: string) => void;
  readCurrent: (step: SalaryStep<Settings>) => Promise<void>;
  preview: (patch: SalaryPatch, effective: Effective, step: SalaryStep<SettingsChangePreview>) => Promise<void>;
  apply: (
    patch: SalaryPatch,
    effective: Effective,
    expectedRevision: number,
    step: SalaryStep<Snapshot>,
  ) => Promise<void>;
  /** The form was edited: the next apply is a new request. */
  forget: () => void;
  /** The privacy state changed: drop what runs and what is kept. */
  reset: () => void;
}

export function useSalaryChange(onBusyChange: (busy: boolean) => void): SalaryChange {
  const { status } = usePrivacy();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState("");
  const busyRef = useRef(false);
  const [ids] = useState(() => new RequestKeeper({ newestOnly: true }));
  const guard = useMemo(() => privacyRequestGuard(), []);
  guard.observe(status);

  useEffect(() => () => guard.invalidate(), [guard]);

  // The drawer hears of the flag in the same render, so that its footer button is enabled again by
  // the time the focus may land on it.
  const setBusyFlag = (value: boolean) => {
    busyRef.current = value;
    setBusy(value);
    onBusyChange(value);
  };

  const run = async <R>(call: () => Promise<R>, step: SalaryStep<R>) => {
    const ticket = guard.begin();
    if (!ticket) return;
    step.start();
    setBusyFlag(true);
    setError("");
    try {
      const reply = await call();
      if (!guard.accepts(ticket)) return;
      step.done(reply);
    } catch (reason) {
      if (guard.accepts(ticket)) setError(errorText(reason));
    } finally {
      if (guard.accepts(ticket)) setBusyFlag(false);
    }
  };

  const readCurrent = (step: SalaryStep<Settings>) => run(async () => (await client.getSnapshot()).settings, step);

  const preview = (patch: SalaryPatch, effective: Effective, step: SalaryStep<SettingsChangePreview>) =>
    run(() => client.previewSalaryChange(patch, effective), {
      start: step.start,
      done: (reply) => {
        step.done(reply);
        ids.forget();
      },
    });

  const apply = (patch: SalaryPatch, effective: Effective, expectedRevision: number, step: SalaryStep<Snapshot>) =>
    run(
      () => {
        const requestId = ids.idFor(JSON.stringify([patch, effective, expectedRevision]));
        return client.applySalaryChange(patch, effective, requestId, expectedRevision);
      },
      {
        start: step.start,
        done: (reply) => {
          ids.forget();
          step.done(reply);
        },
      },
    );

  const forget = useCallback(() => ids.forget(), [ids]);
  const reset = useCallback(() => {
    guard.invalidate();
    ids.forget();
    busyRef.current = false;
    setBusy(false);
    setError("");
  }, [guard, ids]);

  return { busy, running: () => busyRef.current, error, setError, readCurrent, preview, apply, forget, reset };
}
