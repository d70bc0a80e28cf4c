// The rows of the coin ledger as the drawer shows them, ten to a page.
import { formatMoney, moneyToBigInt } from "../format";
import { paginate, type PageSlice } from "../controls";
import type { WalletEntryView } from "./model";

export type { WalletEntryView };

export const ledgerLimit = 200;
export const ledgerPageSize = 10;

const kinds: Record<string, { icon: string; source: string }> = {
  earn: { icon: "↗", source: "历史工作积累" },
  task_reward: { icon: "♡", source: "健康奖励" },
  purchase: { icon: "✧", source: "装扮消费" },
};

export interface LedgerRow {
  icon: string;
  source: string;
  /** "−" (U+2212) for a purchase, "+" otherwise. */
  sign: string;
  amount: string;
}

/** One row; an amount the back end hides (null) shows as dots after the sign. */
export function ledgerRow(entry: { kind: string; amountMinor: string | null }): LedgerRow {
  const { icon, source } = kinds[entry.kind] ?? { icon: "", source: "" };
  const value = moneyToBigInt(entry.amountMinor);
  // The sign comes from the kind; the amount is shown by its magnitude.
  const amount =
    entry.amountMinor === null
      ? "••••"
      : formatMoney(value === null ? entry.amountMinor : (value < 0n ? -value : value).toString());
  return { icon, source, sign: entry.kind === "purchase" ? "\u2212" : "+", amount };
}

export function ledgerPage(rows: readonly WalletEntryView[], page: number): PageSlice<WalletEntryView> {
  return paginate(rows, page, ledgerPageSize);
}
