import { describe, expect, it } from "vitest";
import { ledgerPage, ledgerRow, type WalletEntryView } from "./ledger";

describe("ledgerRow", () => {
  it.each([
    ["a purchase", "purchase", "-68000", { icon: "✧", source: "装扮消费", sign: "\u2212", amount: "680.00" }],
    ["a care reward", "task_reward", "2000", { icon: "♡", source: "健康奖励", sign: "+", amount: "20.00" }],
    ["work savings", "earn", "123456789", { icon: "↗", source: "历史工作积累", sign: "+", amount: "1,234,567.89" }],
    ["a hidden amount", "earn", null, { sign: "+", amount: "••••" }],
  ])("%s", (_what, kind, amountMinor, expected) => {
    expect(ledgerRow({ kind, amountMinor })).toMatchObject(expected);
  });
});

describe("ledgerPage", () => {
  const rows = (n: number): WalletEntryView[] =>
    Array.from({ length: n }, (_, i) => ({
      id: i + 1,
      kind: "task_reward",
      amountMinor: "2000",
      description: "",
      createdAt: "2026-03-02T02:00:00Z",
    }));

  it.each([
    ["no rows", 0, 1, 1, 0],
    ["ten rows make one page", 10, 1, 1, 10],
    ["eleven make two, the second holding one", 11, 2, 2, 1],
    ["a page past the end shows the last", 200, 25, 20, 10],
  ])("%s", (_what, count, page, shown, onPage) => {
    const slice = ledgerPage(rows(count), page);
    expect([slice.page, slice.items.length]).toEqual([shown, onPage]);
  });
});
