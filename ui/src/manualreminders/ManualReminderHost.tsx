// Everything the daily page needs to host the user's own reminders, in one place: the list, the
// add/edit drawer with the reminder it edits, the detail drawer with the id it shows, and the step
// that opens a reminder named by a navigation target. The page uses it like this:
//
//   const manual = useManualReminderHost({
//     feedback: { show: (text) => toast.show(text), clear: () => { setPageError(""); toast.clear(); } },
//     timeZone: snapshot.settings.timezone,
//     onSaved: () => setTab("manual"),
//     onDrawerOpening: toast.clear,
//     onDetailOpening: () => setOpenDrawer(null),
//   });
//   tab label: "手动提醒" with manual.pendingCount; toolbar "＋ 添加提醒": manual.openAdd
//   manual tab: <ManualRemindersTab host={manual} />; a manual record: manual.openDetail(reminderId)
//   once on the page, on every tab: <ManualReminderDrawers host={manual} now={pageClock} />
//   editing (refuses navigation targets): ownDrawerOpen || busyKey !== null || manual.editing
//   page alert: pageError || manual.list.error; a manual target, after the page's own checks and a
//   fresh client.listManualReminders(): const missing = manual.openTarget(freshList, target.id);
//   if (missing) setPageError(missing);
import { useCallback, useMemo, useState } from "react";
import { ManualReminderDetail } from "./ManualReminderDetail";
import { ManualReminderDrawer } from "./ManualReminderDrawer";
import { ManualRemindersPanel } from "./ManualRemindersPanel";
import { useManualReminders, type ManualReminderFeedback, type ManualReminderList } from "./useManualReminders";
import type { ManualReminder, ManualReminderInput } from "./types";

export const MISSING_REMINDER_TEXT = "这条提醒已不存在，请刷新事项列表。";

export type ManualTargetOpening =
  | { kind: "edit"; reminder: ManualReminder }
  | { kind: "detail"; reminder: ManualReminder }
  | { kind: "missing"; error: string };

/** What a navigation target for a reminder opens, judged on a freshly read list. */
export function manualTargetOpening(list: readonly ManualReminder[], id: string): ManualTargetOpening {
  const reminder = list.find((item) => item.id === id);
  if (!reminder) return { kind: "missing", error: MISSING_REMINDER_TEXT };
  return reminder.status === "pending" ? { kind: "edit", reminder } : { kind: "detail", reminder };
}

export interface ManualReminderHostOptions {
  /** The page's feedback: show a success toast; clear the page error and the toast. */
  feedback: ManualReminderFeedback;
  /** The settings' zone, in which new reminders are made. */
  timeZone: string;
  /** After a successful save from the drawer: the page selects its manual tab. */
  onSaved?: () => void;
  /** The add/edit drawer is opening: the page clears its toast. */
  onDrawerOpening?: () => void;
  /** The detail drawer is opening: the page closes its own drawers (one drawer at a time). */
  onDetailOpening?: () => void;
}

export interface ManualReminderHost {
  list: ManualReminderList;
  /** How many reminders wait to fire: the count on the manual tab's label. */
  pendingCount: number;
  /** True while the add/edit drawer or the detail is open, or while a reminder write runs. */
  editing: boolean;
  drawerOpen: boolean;
  drawerReminder: ManualReminder | null;
  detailOpen: boolean;
  detailId: string | null;
  timeZone: string;
  openAdd: () => void;
  openEdit: (reminder: ManualReminder) => void;
  closeDrawer: () => void;
  openDetail: (id: string) => void;
  closeDetail: () => void;
  /**
   * Opens the reminder a navigation target names, on the list the page has just read: a pending
   * one in the drawer to edit, an ended one in the detail. Returns the page error to show (the
   * reminder is gone), or "" when something opened.
   */
  openTarget: (freshList: readonly ManualReminder[], id: string) => string;
  save: (input: ManualReminderInput, editing: ManualReminder | null) => Promise<ManualReminder>;
}

export function useManualReminderHost({
  feedback,
  timeZone,
  onSaved,
  onDrawerOpening,
  onDetailOpening,
}: ManualReminderHostOptions): ManualReminderHost {
  const list = useManualReminders(feedback);
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [drawerReminder, setDrawerReminder] = useState<ManualReminder | null>(null);
  const [detailOpen, setDetailOpen] = useState(false);
  const [detailId, setDetailId] = useState<string | null>(null);

  const openDrawer = useCallback(
    (reminder: ManualReminder | null) => {
      onDrawerOpening?.();
      setDetailOpen(false);
      setDrawerReminder(reminder);
      setDrawerOpen(true);
    },
    [onDrawerOpening],
  );
  const openDetail = useCallback(
    (id: string) => {
      onDetailOpening?.();
      setDetailId(id);
      setDetailOpen(true);
    },
    [onDetailOpening],
  );
  const { refresh, save: listSave } = list;
  const openTarget = useCallback(
    (freshList: readonly ManualReminder[], id: string) => {
      const opening = manualTargetOpening(freshList, id);
      if (opening.kind === "missing") return opening.error;
      if (opening.kind === "edit") {
        openDrawer(opening.reminder);
      } else {
        openDetail(opening.reminder.id);
        refresh();
      }
      return "";
    },
    [openDrawer, openDetail, refresh],
  );
  const save = useCallback(
    async (input: ManualReminderInput, editing: ManualReminder | null) => {
      const reply = await listSave(input, editing);
      onSaved?.();
      return reply;
    },
    [listSave, onSaved],
  );

  const openAdd = useCallback(() => openDrawer(null), [openDrawer]);
  const closeDrawer = useCallback(() => setDrawerOpen(false), []);
  const closeDetail = useCallback(() => setDetailOpen(false), []);
  const pendingCount = useMemo(() => list.items.filter((item) => item.status === "pending").length, [list.items]);

  return {
    list,
    pendingCount,
    editing: drawerOpen || detailOpen || list.busy,
    drawerOpen,
    drawerReminder,
    detailOpen,
    detailId,
    timeZone,
    openAdd,
    openEdit: openDrawer,
    closeDrawer,
    openDetail,
    closeDetail,
    openTarget,
    save,
  };
}

/** The manual tab's content: the panel over the host's list. */
export function ManualRemindersTab({ host }: { host: ManualReminderHost }) {
  return (
    <ManualRemindersPanel
      items={host.list.items}
      loading={host.list.loading}
      busy={host.list.busy}
      onEdit={host.openEdit}
      onAction={host.list.act}
    />
  );
}

/** The host's two drawers; mount them once on the page, whatever tab is shown. */
export function ManualReminderDrawers({ host, now }: { host: ManualReminderHost; now: number }) {
  return (
    <>
      <ManualReminderDrawer
        open={host.drawerOpen}
        initial={host.drawerReminder}
        timeZone={host.timeZone}
        busy={host.list.busy}
        onClose={host.closeDrawer}
        onSave={host.save}
      />
      <ManualReminderDetail
        open={host.detailOpen}
        reminderId={host.detailId}
        items={host.list.items}
        busy={host.list.busy}
        error={host.list.error}
        now={now}
        onClose={host.closeDetail}
        onEdit={host.openEdit}
        onAction={host.list.act}
      />
    </>
  );
}
