// The desktop shell's page bridge, as the program injects it before any page script runs. Outside
// the shell (an ordinary browser) the global is absent and every command is refused here, before
// anything is sent.

export interface BridgeEvent<P = unknown> {
  event: string;
  payload: P;
  id?: number;
}

export type Unlisten = () => void;

export interface PageBridge {
  inShell: true;
  label: string;
  /** WebKit paints the program's pages on the CPU (a machine without a GPU, or the user's choice). */
  paintsOnCpu?: boolean;
  invoke(command: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (event: BridgeEvent) => void): Promise<Unlisten>;
}

declare global {
  interface Window {
    __TOLVANE__?: PageBridge;
  }
}

export const OUTSIDE_SHELL_TEXT = "请在禾朔桌宠客户端中使用。";

function bridge(): PageBridge | undefined {
  if (typeof window === "undefined") return undefined;
  const candidate = window.__TOLVANE__;
  return candidate && candidate.inShell === true ? candidate : undefined;
}

/** True when the page runs inside the desktop shell. */
export function isDesktop(): boolean {
  return bridge() !== undefined;
}

/** True when the desktop program paints its pages on the CPU; false outside it. */
export function paintsOnCpu(): boolean {
  return bridge()?.paintsOnCpu === true;
}

/**
 * Sends one command through the page bridge. Outside the shell it fails at once with an Error; a
 * refusal of the back end arrives as its text, unchanged.
 */
export async function invoke(command: string, args: Record<string, unknown> = {}): Promise<unknown> {
  const shell = bridge();
  if (!shell) throw new Error(OUTSIDE_SHELL_TEXT);
  return shell.invoke(command, args);
}

/** Subscribes to one event; outside the shell it resolves with an unsubscribe that does nothing. */
export async function listen(event: string, handler: (event: BridgeEvent) => void): Promise<Unlisten> {
  const shell = bridge();
  if (!shell) return () => {};
  return shell.listen(event, handler);
}
