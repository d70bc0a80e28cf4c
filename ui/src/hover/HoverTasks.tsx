// "最近事项" in the hover panel: care tasks and the user's reminders of the next hour with quick
// actions and a small menu per item. The data, the clock and the actions come from useHoverTasks;
// this view keeps the menu: where it opens, its focus, and what closes it.
import { useCallback, useEffect, useRef, useState, type KeyboardEvent } from "react";
import { createPortal } from "react-dom";
import { client } from "../client";
import { formatTaskClock, taskTitles } from "../care/taskPhase";
import { recentItemActions, selectRecentItems, type RecentAction, type RecentItem } from "./recentItems";
import { useHoverTasks } from "./useHoverTasks";

const MENU_WIDTH = 164;
const MENU_HEIGHT = 150;

const MARKS: Record<string, string> = { water: "◡", lunch: "▱", stretch: "↟", manual: "▤" };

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
  const hover = useHoverTasks();
  const { tasks, reminders, displayTime, busy, error, feedback } = hover;
  const [menu, setMenu] = useState<Menu | null>(null);
  const [confirming, setConfirming] = useState(false);
  const menuRef = useRef<HTMLDivElement | null>(null);
  const headingRef = useRef<HTMLHeadingElement | null>(null);
  const menuOpenCount = useRef(0);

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

  const runAction = async (item: RecentItem, action: RecentAction) => {
    const done = await hover.runAction(item, action);
    if (done) closeMenu(true, done);
  };

  const openLink = (section: string) => {
    if (busy) return;
    void hover.openLink(section).then((opened) => opened && closeMenu(false));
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

  const { loading, tasksStale, remindersStale } = hover;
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
      {anyStale && (tasks !== null || !loading) && (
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
