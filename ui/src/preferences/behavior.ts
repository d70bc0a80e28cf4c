// The rules of the start-up and idle-activity card: when a write counts as confirmed, which
// status line shows and what the switches show.
import type { AutostartStatus, IdleActivityStatus } from "../client/wire";
import type { SystemSettingState } from "./systemSetting";

export type { AutostartStatus, IdleActivityStatus };

/** Start at log-in is on only when it is neither switched off by the desktop nor pointing elsewhere. */
export function startupConfirmed(status: AutostartStatus, wanted: boolean): boolean {
  if (status.enabled !== wanted) return false;
  return !wanted || (!status.needsRepair && !status.disabledBySystem);
}

export function idleConfirmed(status: IdleActivityStatus, wanted: boolean): boolean {
  return status.enabled === wanted;
}

// The desktop's own session settings can switch an autostart entry off without removing it.
export const STARTUP_DISABLED_BY_SYSTEM_TEXT = "已在桌面的自动启动设置中禁用，可重新开启。";
export const STARTUP_NEEDS_REPAIR_TEXT = "启动路径已变化";

export type StatusLine = { text: string; busy?: boolean; repair?: boolean } | null;

export function startupStatusLine(state: SystemSettingState<AutostartStatus>): StatusLine {
  if (state.phase === "loading") return { text: "正在读取启动状态…", busy: true };
  if (state.phase === "saving") return { text: "正在确认启动设置…", busy: true };
  const value = state.value;
  if (value === null) return null;
  if (!value.supported) return { text: "当前系统暂不支持开机自启。" };
  if (value.disabledBySystem) return { text: STARTUP_DISABLED_BY_SYSTEM_TEXT };
  if (value.needsRepair) return { text: STARTUP_NEEDS_REPAIR_TEXT, repair: true };
  return null;
}

export function idleStatusLine(state: SystemSettingState<IdleActivityStatus>, reduceMotion: boolean): StatusLine {
  if (state.phase === "loading") return { text: "正在读取活动设置…", busy: true };
  if (state.phase === "saving") return { text: "正在保存活动设置…", busy: true };
  const value = state.value;
  if (value === null) return null;
  if (!value.supported) return { text: "当前系统暂不支持闲置活动。" };
  if (reduceMotion && value.enabled) return { text: "动态效果关闭时暂停活动。" };
  return null;
}

export const startupSwitchOn = (value: AutostartStatus | null) =>
  value !== null && value.enabled && !value.disabledBySystem;

export const idleSwitchOn = (value: IdleActivityStatus | null) => value !== null && value.enabled;
