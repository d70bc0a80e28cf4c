// Today's care tasks for the daily page: read at mounting, every 10 seconds, on window focus and on
// daily_tasks_changed and state_changed (a live query), and written one at a time with a request id
// kept per payload (task actions and schedule patches). The page's error is the query's: a good
// read clears it, a failed read or write sets it, and the page puts its own form checks there too.
import { useCallback } from "react";
import { client } from "../client";
import type { DailyTasks, Snapshot, TaskSchedule, TaskSchedulePatch } from "../client/wire";
import { useIdempotentWrite, WriteInFlightError } from "../data/useIdempotentWrite";
import { useLiveQuery } from "../data/useLiveQuery";
import { useLatest, useMountedRef } from "../data/useMounted";
import { errorText } from "../format";
import type { Task, TaskAction } from "./careTasks";

export const DAILY_RELOAD_MS = 10_000;

const actionCalls = { complete: client.completeTask, snooze: client.snoozeTask, skip: client.skipTask };
const actionToasts: Record<TaskAction, string> = { complete: "已完成", skip: "本次已取消", snooze: "10分钟后提醒" };

export interface DailyTasksOptions {
  /** Hands the snapshot a task action returned to the root. */
  onUpdate: (snapshot: Snapshot) => void;
  /** A write is sent: the page clears its toast. */
  onWriteStart: () => void;
  /** A task action succeeded: the page shows this message. */
  onActed: (message: string) => void;
}

export interface DailyTasksData {
  data: DailyTasks | null;
  error: string;
  setError: (text: string) => void;
  reload: () => void;
  /** Holds daily tasks read outside the query (a deep link's fresh read). */
  hold: (data: DailyTasks) => void;
  /** "save", "{action}:{id}" while a write runs, else null. */
  busyKey: string | null;
  writing: () => boolean;
  /** Runs a task action; true when it succeeded. */
  act: (task: Task, action: TaskAction) => Promise<boolean>;
  /** Saves a schedule patch against the schedule the change was made on; true when it succeeded. */
  saveSchedule: (patch: TaskSchedulePatch, expected: TaskSchedule) => Promise<boolean>;
}

export function useDailyTasks(options: DailyTasksOptions): DailyTasksData {
  const query = useLiveQuery({
    read: client.getDailyTasks,
    events: [client.onDailyTasksChanged, client.onStateChanged],
    pollMs: DAILY_RELOAD_MS,
  });
  const latest = useLatest(options);
  const mounted = useMountedRef();

  const { set, setError, refresh } = query;
  const write = useIdempotentWrite({
    queries: [query],
    onStart: () => {
      setError("");
      latest.current.onWriteStart();
    },
  });
  const { run, running } = write;

  const failed = useCallback(
    (reason: unknown) => {
      if (!(reason instanceof WriteInFlightError) && mounted.current) setError(errorText(reason));
      return false;
    },
    [setError, mounted],
  );

  const act = useCallback(
    async (task: Task, action: TaskAction) => {
      if (running()) return false;
      try {
        const result = await run(
          JSON.stringify([action, task.id]),
          (requestId) => actionCalls[action](task.id, requestId),
          { label: `${action}:${task.id}` },
        );
        latest.current.onUpdate(result.snapshot);
        if (mounted.current) {
          set(result.tasks);
          latest.current.onActed(actionToasts[action]);
        }
        return true;
      } catch (reason) {
        return failed(reason);
      }
    },
    [run, running, set, failed, latest, mounted],
  );

  const saveSchedule = useCallback(
    async (patch: TaskSchedulePatch, expected: TaskSchedule) => {
      if (running()) return false;
      try {
        const reply = await run(
          JSON.stringify(["schedule-patch", patch, expected]),
          (requestId) => client.saveTaskSchedulePatch(patch, expected, requestId),
          { label: "save" },
        );
        if (!mounted.current) return false;
        set(reply);
        return true;
      } catch (reason) {
        return failed(reason);
      }
    },
    [run, running, set, failed, mounted],
  );

  const reload = useCallback(() => refresh(), [refresh]);

  return {
    data: query.data ?? null,
    error: query.error,
    setError,
    reload,
    hold: set,
    busyKey: write.busyKey,
    writing: running,
    act,
    saveSchedule,
  };
}
