// A page bridge for unit tests: a command → handler map, a log of the calls as sent, emit() for
// events, and switches for "outside the shell" and "reject with text". Install it before the code
// under test calls the client layer; uninstall it (or call outsideShell()) to test a browser page.
import type { BridgeEvent, PageBridge, Unlisten } from "../bridge";

export type Handler = (args: Record<string, unknown>) => unknown;

export interface LoggedCall {
  command: string;
  args: Record<string, unknown>;
}

export class FakeBridge {
  readonly calls: LoggedCall[] = [];
  /** Every listen request the page made, in order, by event name. */
  readonly listens: string[] = [];
  private readonly handlers = new Map<string, Handler>();
  private readonly listeners = new Map<string, Set<(event: BridgeEvent) => void>>();
  private rejection: string | null = null;
  private listenFailure: unknown = null;
  private listenGate: Promise<void> = Promise.resolve();
  private eventId = 0;

  constructor(handlers: Record<string, Handler> = {}, readonly label = "main") {
    for (const [command, handler] of Object.entries(handlers)) this.handlers.set(command, handler);
  }

  /** Answers `command` with `handler` from now on. */
  on(command: string, handler: Handler): this {
    this.handlers.set(command, handler);
    return this;
  }

  /** Every following command is rejected with `text`, as the back end rejects: a plain string. */
  rejectWith(text: string | null): this {
    this.rejection = text;
    return this;
  }

  /** The next listen request fails with `error`. */
  failNextListen(error: unknown): this {
    this.listenFailure = error;
    return this;
  }

  /** Listen requests wait until the returned function is called. */
  holdListens(): () => void {
    let release!: () => void;
    this.listenGate = new Promise((done) => (release = done));
    return () => {
      this.listenGate = Promise.resolve();
      release();
    };
  }

  /** Delivers an event to the page's current listeners. */
  emit(event: string, payload: unknown): void {
    const record: BridgeEvent = { event, id: ++this.eventId, payload };
    for (const listener of [...(this.listeners.get(event) ?? [])]) listener(record);
  }

  commandsSent(): string[] {
    return this.calls.map((call) => call.command);
  }

  install(): this {
    const bridge: PageBridge = {
      inShell: true,
      label: this.label,
      invoke: async (command, args) => {
        this.calls.push({ command, args: JSON.parse(JSON.stringify(args)) as Record<string, unknown> });
        await Promise.resolve();
        if (this.rejection !== null) throw this.rejection;
        const handler = this.handlers.get(command);
        if (!handler) throw `command ${command} not found`;
        return handler(args);
      },
      listen: async (event, handler): Promise<Unlisten> => {
        this.listens.push(event);
        await this.listenGate;
        if (this.listenFailure !== null) {
          const error = this.listenFailure;
          this.listenFailure = null;
          throw error;
        }
        let set = this.listeners.get(event);
        if (!set) this.listeners.set(event, (set = new Set()));
        set.add(handler);
        return () => {
          set.delete(handler);
        };
      },
    };
    window.__TOLVANE__ = bridge;
    return this;
  }

  static outsideShell(): void {
    delete window.__TOLVANE__;
  }
}
