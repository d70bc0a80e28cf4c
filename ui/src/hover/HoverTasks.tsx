// "最近事项" in the hover panel: care tasks and the user's reminders of the next hour with quick
// actions. Reads are tagged by sequence number and by a write counter, and none is started or
// adopted while an action runs, so a slow read never overwrites the result of an action.
import { useCallback, useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { createPortal } from "react-dom";
import { client } from "../client";
import type { DailyTasks, ManualReminder } from "../client/wire";
import { errorText, newRequestId } from "../format";
import { formatTaskClock, taskTitles } from "../care/taskPhase";
import {
  createActionLock,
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
const MENU_WIDTH = 164;
const MENU_HEIGHT = 150;
const STALE_ITEM_TEXT = "这条事项已更新，请稍后再试。";

const MARKS: Record<string, string> = { water: "◡", lunch: "▱", stretch: "↟", manual: "▤" };
const FEEDBACK: Record<RecentAction, string> = { complete: "已完成", snooze: "10分钟后再提醒", cancel: "已取消本次" };

function itemTitle(item: RecentItem): string {
  return (item.kind === "health" ? taskTitles[item.task.templateId] : undefined) ?? item.task.title;
}

function itemTime(item: RecentItem, zone: string): string {
  if (item.kind === "manual") return item.current ? "已到点" : formatTaskClock(item.due, item.task.timeZone);
  if (item.current) return `${formatTaskClock(Date.parse(item.task.expiresAt), zone)} 前完成`;
  const clock = formatTaskClock(item.due, zone);
  return item.task.snoozeCount > 0 ? `${clock} · 已推迟` : clock;
}

function linkSection(item: RecentItem): string {
  return item.kind === "health"
    ? `daily-tasks:rule:${encodeURIComponent(item.task.templateId)}`
    : `daily-tasks:manual:${encodeURIComponent(item.task.id)}`;
}

const monotonic = () => performance.now();

function moreButton(key: string): HTMLElement | null {
  return (
    [...document.querySelectorAll<HTMLElement>("[data-more-key]")].find((button) => button.dataset.moreKey === key) ??
    null
  );
}

interface Menu {
  item: RecentItem;
  left: number;
  top: number;
}

function CheckIcon() {
  return (
    <svg viewBox="0 0 16 16" width="14" height="14" aria-hidden="true">
      <path d="M3 8.5l3 3 7-7" fill="none" stroke="currentColor" strokeWidth="1.8" strokeLinecap="round" />
    </svg>
  );
}

function PencilIcon() {
  return (
    <svg viewBox="0 0 16 16" width="14" height="14" aria-hidden="true">
      <path
        d="M3 13l1-3.5 6.5-6.5 2.5 2.5L6.5 12 3 13z"
        fill="none"
        stroke="currentColor"
        strokeWidth="1.4"
        strokeLinejoin="round"
      />
    </svg>
  );
}

export function HoverTasks({ timeZone = "Asia/Shanghai" }: { timeZone?: string }) {
  const [tasks, setTasks] = useState<DailyTasks | null>(null);
  const [reminders, setReminders] = useState<ManualReminder[]>([]);
  const [remindersLoaded, setRemindersLoaded] = useState(false);
  const [tasksStale, setTasksStale] = useState(false);
  const [remindersStale, setRemindersStale] = useState(false);
  const [displayTime, setDisplayTime] = useState(() => Date.now());
  const [busy, setBusy] = useState(false);
  const [feedback, setFeedback] = useState("");
  const [error, setError] = useState("");
  const [menu, setMenu] = useState<Menu | null>(null);
  const [confirming, setConfirming] = useState(false);

  const mounted = useRef(true);
  const anchor = useRef({ server: Date.now(), received: monotonic() });
  const sequence = useRef({ tasks: 0, reminders: 0 });
  const writes = useRef(0);
  const lock = useMemo(() => createActionLock(newRequestId), []);
  const lists = useRef<{ tasks: DailyTasks | null; reminders: ManualReminder[] }>({ tasks: null, reminders: [] });
  lists.current = { tasks, reminders };
  const menuRef = useRef<HTMLDivElement | null>(null);
  const headingRef = useRef<HTMLHeadingElement | null>(null);
  const menuOpenCount = useRef(0);
  const feedbackTimer = useRef<number | undefined>(undefined);

  const adoptTasks = useCallback((list: DailyTasks) => {
    setTasks(list);
    const now = Date.parse(list.now);
    if (Number.isFinite(now)) {
      anchor.current = { server: now, received: monotonic() };
      setDisplayTime(now);
    }
  }, []);

  const reload = useCallback(() => {
    if (lock.busy()) return;
    const written = writes.current;
    const taskRead = ++sequence.current.tasks;
    const reminderRead = ++sequence.current.reminders;
    const fresh = () => mounted.current && writes.current === written && !lock.busy();
    client.getDailyTasks().then(
      (list) => {
        if (!fresh() || taskRead !== sequence.current.tasks) return;
        adoptTasks(list);
        setTasksStale(false);
      },
      () => {
        if (fresh() && taskRead === sequence.current.tasks) setTasksStale(true);
      },
    );
    client.listManualReminders().then(
      (list) => {
        if (!fresh() || reminderRead !== sequence.current.reminders) return;
        setReminders(list);
        setRemindersLoaded(true);
        setRemindersStale(false);
      },
      () => {
        if (fresh() && reminderRead === sequence.current.reminders) setRemindersStale(true);
      },
    );
  }, [adoptTasks, lock]);

  // Reads: at mount, every 10 s, on the three change events and when the window gains focus.
  useEffect(() => {
    mounted.current = true;
    reload();
    const timer = window.setInterval(reload, POLL_MS);
    window.addEventListener("focus", reload);
    const stops: Array<() => void> = [];
    let gone = false;
    for (const subscribe of [client.onDailyTasksChanged, client.onStateChanged, client.onManualRemindersChanged]) {
      subscribe(() => reload()).then(
        (stop) => (gone ? stop() : stops.push(stop)),
        () => {
          if (gone) return;
          setTasksStale(true);
          setRemindersStale(true);
        },
      );
    }
    return () => {
      gone = true;
      mounted.current = false;
      window.clearInterval(timer);
      window.removeEventListener("focus", reload);
      window.clearTimeout(feedbackTimer.current);
      for (const stop of stops) stop();
    };
  }, [reload]);

  // The clock: follows the server's time and reads again when an item crosses a boundary.
  const previousTick = useRef(Number.NaN);
  useEffect(() => {
    const timer = window.setInterval(() => {
      const now = serverClockNow(anchor.current.server, anchor.current.received, monotonic());
      const before = previousTick.current;
      previousTick.current = now;
      setDisplayTime(now);
      if (crossesItemBoundary(lists.current.tasks, lists.current.reminders, before, now)) reload();
    }, TICK_MS);
    return () => window.clearInterval(timer);
  }, [reload]);

  const selection = selectRecentItems(tasks, reminders, displayTime);

  const keepPanelOpen = useCallback(() => {
    client.setHoverActive(true, "hover").catch(() => undefined);
  }, []);

  const closeMenu = useCallback((returnFocus: boolean, item?: RecentItem) => {
    setMenu(null);
    setConfirming(false);
    if (!returnFocus) return;
    const opened = menuOpenCount.current;
    window.requestAnimationFrame(() => {
      if (menuOpenCount.current !== opened || document.hidden || !document.hasFocus()) return;
      const more = item ? moreButton(item.key) : null;
      (more ?? headingRef.current)?.focus();
    });
  }, []);

  // An open item that leaves the selection closes its menu (unless an action is running).
  const menuKey = menu?.item.key;
  const stillSelected = menuKey === undefined || selection.pending.some((item) => item.key === menuKey);
  useEffect(() => {
    if (!stillSelected && !busy && menu) closeMenu(true, menu.item);
  }, [stillSelected, busy, menu, closeMenu]);

  // Focus the first button on opening and on switching to or from the confirmation.
  useEffect(() => {
    if (!menu) return;
    const first = menuRef.current?.querySelector<HTMLButtonElement>(
      confirming ? "[data-keep]" : "button:not(:disabled)",
    );
    first?.focus();
    keepPanelOpen();
  }, [menu, confirming, keepPanelOpen]);

  // Outside presses, scrolling, resizing and hiding close the menu without moving focus.
  useEffect(() => {
    if (!menu) return;
    if (document.hidden) {
      closeMenu(false);
      return;
    }
    const more = moreButton(menu.item.key);
    const onPointerDown = (event: PointerEvent) => {
      const target = event.target as Node;
      if (busy || menuRef.current?.contains(target) || more?.contains(target)) return;
      closeMenu(false);
    };
    const onScroll = (event: Event) => {
      if (!busy && !menuRef.current?.contains(event.target as Node)) closeMenu(false);
    };
    const onResize = () => !busy && closeMenu(false);
    const onVisibility = () => document.hidden && closeMenu(false);
    document.addEventListener("pointerdown", onPointerDown, true);
    document.addEventListener("scroll", onScroll, true);
    window.addEventListener("resize", onResize);
    document.addEventListener("visibilitychange", onVisibility);
    return () => {
      document.removeEventListener("pointerdown", onPointerDown, true);
      document.removeEventListener("scroll", onScroll, true);
      window.removeEventListener("resize", onResize);
      document.removeEventListener("visibilitychange", onVisibility);
    };
  }, [menu, busy, closeMenu]);

  const toggleMenu = (item: RecentItem, button: HTMLElement) => {
    if (busy) return;
    if (menu?.item.key === item.key) {
      closeMenu(false);
      return;
    }
    const box = button.getBoundingClientRect();
    const left = Math.max(8, Math.min(window.innerWidth - MENU_WIDTH - 8, box.right - MENU_WIDTH));
    const top = Math.max(8, Math.min(window.innerHeight - MENU_HEIGHT - 8, box.bottom + 4));
    menuOpenCount.current += 1;
    setConfirming(false);
    setMenu({ item, left, top });
  };

  const showFeedback = (text: string) => {
    setFeedback(text);
    window.clearTimeout(feedbackTimer.current);
    feedbackTimer.current = window.setTimeout(() => mounted.current && setFeedback(""), FEEDBACK_MS);
  };

  const runAction = async (item: RecentItem, action: RecentAction) => {
    const now = serverClockNow(anchor.current.server, anchor.current.received, monotonic());
    const fresh = selectRecentItems(lists.current.tasks, lists.current.reminders, now).pending.find(
      (candidate) => candidate.key === item.key,
    );
    if (!fresh || !recentItemActions(fresh, lists.current.tasks, now)[action]) {
      setError(STALE_ITEM_TEXT);
      reload();
      return;
    }
    const key = recentItemActionKey(fresh, action);
    const requestId = lock.begin(key);
    if (requestId === null) return;
    writes.current += 1;
    setBusy(true);
    setError("");
    setFeedback("");
    let success = false;
    try {
      const id = fresh.task.id;
      if (fresh.kind === "health") {
        const call = { complete: client.completeTask, snooze: client.snoozeTask, cancel: client.skipTask }[action];
        const result = await call(id, requestId);
        if (!mounted.current) return;
        writes.current += 1;
        if (result.tasks && typeof result.tasks === "object") adoptTasks(result.tasks as DailyTasks);
      } else {
        const call = {
          complete: client.completeManualReminder,
          snooze: client.snoozeManualReminder,
          cancel: client.cancelManualReminder,
        }[action];
        const reply = await call(id, requestId, Number(fresh.task.revision));
        if (!mounted.current) return;
        writes.current += 1;
        setReminders((list) => {
          if (list.some((entry) => entry.id === reply.id && Number(entry.revision) > Number(reply.revision)))
            return list;
          return [...list.filter((entry) => entry.id !== reply.id), reply];
        });
      }
      success = true;
      closeMenu(true, fresh);
      showFeedback(FEEDBACK[action]);
    } catch (reason) {
      if (mounted.current) setError(errorText(reason));
    } finally {
      lock.finish(key, success);
      if (mounted.current) {
        setBusy(false);
        reload();
      }
    }
  };

  const openLink = (section: string) => {
    if (busy) return;
    client.openMain(section).then(
      () => mounted.current && closeMenu(false),
      (reason: unknown) => mounted.current && setError(errorText(reason)),
    );
  };

  const onMenuKeyDown = (event: KeyboardEvent<HTMLDivElement>) => {
    if (event.key === "Escape") {
      // While an action runs, Escape goes on to the panel and closes it.
      if (busy || !menu) return;
      event.preventDefault();
      event.stopPropagation();
      event.nativeEvent.stopImmediatePropagation();
      closeMenu(true, menu.item);
      return;
    }
    if (event.key !== "Tab") return;
    const buttons = [...(menuRef.current?.querySelectorAll<HTMLButtonElement>("button:not(:disabled)") ?? [])];
    if (buttons.length === 0) return;
    event.preventDefault();
    const at = buttons.indexOf(document.activeElement as HTMLButtonElement);
    const next = event.shiftKey
      ? at <= 0
        ? buttons.length - 1
        : at - 1
      : at < 0 || at === buttons.length - 1
        ? 0
        : at + 1;
    buttons[next]?.focus();
  };

  const loading = tasks === null && !remindersLoaded && !tasksStale && !remindersStale;
  const anyStale = tasksStale || remindersStale;
  const staleNote =
    tasksStale && remindersStale ? "暂未更新，显示最近记录" : tasksStale ? "健康事项暂未更新" : "手动提醒暂未更新";

  const menuItem = menu ? (selection.pending.find((item) => item.key === menu.item.key) ?? menu.item) : null;
  const menuActions = menuItem ? recentItemActions(menuItem, tasks, displayTime) : null;

  return (
    <section className="hover-tasks" aria-label="最近事项">
      <div className="hover-tasks-heading">
        <h2 tabIndex={-1} ref={headingRef}>
          最近事项
        </h2>
        <span>1小时内</span>
      </div>
      {loading ? (
        <p className="hover-tasks-empty">正在读取…</p>
      ) : selection.pending.length === 0 ? (
        <p className="hover-tasks-empty">{anyStale ? "事项暂时无法完整读取" : "这一小时暂无待办"}</p>
      ) : (
        <ul className="hover-task-list">
          {selection.pending.map((item) => {
            const title = itemTitle(item);
            const actions = recentItemActions(item, tasks, displayTime);
            const mark = item.kind === "manual" ? "manual" : item.task.templateId;
            return (
              <li key={item.key} className="hover-task-row" data-current={item.current ? "true" : "false"}>
                <span className={`hover-task-mark ${mark}`} aria-hidden="true">
                  {MARKS[mark] ?? "·"}
                </span>
                <span className="hover-task-copy">
                  <strong title={title}>{title}</strong>
                  <time dateTime={new Date(item.due).toISOString()}>{itemTime(item, timeZone)}</time>
                </span>
                <span className="hover-task-actions">
                  {item.current ? (
                    <button
                      type="button"
                      className="hover-task-primary"
                      title="完成"
                      aria-label={`完成${title}`}
                      disabled={busy || !actions.complete}
                      onClick={() => void runAction(item, "complete")}
                    >
                      <CheckIcon />
                    </button>
                  ) : (
                    <button
                      type="button"
                      className="hover-task-primary"
                      title={item.kind === "health" ? "调整规则" : "编辑提醒"}
                      aria-label={`编辑${title}`}
                      disabled={busy || !actions.edit}
                      onClick={() => openLink(linkSection(item))}
                    >
                      <PencilIcon />
                    </button>
                  )}
                  <button
                    type="button"
                    className="hover-task-more"
                    data-more-key={item.key}
                    aria-label={`${title}：更多操作`}
                    aria-expanded={menu?.item.key === item.key}
                    disabled={busy}
                    onClick={(event) => toggleMenu(item, event.currentTarget)}
                  >
                    ···
                  </button>
                </span>
              </li>
            );
          })}
        </ul>
      )}
      {error !== "" && (
        <p className="hover-tasks-feedback error" role="alert">
          {error}
        </p>
      )}
      {feedback !== "" && (
        <p className="hover-tasks-feedback" role="status">
          {feedback}
        </p>
      )}
      {anyStale && (tasks !== null || remindersLoaded) && (
        <p className="hover-tasks-stale" role="status">
          {staleNote}
        </p>
      )}
      <div className="hover-tasks-footer">
        <button type="button" className="hover-all-tasks" disabled={busy} onClick={() => openLink("daily-tasks")}>
          全部事项<span aria-hidden="true">›</span>
        </button>
      </div>
      {menu &&
        menuItem &&
        menuActions &&
        createPortal(
          <div
            ref={menuRef}
            className="hover-task-menu"
            role="group"
            aria-label="事项操作"
            style={{ left: menu.left, top: menu.top, width: MENU_WIDTH }}
            onKeyDown={onMenuKeyDown}
            onPointerEnter={keepPanelOpen}
            onFocus={() => !document.hidden && keepPanelOpen()}
          >
            {confirming ? (
              <div className="cancel-confirm">
                <p>{menuItem.kind === "health" ? "只取消本次，后续照常提醒。" : "取消这条提醒？记录仍会保留。"}</p>
                <button type="button" data-keep disabled={busy} onClick={() => setConfirming(false)}>
                  保留
                </button>
                <button
                  type="button"
                  disabled={busy || !menuActions.cancel}
                  onClick={() => void runAction(menuItem, "cancel")}
                >
                  取消本次
                </button>
              </div>
            ) : (
              <>
                {menuActions.snooze && (
                  <button type="button" disabled={busy} onClick={() => void runAction(menuItem, "snooze")}>
                    推迟10分钟
                  </button>
                )}
                {menuItem.kind === "manual" && !menuItem.current && (
                  <button
                    type="button"
                    disabled={busy || !menuActions.complete}
                    onClick={() => void runAction(menuItem, "complete")}
                  >
                    标为已完成
                  </button>
                )}
                <button
                  type="button"
                  disabled={busy || !menuActions.edit}
                  onClick={() => openLink(linkSection(menuItem))}
                >
                  {menuItem.kind === "health" ? "调整提醒规则" : "编辑提醒"}
                </button>
                <button type="button" disabled={busy || !menuActions.cancel} onClick={() => setConfirming(true)}>
                  取消本次
                </button>
              </>
            )}
          </div>,
          document.body,
        )}
    </section>
  );
}
