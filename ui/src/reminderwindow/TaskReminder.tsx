// The reminder window's card: a due care task, a lunch or end-of-work reminder, or a batch of the
// user's own due reminders, as the desktop shell holds it. The page reads the card, lets the user
// act on it and then asks the shell to withdraw it. Every request about the card names its
// generation, so a request about a card the shell has since replaced changes nothing; the actions
// themselves carry request ids, so a retry after a failed withdrawal or a lost reply never acts twice.
import { useCallback, useEffect, useReducer, useRef, type FocusEvent, type ReactNode } from "react";
import { client } from "../client";
import type { ReminderDelivery, Snapshot } from "../client/wire";
import { TaskIllustration } from "../care/TaskIllustration";
import { errorText, formatMoney, newRequestId } from "../format";
import { formatTaskClock, taskPhase } from "../care/taskPhase";
import { PetArt } from "../pet";
import "./TaskReminder.css";

export const READ_INTERVAL_MS = 3_000;
export const CLOCK_TICK_MS = 250;

export const EXPIRED_TEXT = "这次提醒已过期，请等待下一轮。";
export const WAITING_TEXT = "还没到再次提醒的时间，请稍等。";
export const UNAVAILABLE_TEXT = "这次操作暂不可用，请刷新后重试。";
export const UNCLOSED_TITLE = "操作已完成";
export const UNCLOSED_MESSAGE = "提醒暂未收起，点“确定”重试即可。";

type Delivery = ReminderDelivery;

export interface Attempt {
  generation: number;
  token: number;
  committed: boolean;
  closeOnly: boolean;
}

/**
 * Runs an action on a card and then withdraws the card. The action runs at most once per attempt:
 * once it is recorded, a later call (a retry after a failed withdrawal) goes straight to the
 * withdrawal. The withdrawal is skipped when the card has been replaced meanwhile. Either step's
 * failure goes to the caller.
 */
export async function commitThenClose<R>(
  attempt: Attempt,
  perform: () => Promise<R>,
  committed: (result: R) => void,
  stillCurrent: (generation: number) => boolean,
  withdraw: (generation: number) => Promise<void>,
): Promise<void> {
  if (!attempt.committed) {
    const result = await perform();
    attempt.committed = true;
    committed(result);
  }
  if (stillCurrent(attempt.generation)) await withdraw(attempt.generation);
}

type TaskAction = "complete" | "snooze" | "skip";
type ManualAction = "complete" | "snooze" | "cancel";

const taskCalls = {
  complete: client.completeTask,
  snooze: client.snoozeTask,
  skip: client.skipTask,
} as const;

const manualCalls = {
  complete: client.completeManualReminder,
  snooze: client.snoozeManualReminder,
  cancel: client.cancelManualReminder,
} as const;

const two = (n: number) => String(n).padStart(2, "0");
const remainingText = (seconds: number) => `剩余 ${Math.floor(seconds / 60)}:${two(seconds % 60)}`;

/** The card's state; the async steps check and change it at once, so it lives outside React's state. */
interface CardState {
  delivery: Delivery | null;
  acting: number | null;
  error: string;
  unclosed: number | null;
  cancelConfirm: boolean;
  clock: number;
  readSeq: number;
  attempt: Attempt | null;
  token: number;
  committed: number | null;
  pointerOver: boolean;
  focusInside: boolean;
  requestIds: Map<string, string>;
  reports: Promise<unknown>;
  mounted: boolean;
}

export function TaskReminder({ snapshot, onUpdate }: { snapshot: Snapshot; onUpdate: (snapshot: Snapshot) => void }) {
  const [, rerender] = useReducer((n: number) => n + 1, 0);
  const state = useRef<CardState>(null as unknown as CardState);
  if (state.current === null) {
    state.current = {
      delivery: null,
      acting: null,
      error: "",
      unclosed: null,
      cancelConfirm: false,
      clock: Date.now(),
      readSeq: 0,
      attempt: null,
      token: 0,
      committed: null,
      pointerOver: false,
      focusInside: false,
      requestIds: new Map(),
      reports: Promise.resolve(),
      mounted: false,
    };
  }
  const s = state.current;
  const onUpdateRef = useRef(onUpdate);
  onUpdateRef.current = onUpdate;

  const isCurrent = useCallback((generation: number) => s.mounted && s.delivery?.generation === generation, [s]);

  const report = useCallback(() => {
    const delivery = s.delivery;
    if (!delivery) return;
    const generation = delivery.generation;
    const active = s.pointerOver || s.focusInside || s.attempt?.generation === generation;
    s.reports = s.reports.then(() => client.reminderDeliveryInteracting(generation, active)).catch(() => undefined);
  }, [s]);

  const read = useCallback(async () => {
    const seq = ++s.readSeq;
    try {
      const reply: Delivery | null = await client.getReminderDelivery();
      if (!s.mounted || seq !== s.readSeq) return;
      const current = s.delivery;
      if (current && reply && reply.generation < current.generation) return;
      if (!current || !reply || reply.generation !== current.generation) {
        s.committed = null;
        s.acting = null;
        s.unclosed = null;
        s.cancelConfirm = false;
        s.error = "";
      }
      s.delivery = reply;
      report();
      rerender();
    } catch (reason) {
      if (!s.mounted || seq !== s.readSeq) return;
      s.error = errorText(reason);
      rerender();
    }
  }, [s, report]);

  const withdraw = useCallback(
    async (generation: number) => {
      await client.dismissReminderDelivery(generation);
      if (isCurrent(generation)) {
        s.committed = null;
        s.unclosed = null;
        s.error = "";
        s.readSeq += 1;
        s.delivery = null;
        rerender();
      }
      if (s.mounted) void read();
    },
    [s, isCurrent, read],
  );

  const startAttempt = (generation: number, closeOnly: boolean): Attempt | null => {
    if (s.attempt?.generation === generation) return null;
    if (!closeOnly && s.committed === generation) return null;
    const attempt: Attempt = { generation, token: ++s.token, committed: false, closeOnly };
    s.attempt = attempt;
    s.acting = generation;
    s.error = "";
    report();
    rerender();
    return attempt;
  };

  const endAttempt = (attempt: Attempt) => {
    if (s.attempt !== attempt) return;
    s.attempt = null;
    if (s.delivery?.generation === attempt.generation) s.acting = null;
    if (!s.mounted) return;
    report();
    rerender();
  };

  // A failed step: a recorded action whose withdrawal failed leaves the closing text with "确定".
  const failed = (attempt: Attempt, reason: unknown) => {
    if (!isCurrent(attempt.generation)) return;
    if (attempt.committed) s.unclosed = attempt.generation;
    s.error = errorText(reason);
  };

  const runTaskAction = async (action: TaskAction) => {
    const delivery = s.delivery;
    const task = delivery?.task;
    if (!delivery || !task || delivery.resolution) return;
    const phase = taskPhase(task, Date.now());
    const allowed = action === "complete" ? phase.canComplete : action === "snooze" ? phase.canSnooze : phase.canSkip;
    if (!allowed) {
      s.clock = Date.now();
      s.error = phase.phase === "expired" ? EXPIRED_TEXT : phase.phase === "waiting" ? WAITING_TEXT : UNAVAILABLE_TEXT;
      rerender();
      return;
    }
    const attempt = startAttempt(delivery.generation, false);
    if (!attempt) return;
    const taskId = task.id;
    const key = `${action}:${taskId}`;
    let requestId = s.requestIds.get(key);
    if (requestId === undefined) s.requestIds.set(key, (requestId = newRequestId()));
    try {
      await commitThenClose(
        attempt,
        () => taskCalls[action](taskId, requestId),
        (result) => {
          s.requestIds.delete(key);
          if (isCurrent(attempt.generation)) s.committed = attempt.generation;
          onUpdateRef.current(result.snapshot);
        },
        isCurrent,
        withdraw,
      );
    } catch (reason) {
      failed(attempt, reason);
    } finally {
      endAttempt(attempt);
    }
  };

  const runManualAction = async (action: ManualAction, reminderId: string) => {
    const delivery = s.delivery;
    const manual = delivery?.manual;
    const reminder = manual?.reminders[0];
    if (
      !delivery ||
      !manual ||
      delivery.resolution ||
      manual.totalCount !== 1 ||
      !reminder ||
      reminder.id !== reminderId
    ) {
      return;
    }
    if (action === "snooze" && !(Date.parse(reminder.dueAt) <= Date.now())) return;
    const attempt = startAttempt(delivery.generation, false);
    if (!attempt) return;
    const key = `manual:${action}:${reminder.id}:${reminder.revision}`;
    let requestId = s.requestIds.get(key);
    if (requestId === undefined) s.requestIds.set(key, (requestId = newRequestId()));
    try {
      await commitThenClose(
        attempt,
        () => manualCalls[action](reminder.id, requestId, reminder.revision),
        () => {
          s.requestIds.delete(key);
          if (isCurrent(attempt.generation)) {
            s.committed = attempt.generation;
            s.cancelConfirm = false;
          }
        },
        isCurrent,
        withdraw,
      );
    } catch (reason) {
      failed(attempt, reason);
    } finally {
      endAttempt(attempt);
    }
  };

  const openMain = async (section: string) => {
    const delivery = s.delivery;
    if (!delivery) return;
    const attempt = startAttempt(delivery.generation, true);
    if (!attempt) return;
    try {
      await commitThenClose(
        attempt,
        () => client.openMain(section),
        () => {
          if (isCurrent(attempt.generation)) s.committed = attempt.generation;
        },
        isCurrent,
        withdraw,
      );
    } catch (reason) {
      failed(attempt, reason);
    } finally {
      endAttempt(attempt);
    }
  };

  const confirm = async () => {
    const delivery = s.delivery;
    if (!delivery) return;
    const attempt = startAttempt(delivery.generation, true);
    if (!attempt) return;
    try {
      await withdraw(attempt.generation);
    } catch (reason) {
      if (isCurrent(attempt.generation)) s.error = errorText(reason);
    } finally {
      endAttempt(attempt);
    }
  };

  // Reads at mount, every 3 s and on the events that may change the card; says goodbye on leaving.
  useEffect(() => {
    s.mounted = true;
    let gone = false;
    const stops: (() => void)[] = [];
    const onEvent = () => void read();
    const subscriptions = [
      client.onReminderDeliveryChanged(onEvent),
      client.onDailyTasksChanged(onEvent),
      client.onStateChanged(onEvent),
      client.onWorkReminderChanged(onEvent),
      client.onManualRemindersChanged(onEvent),
    ];
    for (const subscription of subscriptions) {
      subscription.then(
        (unlisten) => (gone ? unlisten() : stops.push(unlisten)),
        (reason: unknown) => {
          if (gone) return;
          s.error = errorText(reason);
          rerender();
        },
      );
    }
    void read();
    const timer = window.setInterval(() => void read(), READ_INTERVAL_MS);
    return () => {
      gone = true;
      window.clearInterval(timer);
      for (const stop of stops) stop();
      s.readSeq += 1;
      const delivery = s.delivery;
      if (delivery) {
        const generation = delivery.generation;
        s.reports = s.reports.then(() => client.reminderDeliveryInteracting(generation, false)).catch(() => undefined);
      }
      s.mounted = false;
    };
  }, [s, read]);

  const delivery = s.delivery;
  const generation = delivery?.generation ?? null;
  const manualKey = delivery?.manual ? `${delivery.generation}\n${delivery.manual.id}` : null;

  // The manual card's receipt, once it has been painted: the shell keeps its reminders from then on.
  useEffect(() => {
    if (manualKey === null || !delivery?.manual) return;
    const ackGeneration = delivery.generation;
    const deliveryId = delivery.manual.id;
    const frame = window.requestAnimationFrame(() => {
      if (!isCurrent(ackGeneration)) return;
      client.ackManualReminderDelivery(ackGeneration, deliveryId).catch((reason: unknown) => {
        if (!isCurrent(ackGeneration)) return;
        s.error = errorText(reason);
        rerender();
      });
    });
    return () => window.cancelAnimationFrame(frame);
    // The receipt goes once per generation and delivery id, not on every read of the same card.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the key holds both
  }, [manualKey]);

  // The care task's countdown and phase follow the local clock while its card is shown.
  const ticking = delivery?.task != null && generation !== s.unclosed;
  useEffect(() => {
    if (!ticking) return;
    s.clock = Date.now();
    rerender();
    const timer = window.setInterval(() => {
      s.clock = Date.now();
      rerender();
    }, CLOCK_TICK_MS);
    return () => window.clearInterval(timer);
  }, [s, ticking, generation]);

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
    s.focusInside = false;
    report();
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
        <button type="button" className="button primary" disabled={busy} onClick={() => void confirm()}>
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
              <button
                type="button"
                className="button secondary"
                disabled={busy}
                onClick={() => {
                  s.cancelConfirm = false;
                  rerender();
                }}
              >
                保留提醒
              </button>
              <button
                type="button"
                className="button primary"
                disabled={busy}
                onClick={() => void runManualAction("cancel", single.id)}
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
            onClick={() => void runManualAction("complete", single.id)}
          >
            {busy ? "正在记录…" : "标为完成"}
          </button>
          <button
            type="button"
            className="button secondary"
            disabled={busy || notYetDue}
            onClick={() => void runManualAction("snooze", single.id)}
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
            onClick={() => void openMain("manual-reminders")}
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
          onClick={() => void confirm()}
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
          {phase.phase === "available" && (
            <span className="task-reminder-remaining">{remainingText(phase.remainingSeconds)}</span>
          )}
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
          onClick={() => void runTaskAction("complete")}
        >
          {completeLabel}
        </button>
        <button
          type="button"
          className="button secondary"
          disabled={busy || !phase.canSnooze}
          onClick={() => void runTaskAction("snooze")}
        >
          {task.snoozeCount > 0 ? "已推迟一次" : "稍后 10 分钟"}
        </button>
        <button
          type="button"
          className="button secondary"
          disabled={busy || !phase.canSkip}
          onClick={() => void runTaskAction("skip")}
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
            onClick={() => {
              s.cancelConfirm = true;
              rerender();
            }}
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
          onClick={() => void openMain(manual ? "manual-reminders" : "daily-tasks")}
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
      onPointerEnter={() => {
        s.pointerOver = true;
        report();
      }}
      onPointerLeave={() => {
        s.pointerOver = false;
        report();
      }}
      onFocusCapture={() => {
        if (s.focusInside) return;
        s.focusInside = true;
        report();
      }}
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
