// A page bridge for unit tests: a command → handler map typed by the command map, a log of the
// calls as sent, emit() for events, and switches for "outside the shell" and "reject with text".
// Install it before the code under test calls the client layer; uninstall it (or call
// outsideShell()) to test a browser page.
//
// Every reply a handler gives and every payload emitted is checked against the back end's
// description of it (the key tables of client/wire.ts): a malformed one is refused to the page
// and fails the running test when it ends (testSetup.ts), so a page test cannot pass on a reply
// the real back end would never send. A test that sends malformed data on purpose says so with
// `{ checkReplies: false }`.
import type { BridgeEvent, PageBridge, Unlisten } from "../bridge";
import {
  commandTable,
  eventTable,
  type ArgsOf,
  type CommandName,
  type EventName,
  type Events,
  type ReplyOf,
} from "../commands";
import { kindProblems } from "../wire";

export type Handler<C extends CommandName> = (args: ArgsOf<C>) => ReplyOf<C> | Promise<ReplyOf<C>>;
export type Handlers = { [C in CommandName]?: Handler<C> };

export interface LoggedCall {
  command: string;
  args: Record<string, unknown>;
}

export interface FakeBridgeOptions {
  /** Check replies and payloads against the command map (default true). */
  checkReplies?: boolean;
}

const malformed: string[] = [];

/** The malformed replies and payloads seen since the last call; testSetup.ts fails a test on them. */
export function takeMalformedReplies(): string[] {
  return malformed.splice(0);
}

export class FakeBridge {
  readonly calls: LoggedCall[] = [];
  /** Every listen request the page made, in order, by event name. */
  readonly listens: string[] = [];
  private readonly handlers = new Map<string, (args: never) => unknown>();
  private readonly listeners = new Map<string, Set<(event: BridgeEvent) => void>>();
  private readonly checkReplies: boolean;
  private rejection: string | null = null;
  private listenFailure: unknown = null;
  private listenGate: Promise<void> = Promise.resolve();
  private eventId = 0;

  constructor(
    handlers: Handlers = {},
    readonly label = "main",
    options: FakeBridgeOptions = {},
  ) {
    this.checkReplies = options.checkReplies ?? true;
    for (const [command, handler] of Object.entries(handlers)) this.handlers.set(command, handler);
  }

  /** Answers `command` with `handler` from now on. */
  on<C extends CommandName>(command: C, handler: Handler<C>): this {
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
  emit<E extends EventName>(event: E, payload: Events[E]): void {
    this.check(eventTable[event], payload, `event ${event}`);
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
        const reply = await handler(args as never);
        const spec = commandTable[command as CommandName];
        if (spec && !this.check(spec.reply, reply, `reply of ${command}`)) {
          throw new Error(`the fake reply of ${command} is not what the back end sends`);
        }
        return reply;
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

  /** Whether `value` fits `kind`; a misfit is recorded for the running test. */
  private check(kind: string, value: unknown, what: string): boolean {
    if (!this.checkReplies) return true;
    const problems = kindProblems(kind, value, what);
    malformed.push(...problems);
    return problems.length === 0;
  }

  static outsideShell(): void {
    delete window.__TOLVANE__;
  }
}
