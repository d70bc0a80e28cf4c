// The newest wallet ledger rows, read on mount, whenever the balance changes and on request. Rows
// already shown stay during a read and after a failed one; only the newest read counts.
import { useEffect, useRef } from "react";
import { client } from "../client";
import { useLiveQuery } from "../data/useLiveQuery";
import { ledgerLimit, type WalletEntryView } from "./ledger";

export interface WalletEntries {
  rows: WalletEntryView[];
  loading: boolean;
  failure: string;
  reload: () => void;
}

const readRows = () => client.listWalletEntries(ledgerLimit);

export function useWalletEntries(balanceMinor: string): WalletEntries {
  const rows = useLiveQuery({ read: readRows, refetchOnFocus: false });
  const { refresh } = rows;
  const seen = useRef(false);
  useEffect(() => {
    if (seen.current) refresh();
    seen.current = true;
  }, [balanceMinor, refresh]);

  return {
    rows: rows.data ?? [],
    loading: rows.loading || rows.reading,
    failure: rows.error,
    reload: refresh,
  };
}
