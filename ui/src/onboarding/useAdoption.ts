// The adoption call of the first launch, one at a time. The request id is kept for the settings it
// was drawn for, so adopting again after a failure with the same settings sends the same id, and a
// change of any setting (or of the privacy state, which clears the salary) draws a new one. After a
// failure a fresh snapshot is read, since an adoption whose reply was lost may still have been made.
import { useCallback, useRef, useState } from "react";
import { client } from "../client";
import type { Settings, Snapshot } from "../client/wire";
import { RequestKeeper } from "../data/requestKeeper";
import { errorText } from "../format";
import { usePrivacy } from "../privacy/PrivacyProvider";

export interface Adoption {
  busy: boolean;
  /** True while the call runs, also inside the event handler that started it. */
  running: () => boolean;
  /**
   * Adopts with the settings. The snapshot goes to `onUpdate` while the privacy state the call left
   * under holds (an adopted one always); a refusal's text goes to `onFailure`, under the same rule.
   */
  adopt: (settings: Settings, onFailure: (text: string) => void) => Promise<void>;
  /** The privacy state changed: the next adoption is a new request. */
  forget: () => void;
}

export function useAdoption(onUpdate: (snapshot: Snapshot) => void): Adoption {
  const { status } = usePrivacy();
  const [busy, setBusy] = useState(false);
  const inFlight = useRef(false);
  const [ids] = useState(() => new RequestKeeper({ newestOnly: true }));
  const seen = useRef({ epoch: status.epoch, unlocked: status.unlocked });
  seen.current = { epoch: status.epoch, unlocked: status.unlocked };

  const adopt = async (settings: Settings, onFailure: (text: string) => void) => {
    const requestId = ids.idFor(JSON.stringify(settings));
    const epoch = status.epoch;
    const stillOpen = () => seen.current.unlocked && seen.current.epoch === epoch;
    inFlight.current = true;
    setBusy(true);
    try {
      const next = await client.adoptPet(settings, requestId);
      if (stillOpen()) onUpdate(next);
    } catch (reason) {
      let adopted: Snapshot | null = null;
      try {
        const current = await client.getSnapshot();
        if (current.adopted) adopted = current;
      } catch {
        // The refusal itself is what the user needs to see.
      }
      if (adopted) onUpdate(adopted);
      else if (stillOpen()) onFailure(errorText(reason));
    } finally {
      inFlight.current = false;
      setBusy(false);
    }
  };

  const forget = useCallback(() => ids.forget(), [ids]);

  return { busy, running: () => inFlight.current, adopt, forget };
}
