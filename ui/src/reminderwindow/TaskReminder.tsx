// The reminder window's card: a due care task, a lunch or end-of-work reminder, or a batch of the
// user's own due reminders, as the desktop shell holds it. The card's state and every request about
// it live in ReminderCardController (reminderCard.ts), an external store read here through
// useSyncExternalStore; this view draws it and hands the user's gestures to the controller.
import { memo, useEffect, useState, useSyncExternalStore, type FocusEvent, type ReactNode } from "react";
import type { DailyTask, Snapshot } from "../client/wire";
import { TaskIllustration } from "../care/TaskIllustration";
import { formatTaskClock, taskPhase } from "../care/taskPhase";
import { onWallClockTick, useWallClock } from "../data/useWallClock";
import { formatMoney } from "../format";
import { PetArt } from "../pet";
import { ReminderCardController } from "./reminderCard";
import "./TaskReminder.css";

export { commitThenClose, EXPIRED_TEXT, READ_INTERVAL_MS, UNAVAILABLE_TEXT, WAITING_TEXT } from "./reminderCard";
export type { Attempt } from "./reminderCard";

export const UNCLOSED_TITLE = "操作已完成";
export const UNCLOSED_MESSAGE = "提醒暂未收起，点“确定”重试即可。";

const two = (n: number) => String(n).padStart(2, "0");
const remainingText = (seconds: number) => `剩余 ${Math.floor(seconds / 60)}:${two(seconds % 60)}`;

/** "剩余 m:ss" of a care task that can be done now, moved on once a second (and not while the
 * window is hidden): the one text of the card that changes by the second. */
const RemainingTime = memo(function RemainingTime({ task }: { task: DailyTask }) {
  const now = useWallClock(1000);
  return <span className="task-reminder-remaining">{remainingText(taskPhase(task, now).remainingSeconds)}</span>;
});

export function TaskReminder({ snapshot, onUpdate }: { snapshot: Snapshot; onUpdate: (snapshot: Snapshot) => void }) {
  const [card] = useState(() => new ReminderCardController());
  useEffect(() => {
    card.onUpdate = onUpdate;
  });
  // Reads at mount, every 3 s and on the events that may change the card; says goodbye on leaving.
  useEffect(() => card.start(), [card]);
  const s = useSyncExternalStore(card.subscribe, card.getView);
  const delivery = s.delivery;
  const generation = delivery?.generation ?? null;
  const manualId = delivery?.manual?.id ?? null;

  // The manual card's receipt, once it has been painted: the shell keeps its reminders from then on.
  // It goes once per generation and delivery id, not on every read of the same card.
  useEffect(() => {
    if (generation === null || manualId === null) return;
    const frame = window.requestAnimationFrame(() => card.acknowledge(generation, manualId));
    return () => window.cancelAnimationFrame(frame);
  }, [card, generation, manualId]);

  // The care task's phase follows the local clock while its card is shown: checked on every second
  // while the window is shown, the card renders when the phase changes.
  const ticking = delivery?.task != null && generation !== s.unclosed;
  useEffect(() => {
    if (!ticking) return;
    card.tick();
    return onWallClockTick(1000, (now) => card.followClock(now));
  }, [card, ticking, generation]);

  if (!delivery || (!delivery.task && !delivery.work && !delivery.manual)) return null;

  const { petName, timezone: timeZone, reduceMotion } = snapshot.settings;
  const manual = delivery.manual;
  const work = manual ? null : delivery.work;
  const task = manual || work ? null : delivery.task;
  const kindName = manual ? "手动提醒" : work ? "作息提醒" : "日常陪伴提醒";
  const busy = s.acting === delivery.generation;
  const single = manual !== null && manual.totalCount === 1 ? (manual.reminders[0] ?? null) : null;

  const actionRunning = s.attempt !== null && s.attempt.generation === delivery.generation && !s.attempt.closeOnly;
  const closing =
    s.unclosed === delivery.generation
      ? { title: UNCLOSED_TITLE, message: UNCLOSED_MESSAGE }
      : delivery.resolution && !actionRunning
        ? delivery.resolution
        : null;

  const className = ["task-reminder", manual ? "manual-reminder-bubble" : work ? "work-reminder" : ""]
    .filter(Boolean)
    .join(" ");

  const onBlurCapture = (event: FocusEvent<HTMLElement>) => {
    const next = event.relatedTarget;
    if (next instanceof Node && event.currentTarget.contains(next)) return;
    card.focusLeft();
  };

  let content: ReactNode;
  let actions: ReactNode = null;
  if (closing) {
    content = (
      <div className="task-reminder-content task-reminder-feedback" role="status" tabIndex={0}>
        <span className="task-reminder-glyph" aria-hidden="true">
          ✧
        </span>
        <h2>{closing.title}</h2>
        <p>{closing.message}</p>
      </div>
    );
    actions = (
      <div className="task-reminder-actions">
        <button type="button" className="button primary" disabled={busy} onClick={() => void card.confirm()}>
          确定
        </button>
      </div>
    );
  } else if (manual) {
    const count = manual.totalCount;
    content = (
      <section className="task-reminder-content" tabIndex={0} aria-label="手动提醒内容">
        <div className="manual-bubble-heading">
          <span className="manual-bubble-icon" aria-hidden="true">
            ◷
          </span>
          <div>
            <h2>{single ? single.title : `有 ${count} 条提醒等你处理`}</h2>
            <p>{single ? "时间到了，记得这件小事。" : "刚才错过的小事，已经为你收在一起。"}</p>
          </div>
        </div>
        {!single && (
          <ul className="manual-bubble-list">
            {manual.reminders.slice(0, 3).map((reminder, index) => (
              <li key={`${reminder.id}-${index}`}>{reminder.title}</li>
            ))}
            {count > 3 && <li className="manual-bubble-more">另有 {count - 3} 条待处理</li>}
          </ul>
        )}
        <p className="manual-bubble-note">一次性提醒 · 无奖励 · 收起后仍在待处理列表</p>
      </section>
    );
    if (single && s.cancelConfirm) {
      actions = (
        <div className="task-reminder-actions">
          <div className="manual-bubble-cancel" role="group" aria-label="确认取消这条提醒">
            <p>取消后不再提醒，记录仍会保留。</p>
            <div className="manual-bubble-cancel-buttons">
              <button type="button" className="button secondary" disabled={busy} onClick={() => card.askCancel(false)}>
                保留提醒
              </button>
              <button
                type="button"
                className="button primary"
                disabled={busy}
                onClick={() => void card.runManualAction("cancel", single.id)}
              >
                确认取消
              </button>
            </div>
          </div>
        </div>
      );
    } else if (single) {
      const notYetDue = !(Date.parse(single.dueAt) <= Date.now());
      actions = (
        <div className="task-reminder-actions">
          <button
            type="button"
            className="button primary"
            disabled={busy}
            onClick={() => void card.runManualAction("complete", single.id)}
          >
            {busy ? "正在记录…" : "标为完成"}
          </button>
          <button
            type="button"
            className="button secondary"
            disabled={busy || notYetDue}
            onClick={() => void card.runManualAction("snooze", single.id)}
          >
            10 分钟后提醒
          </button>
        </div>
      );
    } else {
      actions = (
        <div className="task-reminder-actions">
          <button
            type="button"
            className="button primary"
            disabled={busy}
            onClick={() => void card.openMain("manual-reminders")}
          >
            查看待处理提醒
          </button>
        </div>
      );
    }
  } else if (work) {
    content = (
      <section className="task-reminder-content" tabIndex={0} aria-label="作息提醒内容">
        <div className="work-reminder-body">
          <div className="work-reminder-pet">
            <PetArt
              characterId={snapshot.activeCharacterId}
              equipment={snapshot.equipment}
              label={petName}
              sleeping={work.kind === "lunch"}
              detail="compact"
            />
          </div>
          <div className="work-reminder-copy">
            <h2>{work.title}</h2>
            <p>{work.message}</p>
          </div>
        </div>
      </section>
    );
    actions = (
      <div className="task-reminder-actions">
        <button
          type="button"
          className="button primary work-reminder-confirm"
          disabled={busy}
          onClick={() => void card.confirm()}
        >
          确定
        </button>
      </div>
    );
  } else if (task) {
    const phase = taskPhase(task, s.clock);
    const templateId = task.templateId;
    const timeLine =
      phase.phase === "expired"
        ? "本次已过期，不再发放奖励"
        : phase.phase === "waiting"
          ? `${formatTaskClock(phase.availableAt, timeZone)} 再次提醒后可完成`
          : phase.phase === "unavailable"
            ? "本次提醒暂不可操作"
            : `${formatTaskClock(phase.expiresAt, timeZone)} 前完成`;
    const completeLabel = busy
      ? "正在记录…"
      : phase.phase === "expired"
        ? "本次已过期"
        : phase.phase === "waiting"
          ? "等待再次提醒"
          : task.rewardAvailable === true
            ? "我完成啦"
            : "完成留记录";
    content = (
      <section className="task-reminder-content" tabIndex={0} aria-label="健康关怀提醒内容">
        <div className="task-reminder-body">
          <div className={`task-reminder-art ${templateId}`}>
            <TaskIllustration templateId={templateId} />
          </div>
          <div className="task-reminder-copy">
            <h2>{task.title}</h2>
            <p>
              {task.time} 这一轮 · {task.description}
            </p>
          </div>
        </div>
        <p className="task-reminder-time-window" data-phase={phase.phase}>
          <span>{timeLine}</span>
          {phase.phase === "available" && <RemainingTime task={task} />}
        </p>
        <p className="task-reminder-rewards">
          <span>本次 +{task.rewardGrowth} 成长</span>
          <span>✦ +{formatMoney(task.rewardMinor)} 装扮币</span>
        </p>
      </section>
    );
    actions = (
      <div className="task-reminder-actions">
        <button
          type="button"
          className="button primary"
          disabled={busy || !phase.canComplete}
          onClick={() => void card.runTaskAction("complete")}
        >
          {completeLabel}
        </button>
        <button
          type="button"
          className="button secondary"
          disabled={busy || !phase.canSnooze}
          onClick={() => void card.runTaskAction("snooze")}
        >
          {task.snoozeCount > 0 ? "已推迟一次" : "稍后 10 分钟"}
        </button>
        <button
          type="button"
          className="button secondary"
          disabled={busy || !phase.canSkip}
          onClick={() => void card.runTaskAction("skip")}
        >
          跳过
        </button>
      </div>
    );
  }

  const footer =
    manual || task ? (
      <footer className="task-reminder-footer">
        {manual && single && !closing ? (
          <button
            type="button"
            className="text-button task-reminder-cancel"
            disabled={busy}
            onClick={() => card.askCancel(true)}
          >
            取消这条提醒
          </button>
        ) : (
          <span>{manual ? "所有记录都会保留" : "每一份照顾都算数"}</span>
        )}
        <button
          type="button"
          className="text-button task-reminder-open"
          disabled={busy}
          onClick={() => void card.openMain(manual ? "manual-reminders" : "daily-tasks")}
        >
          {manual ? "打开手动提醒 ↗" : "打开日常陪伴 ↗"}
        </button>
      </footer>
    ) : null;

  return (
    <aside
      className={className}
      data-reduce-motion={reduceMotion ? "true" : "false"}
      aria-label={`${petName}的${kindName}`}
      onPointerEnter={() => card.setPointerOver(true)}
      onPointerLeave={() => card.setPointerOver(false)}
      onFocusCapture={() => card.focusEntered()}
      onBlurCapture={onBlurCapture}
    >
      <header className="task-reminder-header">
        ✧ {petName}的{kindName}
      </header>
      {content}
      {actions}
      {s.error !== "" && (
        <p className="task-reminder-error" role="alert" tabIndex={0}>
          {s.error}
        </p>
      )}
      {footer}
    </aside>
  );
}

export default TaskReminder;
