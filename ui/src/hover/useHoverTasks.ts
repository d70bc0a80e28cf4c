// The hover panel's recent items: today's care tasks and the user's reminders (two live queries,
// read at mount, every 10 s, on the three change events and on focus, never while an action runs),
// the panel's clock that follows the server's time and reads again when an item crosses a boundary,
// and the quick actions, one at a time with a request id kept per item state. The clock is checked
// every second while the panel's window is shown, but the panel renders only when an item enters
// the hour, falls due or expires: nothing else it shows changes with the time.
import { useCallback, useEffect, useRef, useState } from "react";
import { client } from "../client";
import type { DailyTasks, ManualReminder } from "../client/wire";
import { useIdempotentWrite } from "../data/useIdempotentWrite";
import { useLiveQuery } from "../data/useLiveQuery";
import { useMountedRef } from "../data/useMounted";
import { onWallClockTick } from "../data/useWallClock";
import { errorText } from "../format";
import { mergeManualReminder } from "../manualreminders";
import {
  crossesItemBoundary,
  recentItemActionKey,
  recentItemActions,
  selectRecentItems,
  serverClockNow,
  type RecentAction,
  type RecentItem,
} from "./recentItems";

const POLL_MS = 10_000;
const TICK_MS = 1_000;
const FEEDBACK_MS = 4_000;
export const STALE_ITEM_TEXT = "这条事项已更新，请稍后再试。";
const FEEDBACK: Record<RecentAction, string> = { complete: "已完成", snooze: "10分钟后再提醒", cancel: "已取消本次" };

const changeEvents = [client.onDailyTasksChanged, client.onStateChanged, client.onManualRemindersChanged];
const taskCalls = { complete: client.completeTask, snooze: client.snoozeTask, cancel: client.skipTask };
const reminderCalls = {
  complete: client.completeManualReminder,
  snooze: client.snoozeManualReminder,
  cancel: client.cancelManualReminder,
};
const monotonic = () => performance.now();
const noReminders: ManualReminder[] = [];

export interface HoverTasksData {
  tasks: DailyTasks | null;
  reminders: ManualReminder[];
  /** The server's time at which the items are judged: that of the last read, moved on whenever an
   * item crosses a boundary (enters the hour, falls due, expires). */
  displayTime: number;
  loading: boolean;
  tasksStale: boolean;
  remindersStale: boolean;
  busy: boolean;
  error: string;
  feedback: string;
  /** Runs an action on the item as it is now; resolves with that item when it succeeded. */
  runAction: (item: RecentItem, action: RecentAction) => Promise<RecentItem | null>;
  /** Opens the main window on a section; resolves true once the shell took it. */
  openLink: (section: string) => Promise<boolean>;
}

export function useHoverTasks(): HoverTasksData {
  const anchor = useRef({ server: Date.now(), received: monotonic() });
  const [displayTime, setDisplayTime] = useState(() => Date.now());
  const [error, setError] = useState("");
  const [feedback, setFeedback] = useState("");
  const feedbackTimer = useRef<number | undefined>(undefined);
  const mounted = useMountedRef();

  // Every adopted task list sets the panel's clock to the server's time of that list.
  const anchorTo = useCallback((list: DailyTasks) => {
    const now = Date.parse(list.now);
    if (!Number.isFinite(now)) return;
    anchor.current = { server: now, received: monotonic() };
    setDisplayTime(now);
  }, []);
  const tasks = useLiveQuery({ read: client.getDailyTasks, events: changeEvents, pollMs: POLL_MS, onRead: anchorTo });
  const reminders = useLiveQuery({ read: client.listManualReminders, events: changeEvents, pollMs: POLL_MS });
  const write = useIdempotentWrite({ queries: [tasks, reminders] });

  const lists = useRef({ tasks: tasks.data ?? null, reminders: reminders.data ?? noReminders });
  useEffect(() => {
    lists.current = { tasks: tasks.data ?? null, reminders: reminders.data ?? noReminders };
  });

  const { refresh: refreshTasks } = tasks;
  const { refresh: refreshReminders } = reminders;
  const reload = useCallback(() => {
    refreshTasks();
    refreshReminders();
  }, [refreshTasks, refreshReminders]);

  useEffect(() => () => window.clearTimeout(feedbackTimer.current), []);

  // The clock: follows the server's time and, when an item crosses a boundary, moves the shown
  // time on and reads again.
  const previousTick = useRef(Number.NaN);
  useEffect(
    () =>
      onWallClockTick(TICK_MS, () => {
        const now = serverClockNow(anchor.current.server, anchor.current.received, monotonic());
        const before = previousTick.current;
        previousTick.current = now;
        if (!crossesItemBoundary(lists.current.tasks, lists.current.reminders, before, now)) return;
        setDisplayTime(now);
        reload();
      }),
    [reload],
  );

  const showFeedback = useCallback(
    (text: string) => {
      setFeedback(text);
      window.clearTimeout(feedbackTimer.current);
      feedbackTimer.current = window.setTimeout(() => mounted.current && setFeedback(""), FEEDBACK_MS);
    },
    [mounted],
  );

  const { run, running } = write;
  const { set: holdTasks } = tasks;
  const { set: holdReminders } = reminders;
  const runAction = useCallback(
    async (item: RecentItem, action: RecentAction): Promise<RecentItem | null> => {
      const now = serverClockNow(anchor.current.server, anchor.current.received, monotonic());
      const { tasks: list, reminders: held } = lists.current;
      const fresh = selectRecentItems(list, held, now).pending.find((candidate) => candidate.key === item.key);
      if (!fresh || !recentItemActions(fresh, list, now)[action]) {
        setError(STALE_ITEM_TEXT);
        reload();
        return null;
      }
      if (running()) return null;
      setError("");
      setFeedback("");
      const key = recentItemActionKey(fresh, action);
      try {
        if (fresh.kind === "health") {
          const result = await run(key, (requestId) => taskCalls[action](fresh.task.id, requestId));
          if (!mounted.current) return null;
          holdTasks(result.tasks);
          anchorTo(result.tasks);
        } else {
          const reminder = fresh.task;
          const reply = await run(key, (requestId) => reminderCalls[action](reminder.id, requestId, reminder.revision));
          if (!mounted.current) return null;
          holdReminders((current) => mergeManualReminder(current ?? [], reply));
        }
        showFeedback(FEEDBACK[action]);
        return fresh;
      } catch (reason) {
        if (mounted.current) setError(errorText(reason));
        return null;
      } finally {
        if (mounted.current) reload();
      }
    },
    [run, running, holdTasks, holdReminders, anchorTo, reload, showFeedback, mounted],
  );

  const openLink = useCallback(
    async (section: string) => {
      try {
        await client.openMain(section);
        return mounted.current;
      } catch (reason) {
        if (mounted.current) setError(errorText(reason));
        return false;
      }
    },
    [mounted],
  );

  const tasksStale = tasks.error !== "";
  const remindersStale = reminders.error !== "";
  return {
    tasks: tasks.data ?? null,
    reminders: reminders.data ?? noReminders,
    displayTime,
    loading: tasks.data === undefined && reminders.data === undefined && !tasksStale && !remindersStale,
    tasksStale,
    remindersStale,
    busy: write.busy,
    error,
    feedback,
    runAction,
    openLink,
  };
}
