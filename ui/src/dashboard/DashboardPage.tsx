// The dashboard: today's state, the pet and its growth, the coin balance, the countdown to the end
// of work and the five income estimates. It writes nothing itself; the salary form in its drawer
// is the one editor.
//
// Only the clock and the countdown move between loads, each in its own small component; the
// sections around them are memoised on the values they show, so a tick renders two texts and a
// load renders the sections whose values changed.
import { memo, useCallback, useState } from "react";
import type { Equipment, Growth, Snapshot } from "../client/wire";
import { LiveClock, LiveCountdown, type CountdownProps } from "../clock/LiveTime";
import { AppDrawer } from "../controls";
import { formatDuration, formatMoney, formatPercent } from "../format";
import { PetArt, PetFloat } from "../pet";
import { IncomePrivacyToggle } from "../privacy/IncomePrivacyToggle";
import { usePrivacy } from "../privacy/PrivacyProvider";
import { SALARY_FORM_ID, SalarySettingsForm } from "./SalarySettingsForm";
import "./DashboardPage.css";

export const incomeCells = [
  ["今日已赚", "earnedTodayMinor"],
  ["本月累计", "earnedMonthMinor"],
  ["每分钟", "perMinuteMinor"],
  ["预估时薪", "hourlyMinor"],
  ["今日可赚", "dailyTargetMinor"],
] as const;

const grouped = new Intl.NumberFormat("zh-CN", { useGrouping: true, maximumFractionDigits: 0 });

export interface DashboardPageProps {
  snapshot: Snapshot;
  navigate: (section: string) => void;
  onUpdate: (snapshot: Snapshot) => void;
}

const Toolbar = memo(function Toolbar({
  date,
  state,
  statusText,
}: {
  date: string;
  state: string;
  statusText: string;
}) {
  return (
    <div className="workspace-toolbar overview-toolbar">
      <span className="workspace-tab-label">{date}</span>
      <span className={`status-pill ${state}`}>
        <span className="status-dot" aria-hidden="true" />
        {statusText}
      </span>
    </div>
  );
});

const Warnings = memo(function Warnings({
  calendarWarning,
  clockWarning,
  navigate,
}: {
  calendarWarning: string | null;
  clockWarning: string | null;
  navigate: (section: string) => void;
}) {
  if (!calendarWarning && !clockWarning) return null;
  return (
    <button type="button" className="notice warning notice-link" onClick={() => navigate("routine")}>
      <strong>{calendarWarning ? "日历信息需要关注" : "系统时间需要核对"}</strong>
      <span>{calendarWarning ?? clockWarning}</span>
      <span className="notice-link-go">查看作息 ↗</span>
    </button>
  );
});

interface PetProps {
  petName: string;
  character: string;
  equipment: Equipment;
}

const CompanionScene = memo(function CompanionScene({
  date,
  clock,
  zone,
  state,
  level,
  petName,
  character,
  equipment,
}: PetProps & { date: string; clock: string; zone: string; state: string; level: number }) {
  const sleeping = state === "rest" || state === "lunch" || state === "off";
  return (
    <div className="companion-scene">
      <div className="scene-clock">
        <span>{date}</span>
        <strong>
          <LiveClock clock={clock} zone={zone} />
        </strong>
        <span>{state === "working" ? "你认真工作，我认真陪你。" : "照顾好自己，也是一件正经事。"}</span>
      </div>
      <div className="scene-note">
        <small>TODAY&apos;S LITTLE PLAN</small>
        <p>
          认真生活，
          <br />
          也记得早点回家。
        </p>
        <span aria-hidden="true">✿</span>
      </div>
      <div className="scene-pet" title={petName}>
        <PetFloat className="scene-pet-art">
          <PetArt characterId={character} equipment={equipment} sleeping={sleeping} label={petName} />
        </PetFloat>
        <p>
          <strong>{petName}</strong> <span>Lv. {level}</span>
        </p>
      </div>
    </div>
  );
});

const CompanionJournal = memo(function CompanionJournal({
  growth,
  balanceMinor,
  navigate,
  petName,
  character,
  equipment,
}: PetProps & { growth: Growth; balanceMinor: string; navigate: (section: string) => void }) {
  return (
    <div className="companion-journal surface">
      <h2>成长</h2>
      <div className="profile-row">
        <span className="profile-avatar" aria-hidden="true">
          <PetArt characterId={character} equipment={equipment} detail="compact" />
        </span>
        <div>
          <p>
            <strong>{petName}</strong> <span className="level-chip">Lv. {growth.level}</span>
          </p>
          <p className="profile-line">正在长成可靠的小伙伴</p>
        </div>
      </div>
      <p className="growth-copy">
        <span>今天收获的成长</span>
        <strong>+{growth.todayPoints} 点</strong>
      </p>
      <div
        className="progress-track"
        role="progressbar"
        aria-label="等级成长进度"
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={growth.progress}
      >
        <div style={{ width: formatPercent(growth.progress) }} />
      </div>
      <p className="tiny-copy">
        今日工作 +{growth.workTodayPoints} · 健康关怀 +{growth.taskTodayPoints}
        <br />
        累计 {grouped.format(growth.totalPoints)} 点成长
      </p>
      <button type="button" className="daily-shortcut" onClick={() => navigate("daily-tasks")}>
        <span>
          <strong>日常陪伴</strong>
          <small>照顾自己，也记住重要的小事</small>
        </span>
        <span aria-hidden="true">↗</span>
      </button>
      <div className="journal-wallet">
        <p>
          装扮余额 <span className="wallet-tag">虚拟</span>
        </p>
        <strong>✦ {formatMoney(balanceMinor)}</strong>
        <button type="button" className="button primary" onClick={() => navigate("dress")}>
          打开桌宠装扮 ↗
        </button>
      </div>
    </div>
  );
});

const CountdownCard = memo(function CountdownCard({
  now,
  state,
  countdownSeconds,
  progress,
  dayElapsedSeconds,
  dayWorkSeconds,
}: CountdownProps & { progress: number; dayElapsedSeconds: number; dayWorkSeconds: number }) {
  const resting = state === "off" || state === "rest";
  return (
    <div className="surface countdown-card overview-countdown">
      <div className="countdown-main">
        <span className="metric-label">{resting ? "此刻的节奏" : "距离下班"}</span>
        <strong className={resting ? "countdown-words" : "countdown-time"}>
          <LiveCountdown now={now} state={state} countdownSeconds={countdownSeconds} />
        </strong>
      </div>
      <div className="overview-work-progress">
        <p className="day-progress-copy">
          <span>{state === "rest" ? "今天休息" : `今日工作进度 ${formatPercent(progress)}`}</span>
          <span>
            {formatDuration(dayElapsedSeconds)} / {formatDuration(dayWorkSeconds)}
          </span>
        </p>
        <div className="progress-track">
          <div style={{ width: formatPercent(progress) }} />
        </div>
      </div>
    </div>
  );
});

type IncomeKey = (typeof incomeCells)[number][1];

const IncomeSection = memo(function IncomeSection({
  amounts,
  masked,
  onOpenSettings,
}: {
  amounts: Record<IncomeKey, string | null>;
  masked: boolean;
  onOpenSettings: () => void;
}) {
  return (
    <div className="income-section surface">
      <div className="income-heading">
        <div className="section-heading">
          <h2>收入估算</h2>
          <p>按工作日与有效工作时间累计，午休与休息日暂停。</p>
        </div>
        <div className="button-row">
          <IncomePrivacyToggle />
          <button type="button" className="text-button" onClick={onOpenSettings}>
            薪资设置
          </button>
        </div>
      </div>
      <div className="income-metrics">
        {incomeCells.map(([label, key]) => (
          <div key={key} className="income-metric">
            <span>{label}</span>
            <strong>¥ {formatMoney(amounts[key], masked)}</strong>
          </div>
        ))}
      </div>
    </div>
  );
}, sameIncome);

// The five amounts arrive in a new record with every load; equal texts keep the section still.
function sameIncome(
  a: { amounts: Record<IncomeKey, string | null>; masked: boolean; onOpenSettings: () => void },
  b: typeof a,
): boolean {
  return (
    a.masked === b.masked &&
    a.onOpenSettings === b.onOpenSettings &&
    incomeCells.every(([, key]) => a.amounts[key] === b.amounts[key])
  );
}

export function DashboardPage({ snapshot, navigate, onUpdate }: DashboardPageProps) {
  const { status } = usePrivacy();
  const [drawerOpen, setDrawerOpen] = useState(false);
  const [dirty, setDirty] = useState(false);
  const [busy, setBusy] = useState(false);
  const [action, setAction] = useState<string | null>(null);
  const masked = !status.unlocked;

  const state = snapshot.state;
  const { growth, wallet, equipment } = snapshot;
  const pet = { petName: snapshot.settings.petName, character: snapshot.activeCharacterId, equipment };

  const openDrawer = useCallback(() => setDrawerOpen(true), []);
  const closeDrawer = useCallback(() => {
    setDrawerOpen(false);
    setDirty(false);
    setAction(null);
  }, []);

  return (
    <section className="dashboard-page page-content overview-v7" aria-label="活跃概览">
      <Toolbar date={snapshot.date} state={state} statusText={snapshot.statusText} />

      {/* An empty warning is none. */}
      <Warnings
        calendarWarning={snapshot.calendarWarning || null}
        clockWarning={snapshot.clockWarning || null}
        navigate={navigate}
      />

      <div className="dashboard-grid">
        <CompanionScene
          date={snapshot.date}
          clock={snapshot.clock}
          zone={snapshot.settings.timezone}
          state={state}
          level={growth.level}
          {...pet}
        />
        <CompanionJournal growth={growth} balanceMinor={wallet.balanceMinor} navigate={navigate} {...pet} />
      </div>

      <CountdownCard
        now={snapshot.now}
        state={state}
        countdownSeconds={snapshot.countdownSeconds}
        progress={snapshot.progress}
        dayElapsedSeconds={snapshot.dayElapsedSeconds}
        dayWorkSeconds={snapshot.dayWorkSeconds}
      />

      <IncomeSection amounts={snapshot} masked={masked} onOpenSettings={openDrawer} />

      <AppDrawer
        open={drawerOpen}
        title="薪资设置"
        dirty={dirty}
        busy={busy}
        onClose={closeDrawer}
        footer={
          action !== null ? (
            <button type="submit" form={SALARY_FORM_ID} className="button primary" disabled={busy}>
              {busy ? "正在处理…" : action}
            </button>
          ) : undefined
        }
      >
        {drawerOpen && (
          <SalarySettingsForm
            snapshot={snapshot}
            onUpdate={onUpdate}
            onDirtyChange={setDirty}
            onBusyChange={setBusy}
            onActionChange={setAction}
          />
        )}
      </AppDrawer>
    </section>
  );
}
