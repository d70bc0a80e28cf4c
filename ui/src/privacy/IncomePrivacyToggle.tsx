// The eye button beside the income figures: unlock to see them, or hide them again at once. Its
// tooltip is the page's own, which counts down while it shows and never covers the unlock dialog.
import { PageTooltip } from "../controls";
import { EyeToggleIcon } from "./PrivacyDialog";
import { usePrivacy } from "./PrivacyProvider";
import "./IncomePrivacyToggle.css";

/** "4:59" for 299 seconds. */
export function formatUnlockRemaining(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds));
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, "0")}`;
}

export function IncomePrivacyToggle({ compact = false }: { compact?: boolean }) {
  const { status, ready, requestUnlock, lock } = usePrivacy();
  const name = status.unlocked ? "隐藏收入" : "查看收入";
  const tooltip = status.unlocked
    ? `${name} · ${formatUnlockRemaining(status.remainingSeconds)}后自动隐藏`
    : `${name} · 密码验证后显示5分钟`;
  return (
    <PageTooltip text={tooltip}>
      <button
        type="button"
        className={compact ? "income-privacy-toggle compact" : "income-privacy-toggle"}
        aria-label={name}
        aria-pressed={status.unlocked}
        disabled={!ready}
        onClick={status.unlocked ? lock : requestUnlock}
      >
        <EyeToggleIcon crossed={!status.unlocked} />
        {!compact && <span>{name}</span>}
      </button>
    </PageTooltip>
  );
}
