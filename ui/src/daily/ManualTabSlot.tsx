// Where the page hosts the user's own reminders: the manual tab's panel, the add and edit drawer
// and the detail drawer of an ended reminder. The props are what the page hands these pieces; the
// bodies are simple stand-ins until the reminder pieces are wired in here.
import type { ManualReminder } from "../client/types";
import { AppDrawer } from "../controls";
import { formatZonedDateTime } from "./zonedTime";

export type ManualAction = "complete" | "snooze" | "cancel";

export interface ManualTabSlotProps {
  /** The user's reminders, any status, as the page's list holds them. */
  items: readonly ManualReminder[];
  /** True until the list's first read has ended. */
  loading: boolean;
  /** True while a reminder write runs. */
  busy: boolean;
  /** Opens the add and edit drawer on this reminder. */
  onEdit: (reminder: ManualReminder) => void;
  /** Runs one row action through the list. */
  onAction: (reminder: ManualReminder, action: ManualAction) => Promise<unknown>;
}

export function ManualTabSlot({ items, loading }: ManualTabSlotProps) {
  const pending = items.filter((item) => item.status === "pending").length;
  return (
    <section className="manual-reminders-panel manual-tab-slot">
      <div className="manual-intro">
        <h2>我的手动提醒</h2>
        <p>按设定时间提醒一次，不受工作排班限制。</p>
      </div>
      <p className="empty-state">{loading ? "正在读取提醒…" : `待提醒 ${pending} 条`}</p>
    </section>
  );
}

export interface ManualDrawerSlotProps {
  open: boolean;
  /** The reminder to edit, or null to add one. */
  initial: ManualReminder | null;
  /** The settings zone, used when adding. */
  timeZone: string;
  onClose: () => void;
  /** Saves the input (a new reminder when `editing` is null); the page then shows the manual tab. */
  onSave: (input: unknown, editing: ManualReminder | null) => Promise<unknown>;
  busy: boolean;
}

export function ManualDrawerSlot({ open, initial, onClose, busy }: ManualDrawerSlotProps) {
  return (
    <AppDrawer open={open} title={initial ? "编辑提醒" : "添加提醒"} onClose={onClose} busy={busy}>
      <p className="daily-drawer-copy">{initial ? String(initial.title ?? "") : "提醒编辑稍后开放。"}</p>
    </AppDrawer>
  );
}

export interface ManualDetailSlotProps {
  open: boolean;
  /** The reminder shown, or null when it is no longer in the list. */
  reminder: ManualReminder | null;
  onClose: () => void;
  /** Opens the edit drawer on the reminder (the detail closes). */
  onEdit: (reminder: ManualReminder) => void;
  onAction: (reminder: ManualReminder, action: ManualAction) => Promise<unknown>;
  busy: boolean;
  /** The manual list's error, shown in the drawer. */
  error: string;
}

const manualStatusWords: Record<string, string> = { pending: "待提醒", completed: "已完成", cancelled: "已取消" };

export function ManualDetailSlot({ open, reminder, onClose, busy, error }: ManualDetailSlotProps) {
  const zone = String(reminder?.timeZone ?? "");
  return (
    <AppDrawer open={open} title="手动提醒详情" onClose={onClose} busy={busy}>
      {reminder && (
        <div className="daily-record-detail">
          <h3 className="manual-detail-title">{String(reminder.title ?? "")}</h3>
          <dl className="manual-detail-facts">
            <dt>提醒时间</dt>
            <dd>{formatZonedDateTime(String(reminder.dueAt), zone)}</dd>
            <dt>时区</dt>
            <dd>{zone}</dd>
            <dt>状态</dt>
            <dd>{manualStatusWords[String(reminder.status)] ?? String(reminder.status)}</dd>
          </dl>
        </div>
      )}
      {error !== "" && (
        <p className="error-text" role="alert">
          {error}
        </p>
      )}
    </AppDrawer>
  );
}
