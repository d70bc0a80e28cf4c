// The actions of one care task: complete as the main button, and snooze, skip (after a short
// confirmation) and rule editing behind a small menu, or always shown in the expanded form of the
// record drawer.
import { useEffect, useRef, useState } from "react";
import type { KeyboardEvent } from "react";
import type { DailyTasks } from "../client/wire";
import { primaryLabel, taskActionAvailability, titleOf, type Task, type TaskAction } from "./careTasks";
import "./TaskControlGroup.css";

export interface TaskControlGroupProps {
  task: Task;
  data: DailyTasks;
  busyKey: string | null;
  onAction: (task: Task, action: TaskAction) => Promise<boolean>;
  onEdit: () => void;
  expanded?: boolean;
}

export function TaskControlGroup({ task, data, busyKey, onAction, onEdit, expanded = false }: TaskControlGroupProps) {
  const [menuOpen, setMenuOpen] = useState(false);
  const [confirming, setConfirming] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  const more = useRef<HTMLButtonElement>(null);
  const keep = useRef<HTMLButtonElement>(null);
  const busy = busyKey !== null;
  const offered = taskActionAvailability(task, data);
  const id = task.id;
  const title = titleOf(task.templateId);
  const open = menuOpen || confirming;

  const closeAll = () => {
    setMenuOpen(false);
    setConfirming(false);
  };

  // A press anywhere outside closes the menu and the confirmation, but not while a write runs.
  useEffect(() => {
    if (!open || busy) return;
    const onPointer = (event: PointerEvent) => {
      if (root.current && !root.current.contains(event.target as Node)) closeAll();
    };
    document.addEventListener("pointerdown", onPointer);
    return () => document.removeEventListener("pointerdown", onPointer);
  }, [open, busy]);

  useEffect(() => {
    if (confirming) keep.current?.focus();
  }, [confirming]);

  const run = async (action: TaskAction) => {
    if (await onAction(task, action)) closeAll();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key !== "Escape" || !open || busy) return;
    event.preventDefault();
    event.stopPropagation();
    closeAll();
    more.current?.focus();
  };

  const secondary = confirming ? (
    <div className="task-cancel-confirm" role="group" aria-label="确认取消本次">
      <p>只取消这一轮，后续提醒照常。</p>
      <button type="button" className="button danger" disabled={busy || !offered.skip} onClick={() => void run("skip")}>
        {busyKey === `skip:${id}` ? "正在取消…" : "确认取消"}
      </button>
      <button
        type="button"
        className="button secondary"
        ref={keep}
        disabled={busy}
        onClick={() => setConfirming(false)}
      >
        保留
      </button>
    </div>
  ) : (
    <>
      <button type="button" disabled={busy || !offered.snooze} onClick={() => void run("snooze")}>
        {task.snoozeCount > 0 ? "本次已推迟一次" : "推迟 10 分钟"}
      </button>
      <button type="button" disabled={busy || !offered.skip} onClick={() => setConfirming(true)}>
        取消本次
      </button>
      <button
        type="button"
        disabled={busy}
        onClick={() => {
          closeAll();
          onEdit();
        }}
      >
        编辑规则
      </button>
    </>
  );

  return (
    <div className={expanded ? "task-control-group expanded" : "task-control-group"} ref={root} onKeyDown={onKeyDown}>
      <div className="daily-task-actions">
        <button
          type="button"
          className="button primary"
          disabled={busy || !offered.complete}
          onClick={() => void run("complete")}
        >
          {primaryLabel(task, data, busyKey, offered.complete)}
        </button>
        {!expanded && (
          <button
            type="button"
            className="button secondary task-more-button"
            ref={more}
            aria-label={`${title}更多操作`}
            aria-expanded={open}
            disabled={busy}
            onClick={() => {
              setMenuOpen((value) => !value);
              setConfirming(false);
            }}
          >
            ···
          </button>
        )}
      </div>
      {expanded ? (
        <div className="task-detail-secondary">{secondary}</div>
      ) : (
        open && (
          <div className="task-more-menu" role="group" aria-label={`${title}更多操作`}>
            {secondary}
          </div>
        )
      )}
    </div>
  );
}
