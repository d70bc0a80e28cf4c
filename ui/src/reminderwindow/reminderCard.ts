// The reminder window's card outside React: the delivery the shell holds (a live query read every
// 3 s and on five events), the attempts to act on it, the generation rules and the interacting
// reports. Every step checks and changes this state at once, so it lives in an external store that
// the view reads through useSyncExternalStore; the view only draws a `CardView` and calls the
// operations below.
//
// Every request about the card names its generation, so a request about a card the shell has since
// replaced changes nothing; the actions carry request ids kept per action key, so a retry after a
// failed withdrawal or a lost reply never acts twice.
import { client } from "../client";
import type { ReminderDelivery, Snapshot } from "../client/wire";
import { taskPhase } from "../care/taskPhase";
import { RequestKeeper } from "../data/requestKeeper";
import { LiveQuery, type LiveState } from "../data/useLiveQuery";
import { errorText } from "../format";

export const READ_INTERVAL_MS = 3_000;

export const EXPIRED_TEXT = "这次提醒已过期，请等待下一轮。";
export const WAITING_TEXT = "还没到再次提醒的时间，请稍等。";
export const UNAVAILABLE_TEXT = "这次操作暂不可用，请刷新后重试。";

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

export type TaskAction = "complete" | "snooze" | "skip";
export type ManualAction = "complete" | "snooze" | "cancel";

const taskCalls = { complete: client.completeTask, snooze: client.snoozeTask, skip: client.skipTask } as const;
const manualCalls = {
  complete: client.completeManualReminder,
  snooze: client.snoozeManualReminder,
  cancel: client.cancelManualReminder,
} as const;

/** What the view draws. */
export interface CardView {
  delivery: ReminderDelivery | null;
  /** The generation whose attempt runs: the card is busy while it is the shown one. */
  acting: number | null;
  error: string;
  /** The generation whose action was recorded but whose withdrawal failed. */
  unclosed: number | null;
  cancelConfirm: boolean;
  /** The local clock the care task's phase is judged at. */
  clock: number;
  /** The running attempt's generation and kind, if any. */
  attempt: { generation: number; closeOnly: boolean } | null;
}

export class ReminderCardController {
  private readonly listeners = new Set<() => void>();
  private readonly query: LiveQuery<ReminderDelivery | null>;
  private readonly ids = new RequestKeeper();
  private view: CardView = {
    delivery: null,
    acting: null,
    error: "",
    unclosed: null,
    cancelConfirm: false,
    clock: Date.now(),
    attempt: null,
  };
  private attempt: Attempt | null = null;
  private token = 0;
  private committed: number | null = null;
  private pointerOver = false;
  private focusInside = false;
  private reports: Promise<unknown> = Promise.resolve();
  private mounted = false;
  private queryError = "";

  /** Hands the snapshot a care action returned to the root. */
  onUpdate: (snapshot: Snapshot) => void = () => {};

  constructor() {
    this.query = new LiveQuery<ReminderDelivery | null>({
      read: client.getReminderDelivery,
      events: [
        client.onReminderDeliveryChanged,
        client.onDailyTasksChanged,
        client.onStateChanged,
        client.onWorkReminderChanged,
        client.onManualRemindersChanged,
      ],
      pollMs: READ_INTERVAL_MS,
      refetchOnFocus: false,
      // A card the shell has since replaced never comes back.
      accept: (next, held) => !(held && next && next.generation < held.generation),
      onRead: (next, held) => {
        if (!held || !next || next.generation !== held.generation) {
          this.committed = null;
          this.patch({ acting: null, unclosed: null, cancelConfirm: false, error: "" });
        }
      },
    });
  }

  readonly subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  readonly getView = (): CardView => this.view;

  /** Reads, listens and polls until the returned function runs; then says goodbye to the card. */
  start(): () => void {
    this.mounted = true;
    const unsubscribe = this.query.subscribe(this.queryChanged);
    const stop = this.query.start();
    return () => {
      stop();
      unsubscribe();
      const delivery = this.delivery;
      if (delivery) this.queueReport(delivery.generation, false);
      this.mounted = false;
    };
  }

  private get delivery(): ReminderDelivery | null {
    return this.query.getState().data ?? null;
  }

  // An adopted reply is shown (also with an unchanged generation, so that a resolution the shell
  // added appears) and reported; a failed read shows its error and leaves the card as it was.
  private readonly queryChanged = (): void => {
    const state: LiveState<ReminderDelivery | null> = this.query.getState();
    const delivery = state.data ?? null;
    if (state.error !== this.queryError) {
      this.queryError = state.error;
      if (state.error !== "") {
        this.patch({ error: state.error });
        return;
      }
    }
    if (delivery !== this.view.delivery) {
      this.patch({ delivery });
      this.report();
    }
  };

  private isCurrent = (generation: number): boolean => this.mounted && this.delivery?.generation === generation;

  private queueReport(generation: number, active: boolean): void {
    this.reports = this.reports
      .then(() => client.reminderDeliveryInteracting(generation, active))
      .catch(() => undefined);
  }

  private report(): void {
    const delivery = this.delivery;
    if (!delivery) return;
    const generation = delivery.generation;
    this.queueReport(generation, this.pointerOver || this.focusInside || this.attempt?.generation === generation);
  }

  setPointerOver(over: boolean): void {
    this.pointerOver = over;
    this.report();
  }

  focusEntered(): void {
    if (this.focusInside) return;
    this.focusInside = true;
    this.report();
  }

  focusLeft(): void {
    this.focusInside = false;
    this.report();
  }

  askCancel(on: boolean): void {
    this.patch({ cancelConfirm: on });
  }

  /** Moves the display clock on to the local time. */
  tick(): void {
    this.patch({ clock: Date.now() });
  }

  /** Moves the display clock on to `now` when the care task's phase differs there: what the card
   * offers changes only with the phase (its remaining time keeps a clock of its own). */
  followClock(now: number): void {
    const task = this.delivery?.task;
    if (task && taskPhase(task, now).phase !== taskPhase(task, this.view.clock).phase) this.patch({ clock: now });
  }

  /** Tells the shell the manual card reached the user, once it has been painted. */
  acknowledge(generation: number, deliveryId: string): void {
    if (!this.isCurrent(generation)) return;
    client.ackManualReminderDelivery(generation, deliveryId).catch((reason: unknown) => {
      if (this.isCurrent(generation)) this.patch({ error: errorText(reason) });
    });
  }

  private withdraw = async (generation: number): Promise<void> => {
    await client.dismissReminderDelivery(generation);
    if (this.isCurrent(generation)) {
      this.committed = null;
      this.patch({ unclosed: null, error: "" });
      // Reads in flight asked about the withdrawn card.
      this.query.set(null);
    }
    if (this.mounted) this.query.refresh();
  };

  private startAttempt(generation: number, closeOnly: boolean): Attempt | null {
    if (this.attempt?.generation === generation) return null;
    if (!closeOnly && this.committed === generation) return null;
    const attempt: Attempt = { generation, token: ++this.token, committed: false, closeOnly };
    this.attempt = attempt;
    this.patch({ acting: generation, error: "", attempt: { generation, closeOnly } });
    this.report();
    return attempt;
  }

  private endAttempt(attempt: Attempt): void {
    if (this.attempt !== attempt) return;
    this.attempt = null;
    this.patch({
      attempt: null,
      acting: this.delivery?.generation === attempt.generation ? null : this.view.acting,
    });
    if (!this.mounted) return;
    this.report();
  }

  // A failed step: a recorded action whose withdrawal failed leaves the closing text with "确定".
  private failed(attempt: Attempt, reason: unknown): void {
    if (!this.isCurrent(attempt.generation)) return;
    this.patch({ unclosed: attempt.committed ? attempt.generation : this.view.unclosed, error: errorText(reason) });
  }

  private markCommitted(attempt: Attempt): void {
    if (this.isCurrent(attempt.generation)) this.committed = attempt.generation;
  }

  /** Performs the attempt's step once, withdraws the card, and ends the attempt either way. */
  private async complete<R>(attempt: Attempt, perform: () => Promise<R>, committed: (result: R) => void) {
    try {
      await commitThenClose(attempt, perform, committed, this.isCurrent, this.withdraw);
    } catch (reason) {
      this.failed(attempt, reason);
    } finally {
      this.endAttempt(attempt);
    }
  }

  async runTaskAction(action: TaskAction): Promise<void> {
    const delivery = this.delivery;
    const task = delivery?.task;
    if (!delivery || !task || delivery.resolution) return;
    const phase = taskPhase(task, Date.now());
    const allowed = action === "complete" ? phase.canComplete : action === "snooze" ? phase.canSnooze : phase.canSkip;
    if (!allowed) {
      const text =
        phase.phase === "expired" ? EXPIRED_TEXT : phase.phase === "waiting" ? WAITING_TEXT : UNAVAILABLE_TEXT;
      this.patch({ clock: Date.now(), error: text });
      return;
    }
    const attempt = this.startAttempt(delivery.generation, false);
    if (!attempt) return;
    const key = `${action}:${task.id}`;
    const requestId = this.ids.idFor(key);
    await this.complete(
      attempt,
      () => taskCalls[action](task.id, requestId),
      (result) => {
        this.ids.succeeded(key);
        this.markCommitted(attempt);
        this.onUpdate(result.snapshot);
      },
    );
  }

  async runManualAction(action: ManualAction, reminderId: string): Promise<void> {
    const delivery = this.delivery;
    const manual = delivery?.manual;
    const reminder = manual?.reminders[0];
    if (!delivery || !manual || delivery.resolution || manual.totalCount !== 1 || !reminder) return;
    if (reminder.id !== reminderId) return;
    if (action === "snooze" && !(Date.parse(reminder.dueAt) <= Date.now())) return;
    const attempt = this.startAttempt(delivery.generation, false);
    if (!attempt) return;
    const key = `manual:${action}:${reminder.id}:${reminder.revision}`;
    const requestId = this.ids.idFor(key);
    await this.complete(
      attempt,
      () => manualCalls[action](reminder.id, requestId, reminder.revision),
      () => {
        this.ids.succeeded(key);
        if (this.isCurrent(attempt.generation)) {
          this.committed = attempt.generation;
          this.patch({ cancelConfirm: false });
        }
      },
    );
  }

  /** Opens the main window on a section first, then withdraws the card. */
  async openMain(section: string): Promise<void> {
    const delivery = this.delivery;
    if (!delivery) return;
    const attempt = this.startAttempt(delivery.generation, true);
    if (!attempt) return;
    await this.complete(
      attempt,
      () => client.openMain(section),
      () => this.markCommitted(attempt),
    );
  }

  /** "确定": withdraws the card without acting on it. */
  async confirm(): Promise<void> {
    const delivery = this.delivery;
    if (!delivery) return;
    const attempt = this.startAttempt(delivery.generation, true);
    if (!attempt) return;
    try {
      await this.withdraw(attempt.generation);
    } catch (reason) {
      if (this.isCurrent(attempt.generation)) this.patch({ error: errorText(reason) });
    } finally {
      this.endAttempt(attempt);
    }
  }

  private patch(change: Partial<CardView>): void {
    this.view = { ...this.view, ...change };
    for (const listener of [...this.listeners]) listener();
  }
}
