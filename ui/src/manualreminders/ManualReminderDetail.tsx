// One reminder's details, opened from today's records or from a link to a reminder that has ended.
// It stays open after its actions and shows the reminder's new state from the list.
import { useState } from "react";
import { AppDrawer, ConfirmDialog } from "../controls";
import { formatZonedDateTime, manualReminderActions } from "./time";
import type { ManualReminder, ManualReminderAction } from "./types";
import "./ManualReminderDetail.css";

export interface ManualReminderDetailProps {
  open: boolean;
  /** The id of the reminder to show, looked up in `items`. */
  reminderId: string | null;
  items: readonly ManualReminder[];
  busy: boolean;
  /** The list's error, shown under the actions. */
  error: string;
  /** The hosting page's one-second clock (ms). */
  now: number;
  onClose: () => void;
  /** Closes the detail and opens the drawer to edit the reminder. */
  onEdit: (reminder: ManualReminder) => void;
  onAction: (reminder: ManualReminder, action: ManualReminderAction) => Promise<unknown>;
  onAfterClose?: () => void;
}

const statusWords = { pending: "待提醒", completed: "已完成", cancelled: "已取消" } as const;

export function ManualReminderDetail({
  open,
  reminderId,
  items,
  busy,
  error,
  now,
  onClose,
  onEdit,
  onAction,
  onAfterClose,
}: ManualReminderDetailProps) {
  const [confirming, setConfirming] = useState(false);
  const reminder = reminderId === null ? undefined : items.find((item) => item.id === reminderId);

  // Failures show through the list's error.
  const run = (action: ManualReminderAction) => {
    if (reminder) onAction(reminder, action).catch(() => undefined);
  };
  const confirmCancel = () => {
    if (busy || !reminder) return;
    onAction(reminder, "cancel").then(
      () => setConfirming(false),
      () => undefined,
    );
  };

  const zone = reminder?.timeZone ?? "";
  const offers = reminder ? manualReminderActions(reminder, now) : null;

  return (
    <AppDrawer
      open={open}
      title="手动提醒详情"
      className="manual-detail-drawer"
      busy={busy}
      onClose={onClose}
      onAfterClose={() => {
        setConfirming(false);
        onAfterClose?.();
      }}
    >
      {reminder && (
        <>
          <h3 className="manual-detail-title">{reminder.title}</h3>
          <dl className="manual-detail-facts">
            <div>
              <dt>提醒时间</dt>
              <dd>
                <time dateTime={reminder.dueAt}>{formatZonedDateTime(reminder.dueAt, zone)}</time>
              </dd>
            </div>
            <div>
              <dt>时区</dt>
              <dd>{zone}</dd>
            </div>
            <div>
              <dt>状态</dt>
              <dd>{statusWords[reminder.status] ?? reminder.status}</dd>
            </div>
            {reminder.resolvedAt !== null && (
              <div>
                <dt>处理时间</dt>
                <dd>
                  <time dateTime={reminder.resolvedAt}>{formatZonedDateTime(reminder.resolvedAt, zone)}</time>
                </dd>
              </div>
            )}
          </dl>
        </>
      )}
      <p className="daily-drawer-note">按设定时间提醒，不受排班限制；无成长和装扮奖励。</p>
      {reminder?.status === "pending" && (
        <div className="manual-detail-actions">
          <button type="button" className="button primary" disabled={busy} onClick={() => onEdit(reminder)}>
            编辑这条提醒
          </button>
          <button type="button" className="button secondary" disabled={busy} onClick={() => run("complete")}>
            标记完成
          </button>
          {offers?.snooze && (
            <button type="button" className="button secondary" disabled={busy} onClick={() => run("snooze")}>
              10分钟后再提醒
            </button>
          )}
          <button type="button" className="text-button" disabled={busy} onClick={() => setConfirming(true)}>
            取消提醒
          </button>
        </div>
      )}
      {error !== "" && <p className="error-text">{error}</p>}
      <ConfirmDialog
        open={open && confirming}
        title="取消这条提醒？"
        confirmLabel="取消提醒"
        cancelLabel="保留提醒"
        busy={busy}
        onConfirm={confirmCancel}
        onCancel={() => setConfirming(false)}
      >
        记录仍会保留，这条提醒将不再触发。
      </ConfirmDialog>
    </AppDrawer>
  );
}
