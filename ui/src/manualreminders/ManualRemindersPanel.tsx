// The manual tab's list: pending and ended reminders, five to a page, with the row actions of a
// pending reminder and the confirmation before cancelling one.
import { useEffect, useState } from "react";
import { ConfirmDialog, FilterChips, paginate, Pager } from "../controls";
import { useWallClock } from "../data/useWallClock";
import { errorText } from "../format";
import { formatZonedDateTime, manualReminderActions, sortByDue } from "./time";
import type { ManualReminder, ManualReminderAction } from "./types";
import "./ManualRemindersPanel.css";

export const PAGE_SIZE = 5;

export type ManualFilter = "pending" | "ended";

export interface ManualRemindersPanelProps {
  items: readonly ManualReminder[];
  loading: boolean;
  busy: boolean;
  onEdit: (reminder: ManualReminder) => void;
  onAction: (reminder: ManualReminder, action: ManualReminderAction) => Promise<unknown>;
}

export function reminderTag(reminder: ManualReminder, now: number): string {
  if (reminder.status === "completed") return "已完成";
  if (reminder.status === "cancelled") return "已取消";
  return Date.parse(reminder.dueAt) <= now ? "到时间了" : "待提醒";
}

const isPending = (reminder: ManualReminder) => reminder.status === "pending";

const emptyTexts: Record<ManualFilter, [string, string]> = {
  pending: ["暂时没有待提醒的事", "需要时，点击右上角添加提醒。"],
  ended: ["还没有已结束的提醒", "完成或取消后，记录会收在这里。"],
};

export function ManualRemindersPanel({ items, loading, busy, onEdit, onAction }: ManualRemindersPanelProps) {
  const [filter, setFilter] = useState<ManualFilter>("pending");
  const [menuId, setMenuId] = useState<string | null>(null);
  const [confirming, setConfirming] = useState<ManualReminder | null>(null);
  const [confirmError, setConfirmError] = useState("");
  const [page, setPage] = useState(1);
  const now = useWallClock();

  // The open menu closes on a press outside every row's action area and on Escape anywhere.
  useEffect(() => {
    if (menuId === null) return;
    const onPointer = (event: PointerEvent) => {
      const target = event.target as Element | null;
      if (!target?.closest?.(".manual-row-actions")) setMenuId(null);
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") setMenuId(null);
    };
    document.addEventListener("pointerdown", onPointer);
    document.addEventListener("keydown", onKey);
    return () => {
      document.removeEventListener("pointerdown", onPointer);
      document.removeEventListener("keydown", onKey);
    };
  }, [menuId]);

  const pendingCount = items.filter(isPending).length;
  const counts: Record<ManualFilter, number> = { pending: pendingCount, ended: items.length - pendingCount };
  const filtered = sortByDue(items.filter((item) => isPending(item) === (filter === "pending")));
  // The chosen page is kept and only cut down for showing, so a list that grows back returns to it.
  const shown = paginate(filtered, page, PAGE_SIZE);
  const cards = shown.items;

  const chooseFilter = (next: ManualFilter) => {
    setFilter(next);
    setMenuId(null);
    setPage(1);
  };
  const turnPage = (next: number) => {
    setPage(next);
    setMenuId(null);
  };
  const runAction = (reminder: ManualReminder, action: ManualReminderAction) => {
    setMenuId(null);
    // A failure shows through the list's error.
    onAction(reminder, action).catch(() => undefined);
  };
  const confirmCancel = () => {
    if (busy || !confirming) return;
    setConfirmError("");
    onAction(confirming, "cancel").then(
      () => setConfirming(null),
      (reason: unknown) => setConfirmError(errorText(reason)),
    );
  };

  const [emptyTitle, emptyText] = emptyTexts[filter];

  return (
    <div className="manual-reminders-panel">
      <div className="manual-intro">
        <div>
          <h2>我的手动提醒</h2>
          <p>按设定时间提醒一次，不受工作排班限制。</p>
        </div>
      </div>
      <FilterChips
        className="manual-filters"
        label="手动提醒状态"
        options={[
          { value: "pending", label: "待提醒", count: counts.pending },
          { value: "ended", label: "已结束", count: counts.ended },
        ]}
        value={filter}
        onChange={chooseFilter}
      />
      <div className="manual-list">
        {loading ? (
          <p className="surface manual-empty">正在读取提醒…</p>
        ) : cards.length === 0 ? (
          <div className="surface manual-empty">
            <span className="manual-empty-symbol" aria-hidden="true">
              ◷
            </span>
            <h3>{emptyTitle}</h3>
            <p>{emptyText}</p>
          </div>
        ) : (
          cards.map((reminder) => (
            <ReminderCard
              key={reminder.id}
              reminder={reminder}
              now={now}
              busy={busy}
              menuOpen={menuId === reminder.id}
              onToggleMenu={() => setMenuId((open) => (open === reminder.id ? null : reminder.id))}
              onEdit={() => {
                setMenuId(null);
                onEdit(reminder);
              }}
              onAction={(action) => runAction(reminder, action)}
              onAskCancel={() => {
                setMenuId(null);
                setConfirmError("");
                setConfirming(reminder);
              }}
            />
          ))
        )}
      </div>
      {filtered.length > 0 && (
        <Pager
          className="daily-record-pager"
          page={shown.page}
          totalPages={shown.totalPages}
          totalCount={shown.totalCount}
          onPage={turnPage}
        />
      )}
      <ConfirmDialog
        open={confirming !== null}
        title="取消这条提醒？"
        confirmLabel="取消提醒"
        cancelLabel="保留提醒"
        busy={busy}
        onConfirm={confirmCancel}
        onCancel={() => {
          setConfirming(null);
          setConfirmError("");
        }}
      >
        <p>“{confirming?.title ?? ""}”将不再提醒，记录仍会保留。</p>
        {confirmError !== "" && (
          <p className="error-text" role="alert">
            {confirmError}
          </p>
        )}
      </ConfirmDialog>
    </div>
  );
}

interface ReminderCardProps {
  reminder: ManualReminder;
  now: number;
  busy: boolean;
  menuOpen: boolean;
  onToggleMenu: () => void;
  onEdit: () => void;
  onAction: (action: ManualReminderAction) => void;
  onAskCancel: () => void;
}

function ReminderCard({
  reminder,
  now,
  busy,
  menuOpen,
  onToggleMenu,
  onEdit,
  onAction,
  onAskCancel,
}: ReminderCardProps) {
  const zone = reminder.timeZone;
  const tag = reminderTag(reminder, now);
  const tagClass = reminder.status === "pending" ? (tag === "到时间了" ? "due" : "pending") : reminder.status;
  const offers = manualReminderActions(reminder, now);
  return (
    <article className="surface manual-card">
      <span className="manual-symbol" aria-hidden="true">
        ◷
      </span>
      <div className="manual-content">
        <div className="manual-card-title">
          <h3>{reminder.title}</h3>
          <span className={`task-tag ${tagClass}`}>{tag}</span>
        </div>
        <p className="manual-due">
          <time dateTime={reminder.dueAt}>{formatZonedDateTime(reminder.dueAt, zone)}</time>
          <span>一次性 · {zone}</span>
        </p>
        {reminder.resolvedAt !== null && (
          <p className="manual-note">
            {reminder.status === "completed" ? "完成" : "取消"}于 {formatZonedDateTime(reminder.resolvedAt, zone)}
          </p>
        )}
      </div>
      {reminder.status === "pending" && (
        <div className="manual-row-actions">
          <button type="button" className="button secondary" disabled={busy} onClick={() => onAction("complete")}>
            完成
          </button>
          <button
            type="button"
            className="task-more-button"
            aria-label={`${reminder.title}更多操作`}
            aria-expanded={menuOpen}
            disabled={busy}
            onClick={onToggleMenu}
          >
            ···
          </button>
          {menuOpen && (
            <div className="task-more-menu">
              <button type="button" onClick={onEdit}>
                编辑提醒
              </button>
              {offers.snooze && (
                <button type="button" onClick={() => onAction("snooze")}>
                  10分钟后再提醒
                </button>
              )}
              <button type="button" onClick={onAskCancel}>
                取消本次
              </button>
            </div>
          )}
        </div>
      )}
    </article>
  );
}
