// Navigation sections of the main window, the side bar's lists and the deep links into the daily
// tasks page. What each section shows is in the page registry (pages.tsx).

/** The sections that show a page of their own, in the side bar's order. */
export const pageSections = ["dashboard", "daily-tasks", "dress", "routine", "settings"] as const;
export type Section = (typeof pageSections)[number];
export type ClosetMode = "shop" | "wardrobe" | "ledger";
export type DailyTab = "health" | "manual";

export interface NavigationTarget {
  kind: "rule" | "manual";
  id: string;
}

/** The side bar's two lists: 主导航 and 偏好设置. */
export const mainSections: readonly Section[] = ["dashboard", "daily-tasks", "dress"];
export const preferenceSections: readonly Section[] = ["routine", "settings"];

/** Section texts that open another section's page (or, for "privacy", the view-password dialog). */
export const sectionAliases = ["manual-reminders", "shop", "wardrobe", "ledger", "privacy"] as const;

/** Every plain section text the shell may send; deep links add "daily-tasks:rule:…" and "daily-tasks:manual:…". */
export const navigationSections: readonly string[] = [...pageSections, ...sectionAliases];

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
  if (isPageSection(text)) return { ...cleared, section: text };
  return cleared;
}

function isPageSection(text: string): text is Section {
  return (pageSections as readonly string[]).includes(text);
}
