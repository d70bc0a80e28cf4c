// The dress-up coin account inside the closet's drawer: the totals of the given snapshot and the
// newest ledger rows, ten to a page. It reads the rows again whenever the balance changes.
import { useState } from "react";
import { formatDateTime, formatMoney } from "../format";
import { ledgerPage, ledgerRow, type WalletEntryView } from "./ledger";
import type { Snapshot } from "./model";
import { useWalletEntries } from "./useWalletEntries";
import "./WalletLedger.css";

function LedgerRow({ entry }: { entry: WalletEntryView }) {
  const row = ledgerRow(entry);
  return (
    <li>
      <span className={`ledger-icon ${entry.kind}`} aria-hidden="true">
        {row.icon}
      </span>
      <div className="ledger-copy">
        <strong>
          <span className="ledger-source">{row.source}</span>
          {entry.description}
        </strong>
        <time dateTime={entry.createdAt}>{formatDateTime(entry.createdAt)}</time>
      </div>
      <b className={entry.kind}>
        {row.sign}
        {row.amount}
      </b>
    </li>
  );
}

export function WalletLedger({ snapshot }: { snapshot: Pick<Snapshot, "wallet"> }) {
  const { wallet } = snapshot;
  const { rows, loading, failure, reload } = useWalletEntries(wallet.balanceMinor);
  const [page, setPage] = useState(1);
  const slice = ledgerPage(rows, page);

  return (
    <div className="ledger-page ledger-embedded">
      <header className="ledger-summary-line">
        <span>
          累计获得 ✦ {formatMoney(wallet.earnedMinor)} · 累计消费 ✦ {formatMoney(wallet.spentMinor)}
        </span>
        <button type="button" className="text-button" disabled={loading} onClick={reload}>
          刷新记录
        </button>
      </header>
      {failure !== "" && (
        <p className="notice error" role="alert">
          {failure}
        </p>
      )}
      <section className="surface ledger-table">
        <div className="ledger-heading">
          <h2>余额记录</h2>
          <span>最近200条 · 每页10条</span>
        </div>
        {rows.length > 0 ? (
          <ul className="ledger-rows">
            {slice.items.map((entry) => (
              <LedgerRow key={entry.id} entry={entry} />
            ))}
          </ul>
        ) : loading ? (
          <p className="loading-copy">正在读取记录…</p>
        ) : (
          <div className="empty-state">
            <span aria-hidden="true">✧</span>
            <h3>第一份小欢喜，还在路上</h3>
            <p>完成健康关怀后，装扮币会记在这里。</p>
          </div>
        )}
      </section>
      <nav className="daily-record-pager" aria-label="余额记录分页">
        <button
          type="button"
          className="button secondary"
          disabled={slice.page <= 1}
          onClick={() => setPage(slice.page - 1)}
        >
          上一页
        </button>
        <span>
          {slice.page} / {slice.totalPages} 页
        </span>
        <button
          type="button"
          className="button secondary"
          disabled={slice.page >= slice.totalPages}
          onClick={() => setPage(slice.page + 1)}
        >
          下一页
        </button>
      </nav>
    </div>
  );
}
