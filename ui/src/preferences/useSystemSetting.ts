// A system setting bound to the page's life: it reads on mount and again whenever the window gets
// the focus while the document is visible.
import { useEffect, useState, useSyncExternalStore } from "react";
import { SystemSetting, type SystemSettingOps, type SystemSettingState, type SystemStatus } from "./systemSetting";

export interface SystemSettingHandle<S extends SystemStatus> {
  state: SystemSettingState<S>;
  read: () => void;
  save: (wanted: boolean) => Promise<boolean>;
}

export function useSystemSetting<S extends SystemStatus>(ops: SystemSettingOps<S>): SystemSettingHandle<S> {
  const [setting] = useState(() => new SystemSetting(ops));
  const state = useSyncExternalStore(setting.subscribe, setting.getState);

  useEffect(() => {
    setting.start();
    const onFocus = () => {
      if (document.visibilityState === "visible") void setting.read();
    };
    window.addEventListener("focus", onFocus);
    return () => {
      window.removeEventListener("focus", onFocus);
      setting.stop();
    };
  }, [setting]);

  return { state, read: () => void setting.read(), save: (wanted) => setting.save(wanted) };
}
