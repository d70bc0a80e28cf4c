// The newest wallet ledger rows, read on mount, whenever the balance changes and on request. Rows
// already shown stay during a read and after a failed one; only the newest read counts.
import { useCallback, useEffect, useRef, useState } from "react";
import { client } from "../client";
import { errorText } from "../format";
import { ledgerLimit, type WalletEntryView } from "./ledger";

export interface WalletEntries {
  rows: WalletEntryView[];
  loading: boolean;
  failure: string;
  reload: () => void;
}

export function useWalletEntries(balanceMinor: string | null): WalletEntries {
  const [rows, setRows] = useState<WalletEntryView[]>([]);
  const [loading, setLoading] = useState(true);
  const [failure, setFailure] = useState("");
  const [reloads, setReloads] = useState(0);
  const sequence = useRef(0);

  useEffect(() => {
    const mine = ++sequence.current;
    setLoading(true);
    client.listWalletEntries(ledgerLimit).then(
      (reply) => {
        if (mine !== sequence.current) return;
        setRows(reply as unknown as WalletEntryView[]);
        setFailure("");
        setLoading(false);
      },
      (reason: unknown) => {
        if (mine !== sequence.current) return;
        setFailure(errorText(reason));
        setLoading(false);
      },
    );
  }, [balanceMinor, reloads]);

  // Leaving drops whatever is still on its way.
  useEffect(
    () => () => {
      sequence.current += 1;
    },
    [],
  );

  const reload = useCallback(() => setReloads((n) => n + 1), []);
  return { rows, loading, failure, reload };
}
