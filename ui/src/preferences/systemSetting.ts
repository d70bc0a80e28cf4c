// A setting the operating system holds (start at log-in, idle activity): read with a time limit,
// written with a longer one, and a write counted as done only when a status confirms it. A write
// that outlasts its limit keeps the setting busy until it settles and a fresh read shows the truth.
import { errorText } from "../format";

export const READ_TIMEOUT_TEXT = "读取超时，请稍后重试。";
export const NOT_APPLIED_TEXT = "设置尚未生效，请检查系统状态后重试。";
export const UNCONFIRMED_PREFIX = "暂时无法确认设置状态：";
export const STILL_SAVING_TEXT = "保存仍在确认中，请勿重复操作。";
export const NOT_CONFIRMED_TEXT = "设置未能确认，请重新读取状态。";

export const READ_LIMIT_MS = 8000;
export const WRITE_LIMIT_MS = 10000;

/** The failure of `withTimeout` when its limit passes first. */
export class TimeoutError extends Error {
  constructor() {
    super(READ_TIMEOUT_TEXT);
    this.name = "TimeoutError";
  }
}

/** Settles as the promise does, or rejects with the time-out text once `ms` pass first. */
export function withTimeout<T>(promise: Promise<T>, ms = READ_LIMIT_MS): Promise<T> {
  return new Promise<T>((resolve, reject) => {
    const timer = setTimeout(() => reject(new TimeoutError()), ms);
    promise.then(
      (value) => {
        clearTimeout(timer);
        resolve(value);
      },
      (reason: unknown) => {
        clearTimeout(timer);
        reject(reason);
      },
    );
  });
}

export type SettingPhase = "loading" | "ready" | "saving" | "unknown";

export interface SystemStatus {
  supported: boolean;
  enabled: boolean;
}

export interface SystemSettingState<S extends SystemStatus> {
  value: S | null;
  phase: SettingPhase;
  error: string;
}

export interface SystemSettingOps<S extends SystemStatus> {
  read: () => Promise<S>;
  write: (wanted: boolean) => Promise<S>;
  confirmed: (status: S, wanted: boolean) => boolean;
}

/** Whether the setting's switch (and its repair button) cannot be used now. */
export function settingDisabled<S extends SystemStatus>(state: SystemSettingState<S>): boolean {
  return state.phase !== "ready" || state.value === null || !state.value.supported;
}

export class SystemSetting<S extends SystemStatus> {
  private current: SystemSettingState<S> = { value: null, phase: "loading", error: "" };
  private listeners = new Set<() => void>();
  private generation = 0;
  private reading = false;
  private saving = false;
  private mounted = false;

  constructor(private readonly ops: SystemSettingOps<S>) {}

  get state(): SystemSettingState<S> {
    return this.current;
  }

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  getState = (): SystemSettingState<S> => this.current;

  private set(changes: Partial<SystemSettingState<S>>) {
    this.current = { ...this.current, ...changes };
    for (const listener of this.listeners) listener();
  }

  private isCurrent(generation: number) {
    return this.mounted && generation === this.generation;
  }

  /** Starts the setting's life with a first read. */
  start(): void {
    this.mounted = true;
    void this.read();
  }

  /** Ends its life: replies that arrive later change nothing. */
  stop(): void {
    this.mounted = false;
    this.generation += 1;
    this.reading = false;
  }

  async read(): Promise<void> {
    if (this.reading || this.saving) return;
    this.reading = true;
    const generation = ++this.generation;
    this.set({ phase: "loading", error: "" });
    try {
      const value = await withTimeout(this.ops.read(), READ_LIMIT_MS);
      if (this.isCurrent(generation)) this.set({ value, phase: "ready" });
    } catch (reason) {
      if (this.isCurrent(generation)) this.set({ phase: "unknown", error: errorText(reason) });
    }
    if (generation === this.generation) this.reading = false;
  }

  private confirm(generation: number, status: S, wanted: boolean, fallback: string): boolean {
    if (!this.isCurrent(generation)) return false;
    const confirmed = this.ops.confirmed(status, wanted);
    this.set({ value: status, phase: "ready", error: confirmed ? "" : fallback || NOT_APPLIED_TEXT });
    return confirmed;
  }

  private async reread(generation: number, wanted: boolean, reason: unknown): Promise<boolean> {
    if (!this.isCurrent(generation)) return false;
    try {
      const status = await withTimeout(this.ops.read(), READ_LIMIT_MS);
      return this.confirm(generation, status, wanted, errorText(reason));
    } catch (failure) {
      if (this.isCurrent(generation)) this.set({ phase: "unknown", error: UNCONFIRMED_PREFIX + errorText(failure) });
      return false;
    }
  }

  /** Saves the wanted value; answers true only when a status confirms it. */
  async save(wanted: boolean): Promise<boolean> {
    if (this.saving || this.reading || settingDisabled(this.current)) return false;
    this.saving = true;
    const generation = ++this.generation;
    this.set({ phase: "saving", error: "" });
    const write = this.ops.write(wanted);
    try {
      const status = await withTimeout(write, WRITE_LIMIT_MS);
      const confirmed = this.confirm(generation, status, wanted, "");
      this.saving = false;
      return confirmed;
    } catch (reason) {
      if (!(reason instanceof TimeoutError)) {
        const confirmed = await this.reread(generation, wanted, reason);
        this.saving = false;
        return confirmed;
      }
    }
    // The limit passed first: the write may still land, so the setting stays busy until it settles
    // and a fresh read has been taken.
    if (this.isCurrent(generation)) this.set({ error: STILL_SAVING_TEXT });
    write
      .then(
        () => this.reread(generation, wanted, NOT_CONFIRMED_TEXT),
        (reason: unknown) => this.reread(generation, wanted, reason),
      )
      .finally(() => {
        this.saving = false;
      });
    return false;
  }
}
