// Today's care at a glance: the share of settled care tasks that were completed, as a ring, with
// the completed and expired counts. The hover panel shows the compact form.
import type { DailyTaskStatistics as TaskStatistics } from "../client/wire";
import "./CareSummary.css";

export const CARE_RATE_HELP =
  "完成占比 = 已完成 ÷（已完成＋已过期）。仅统计今天有效且已结束的健康事项；未到点、处理中、已取消及手动提醒不计入。";

/** The shown rate, or null while nothing is settled. */
export function careRate(statistics: TaskStatistics | null): number | null {
  if (!statistics || !(statistics.settledCount > 0)) return null;
  const rate = statistics.completionRate;
  if (typeof rate !== "number" || !Number.isFinite(rate)) return null;
  return Math.min(100, Math.max(0, rate));
}

export function CareSummary({ statistics, compact = false }: { statistics: TaskStatistics | null; compact?: boolean }) {
  const rate = careRate(statistics);
  const text = rate === null ? "—" : `${Math.round(rate)}%`;
  const count = (value: number | undefined) => (value === undefined ? "—" : String(value));
  return (
    <section className={compact ? "care-summary compact" : "care-summary"} aria-label="今日关怀">
      <div
        className={rate === null ? "care-ring empty" : "care-ring"}
        role="img"
        aria-label={`已结束健康事项的完成占比：${rate === null ? "暂无" : text}`}
      >
        <svg viewBox="0 0 48 48" aria-hidden="true" focusable="false">
          <circle className="care-ring-track" cx="24" cy="24" r="20" strokeWidth="4" fill="none" />
          {rate !== null && (
            <circle
              className="care-ring-progress"
              cx="24"
              cy="24"
              r="20"
              strokeWidth="4"
              fill="none"
              pathLength={100}
              strokeDasharray={`${rate} 100`}
              transform="rotate(-90 24 24)"
            />
          )}
        </svg>
        <span className="care-ring-value">{text}</span>
      </div>
      <div className="care-summary-copy">
        <strong>今日关怀</strong>
        <span className="care-counts">
          <span>
            已完成 <b>{count(statistics?.completedCount)}</b>
          </span>
          <span>
            已过期 <b>{count(statistics?.expiredCount)}</b>
          </span>
        </span>
      </div>
      <details className="care-info">
        <summary aria-label="查看完成占比说明">i</summary>
        <p>
          {CARE_RATE_HELP}
          {statistics?.hasLegacyExclusions === true ? " 升级前部分记录未计入统计。" : ""}
        </p>
      </details>
    </section>
  );
}
