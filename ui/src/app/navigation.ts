// Navigation sections of the main window, the side bar's lists and the deep links into the daily
// tasks page.
import type { IconName } from "../controls";

export type Section = "dashboard" | "daily-tasks" | "dress" | "routine" | "settings";
export type ClosetMode = "shop" | "wardrobe" | "ledger";
export type DailyTab = "health" | "manual";

export interface NavigationTarget {
  kind: "rule" | "manual";
  id: string;
}

export interface NavEntry {
  id: Section;
  label: string;
  icon: IconName;
}

export const mainNavigation: readonly NavEntry[] = [
  { id: "dashboard", label: "活跃概览", icon: "overview" },
  { id: "daily-tasks", label: "日常陪伴", icon: "heart" },
  { id: "dress", label: "桌宠装扮", icon: "sparkle" },
];

export const preferenceNavigation: readonly NavEntry[] = [
  { id: "routine", label: "日常作息", icon: "calendar" },
  { id: "settings", label: "应用设置", icon: "settings" },
];

export const sectionLabel = (section: Section): string =>
  [...mainNavigation, ...preferenceNavigation].find((entry) => entry.id === section)?.label ?? "";

export const EDITOR_OPEN_TEXT = "请先保存或关闭当前编辑，再打开其他事项。";

const RULE = /^daily-tasks:rule:(water|lunch|stretch)$/;
const MANUAL = /^daily-tasks:manual:([0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12})$/i;

/** The deep-link target a section names, or null. Rule names are exact; a reminder id keeps its case. */
export function parseNavigationTarget(section: string): NavigationTarget | null {
  const rule = RULE.exec(section);
  if (rule) return { kind: "rule", id: rule[1] ?? "" };
  const manual = MANUAL.exec(section);
  if (manual) return { kind: "manual", id: manual[1] ?? "" };
  return null;
}

export interface NavigationState {
  section: Section;
  closetMode: ClosetMode;
  dailyTab: DailyTab;
  navigationKey: number;
  target: NavigationTarget | null;
}

export const initialNavigation: NavigationState = {
  section: "dashboard",
  closetMode: "shop",
  dailyTab: "health",
  navigationKey: 0,
  target: null,
};

const sections: readonly string[] = ["dashboard", "daily-tasks", "dress", "routine", "settings"];

/**
 * The navigation state after a section text, for every text but "privacy" and a refused one
 * (those two never reach the state).
 */
export function nextNavigation(state: NavigationState, text: string): NavigationState {
  const target = parseNavigationTarget(text);
  if (target) {
    return {
      ...state,
      target,
      dailyTab: target.kind === "rule" ? "health" : "manual",
      navigationKey: state.navigationKey + 1,
      section: "daily-tasks",
    };
  }
  const cleared = { ...state, target: null };
  if (text === "manual-reminders") {
    return { ...cleared, dailyTab: "manual", navigationKey: state.navigationKey + 1, section: "daily-tasks" };
  }
  if (text === "shop" || text === "wardrobe" || text === "ledger") {
    return { ...cleared, closetMode: text, section: "dress" };
  }
  if (text === "daily-tasks") {
    return { ...cleared, dailyTab: "health", navigationKey: state.navigationKey + 1, section: "daily-tasks" };
  }
  if (sections.includes(text)) return { ...cleared, section: text as Section };
  return cleared;
}
