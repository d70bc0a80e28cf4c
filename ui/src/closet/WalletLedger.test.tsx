import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { FakeBridge } from "../client/testing/fakeBridge";
import { envelope, lockedStatus } from "../client/testing/records";
import type { WalletEntryView } from "./ledger";
import { WalletLedger } from "./WalletLedger";

const env = (data: WalletEntryView[]) => envelope(data, lockedStatus());
const wallet = (balanceMinor: string) => ({
  wallet: { balanceMinor, earnedMinor: "30000", spentMinor: "12000", taskEarnedMinor: "30000" },
});
const rows = (n: number): WalletEntryView[] =>
  Array.from({ length: n }, (_, i) => ({
    id: i + 1,
    kind: i === 0 ? "purchase" : "task_reward",
    amountMinor: i === 0 ? "-12000" : "2000",
    description: i === 0 ? "购买奶霜贝雷帽" : "日常陪伴 · 喝一杯水",
    createdAt: "2026-03-02T02:00:00Z",
  }));

const pager = () => screen.getByRole("navigation", { name: "余额记录分页" });
const button = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;

afterEach(() => {
  cleanup();
  FakeBridge.outsideShell();
});

describe("WalletLedger", () => {
  it("shows the empty state on one page with both pager buttons off", async () => {
    new FakeBridge({ list_wallet_entries: () => env([]) }).install();
    render(<WalletLedger snapshot={wallet("0")} />);
    expect(await screen.findByText("第一份小欢喜，还在路上")).toBeTruthy();
    expect(pager().textContent).toContain("1 / 1 页");
    expect([button("上一页").disabled, button("下一页").disabled]).toEqual([true, true]);
  });

  it("pages eleven rows as ten and one, signed by their kind", async () => {
    const bridge = new FakeBridge({ list_wallet_entries: () => env(rows(11)) }).install();
    render(<WalletLedger snapshot={wallet("18000")} />);
    expect(await screen.findByText("−120.00")).toBeTruthy();
    expect(bridge.calls[bridge.calls.length - 1]!.args).toEqual({ limit: 200 });
    expect(document.querySelectorAll(".ledger-rows li")).toHaveLength(10);
    expect(screen.getByText("累计获得 ✦ 300.00 · 累计消费 ✦ 120.00")).toBeTruthy();
    fireEvent.click(button("下一页"));
    expect(document.querySelectorAll(".ledger-rows li")).toHaveLength(1);
    expect(pager().textContent).toContain("2 / 2 页");
    expect(document.querySelector(".ledger-rows b")!.textContent).toBe("+20.00");
  });

  it("reads again when the balance changes, keeping the rows shown meanwhile", async () => {
    let answer: (value: ReturnType<typeof env>) => void = () => {};
    const bridge = new FakeBridge({ list_wallet_entries: () => env(rows(1)) }).install();
    const view = render(<WalletLedger snapshot={wallet("18000")} />);
    await screen.findByText("−120.00");
    bridge.on("list_wallet_entries", () => new Promise<ReturnType<typeof env>>((resolve) => (answer = resolve)));
    view.rerender(<WalletLedger snapshot={wallet("20000")} />);
    await screen.findByRole("button", { name: "刷新记录" });
    expect(button("刷新记录").disabled).toBe(true);
    expect(screen.getByText("−120.00")).toBeTruthy();
    expect(screen.queryByText("正在读取记录…")).toBeNull();
    await act(async () => answer(env(rows(2))));
    expect(document.querySelectorAll(".ledger-rows li")).toHaveLength(2);
    expect(button("刷新记录").disabled).toBe(false);
  });
});
