// The hover panel beside the pet: the day at a glance and the recent items. It reports to the
// desktop shell whether the pointer or focus is on it, and pins or closes itself through one
// sequencer so that a close always leaves it unpinned.
import { useEffect, useMemo, useState, type FocusEvent, type KeyboardEvent } from "react";
import { client } from "../client";
import type { Snapshot } from "../client/wire";
import { LiveCountdown } from "../clock/LiveTime";
import { useMountedRef } from "../data/useMounted";
import { errorText, formatDuration, formatMoney, formatPercent } from "../format";
import { EyeToggleIcon } from "../privacy/PrivacyDialog";
import { PrivacyProvider, usePrivacy } from "../privacy/PrivacyProvider";
import { createHoverControls, type HoverBusy } from "./hoverControls";
import { HoverTasks } from "./HoverTasks";
import "./NativeHover.css";

function PinIcon() {
  return (
    <svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true">
      <path
        d="M6 2h4l-.6 4 2.6 2.5H4L6.6 6z M8 8.5V14"
        fill="none"
        stroke="currentColor"
        strokeWidth="1.4"
        strokeLinejoin="round"
      />
    </svg>
  );
}

function CloseIcon() {
  return (
    <svg viewBox="0 0 16 16" width="16" height="16" aria-hidden="true">
      <path d="M4 4l8 8M12 4l-8 8" fill="none" stroke="currentColor" strokeWidth="1.5" strokeLinecap="round" />
    </svg>
  );
}

const insidePanel = (panel: HTMLElement, target: EventTarget | null) =>
  target instanceof Node &&
  (panel.contains(target) || (target instanceof Element && target.closest(".hover-task-menu") !== null));

export function NativeHover({ snapshot }: { snapshot: Snapshot }) {
  const { status, lock } = usePrivacy();
  const masked = !status.unlocked;
  const [pinned, setPinned] = useState(false);
  const [error, setError] = useState("");
  const [busy, setBusy] = useState<HoverBusy>({ pinning: false, closing: false });
  const mounted = useMountedRef();
  const controls = useMemo(
    () =>
      createHoverControls({
        pin: (value) => client.pinHover(value),
        close: () => client.closeHover(),
        onPinned: (value) => mounted.current && setPinned(value),
        onBusy: (value) => mounted.current && setBusy(value),
      }),
    [mounted],
  );

  useEffect(() => {
    let gone = false;
    let stop: (() => void) | null = null;
    client
      .onHoverPinnedChanged((value) => controls.receivePinned(value))
      .then(
        (unlisten) => (gone ? unlisten() : (stop = unlisten)),
        (reason: unknown) => !gone && setError(errorText(reason)),
      );
    return () => {
      gone = true;
      stop?.();
    };
  }, [controls]);

  const report = (active: boolean) => {
    client.setHoverActive(active, "hover").catch((reason: unknown) => mounted.current && setError(errorText(reason)));
  };
  const follow = (operation: Promise<void>) => {
    operation.catch((reason: unknown) => mounted.current && setError(errorText(reason)));
  };
  const close = () => {
    setError("");
    follow(controls.close());
  };
  const link = (section: string) => {
    client.openMain(section).catch((reason: unknown) => mounted.current && setError(errorText(reason)));
  };

  const onKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    if (event.key !== "Escape" || event.defaultPrevented) return;
    event.preventDefault();
    close();
  };
  const onBlurCapture = (event: FocusEvent<HTMLElement>) => {
    if (!insidePanel(event.currentTarget, event.relatedTarget)) report(false);
  };

  const timeZone = snapshot.settings.timezone;
  const state = snapshot.state;
  const resting = state === "rest";
  const progress = snapshot.progress;
  const percent = formatPercent(progress);
  const elapsed = snapshot.dayElapsedSeconds;
  const perMinute = snapshot.perMinuteMinor;

  return (
    <section
      className="native-hover"
      onPointerEnter={() => controls.enter() && report(true)}
      onPointerLeave={() => report(false)}
      onFocusCapture={() => controls.canActivate() && report(true)}
      onBlurCapture={onBlurCapture}
      onKeyDown={onKeyDown}
    >
      <header className="hover-controls">
        <div className="hover-header-info">
          <span className="status-text">
            <span aria-hidden="true" />
            {snapshot.statusText}
          </span>
        </div>
        <div className="button-row">
          <button
            type="button"
            className={pinned ? "icon-button pinned" : "icon-button"}
            aria-label={pinned ? "取消固定信息卡" : "固定信息卡"}
            aria-pressed={pinned}
            disabled={busy.pinning || busy.closing}
            onClick={() => {
              setError("");
              follow(controls.pin(!pinned));
            }}
          >
            <PinIcon />
          </button>
          <button type="button" className="icon-button" aria-label="关闭信息卡" disabled={busy.closing} onClick={close}>
            <CloseIcon />
          </button>
        </div>
      </header>
      <div className="hover-work-income">
        <div className="hover-countdown-label">{state === "rest" || state === "off" ? "此刻的节奏" : "距离下班"}</div>
        <div className="hover-countdown">
          <LiveCountdown now={snapshot.now} state={state} countdownSeconds={snapshot.countdownSeconds} />
        </div>
        <div className="hover-work" title={`已工作 ${formatDuration(elapsed)}`}>
          <span>{resting ? "今日休息" : "工作进度"}</span>
          <span>{resting ? "—" : percent}</span>
        </div>
        <div
          className="progress-track"
          role="progressbar"
          aria-label="今日工作进度"
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={Math.min(100, Math.max(0, Number.isNaN(progress) ? 0 : progress))}
        >
          <span style={{ width: resting ? "0%" : percent }} />
        </div>
        <div className="hover-money">
          <div title="根据排班与月薪估算">
            <small>今日已赚</small>
            <strong>¥ {formatMoney(snapshot.earnedTodayMinor, masked)}</strong>
          </div>
          <div title="根据当月排班工时估算">
            <small>每分钟薪资</small>
            <strong>¥ {formatMoney(perMinute, masked)}</strong>
          </div>
          {masked ? (
            <button
              type="button"
              className="icon-button income-toggle"
              aria-label="解锁收入金额"
              title="密码解锁，5分钟后自动隐藏"
              onClick={() => link("privacy")}
            >
              <EyeToggleIcon crossed />
            </button>
          ) : (
            <button
              type="button"
              className="icon-button income-toggle"
              aria-label="隐藏收入金额"
              title="立即隐藏收入金额"
              onClick={lock}
            >
              <EyeToggleIcon crossed={false} />
            </button>
          )}
        </div>
        {Boolean(snapshot.calendarWarning) && (
          <button type="button" className="hover-calendar-warning" onClick={() => link("routine")}>
            日历信息待确认 →
          </button>
        )}
      </div>
      <HoverTasks timeZone={timeZone} />
      {error !== "" && (
        <p className="error-text" role="alert">
          {error}
        </p>
      )}
    </section>
  );
}

/** The hover window's page: the panel under the page's privacy protection. */
export function HoverWindow({ snapshot }: { snapshot: Snapshot }) {
  return (
    <PrivacyProvider>
      <NativeHover snapshot={snapshot} />
    </PrivacyProvider>
  );
}
