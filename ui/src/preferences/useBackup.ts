// Backup export and restore on the preferences page: both need the income protection unlocked (a
// locked page asks for the view password instead), and each is one of the page's writes.
import { useRef, useState } from "react";
import { client } from "../client";
import { errorText } from "../format";
import { usePrivacy } from "../privacy/PrivacyProvider";
import type { PageWrite } from "./usePageWrite";

export const BACKUP_SAVED_TEXT = "备份已保存";
export const BACKUP_RESTORED_TEXT = "备份已恢复，收入已隐藏";

export function useBackup(page: PageWrite) {
  const { status, requestUnlock } = usePrivacy();
  const { setError, mounted, begin, end } = page;
  const { show, clear } = page.toast;
  const [restoreOpen, setRestoreOpen] = useState(false);
  const unlocked = useRef(status.unlocked);
  unlocked.current = status.unlocked;

  const exportBackup = async () => {
    if (!unlocked.current) {
      requestUnlock();
      return;
    }
    if (!begin()) return;
    setError("");
    clear();
    try {
      const path = await client.exportBackupFile();
      if (mounted.current && path !== null) show(BACKUP_SAVED_TEXT);
    } catch (reason) {
      if (mounted.current) setError(errorText(reason));
    }
    end();
  };

  const askRestore = () => {
    setError("");
    if (!unlocked.current) {
      requestUnlock();
      return;
    }
    setRestoreOpen(true);
  };

  const confirmRestore = async () => {
    setError("");
    if (!unlocked.current) {
      requestUnlock();
      return;
    }
    if (!begin()) return;
    clear();
    try {
      const restored = await client.importBackupFile();
      if (mounted.current) {
        if (restored !== null) {
          page.onUpdate(restored);
          show(BACKUP_RESTORED_TEXT);
        }
        setRestoreOpen(false);
      }
    } catch (reason) {
      if (mounted.current) setError(errorText(reason));
    }
    end();
  };

  return { restoreOpen, exportBackup, askRestore, confirmRestore, cancelRestore: () => setRestoreOpen(false) };
}
