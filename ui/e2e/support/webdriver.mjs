// A small W3C WebDriver client over fetch, for WebKit's own driver (WebKitWebDriver) attached to the
// desktop program: sessions, window handles, elements, input, scripts and page screenshots. Every
// call has a time limit, because a screenshot of a window that was never shown does not return.
//
// A call that changes nothing in the pages (reading handles, the address, a picture; switching
// windows; finding an element) is made once more when it fails for a reason that may pass, with
// the reason printed: WebKit's driver has answered a switch of windows with "unknown error" while
// the program was starting on a busy machine, and a connection to the driver may drop. Input and
// scripts are never repeated: the first attempt may have acted. Nothing is tried again, and no wait
// goes on, once the program or its driver has ended: the session is gone with it, and the error says
// so.
import { connect } from "node:net";
import { WAIT_MS } from "./patience.mjs";

const ELEMENT = "element-6066-11e4-a52e-4f735466cecf";

/** WebDriver's codes of the keys the tests press. */
export const KEY = { tab: "\uE004", shift: "\uE008", left: "\uE012", right: "\uE014" };

export class WebDriverError extends Error {}
/** A failure that may pass: the driver's "unknown error", or the connection to the driver lost. */
class TransientError extends WebDriverError {}

export class Session {
  /** `gone()` tells why the session cannot answer any more (the program ended, say), else null. */
  constructor(base, id, gone = () => null) {
    this.base = base;
    this.id = id;
    this.gone = gone;
  }

  /** One command; `again` makes it once more after a failure that may pass (see above). */
  async send(method, path, body, timeoutMs = WAIT_MS, again = false) {
    try {
      return await this.sendOnce(method, path, body, timeoutMs);
    } catch (error) {
      const gone = this.gone();
      if (gone) throw new WebDriverError(`${error.message} (${gone})`, { cause: error });
      if (!again || !(error instanceof TransientError)) throw error;
      console.log(`       (WebDriver: ${error.message}; trying once more)`);
      await new Promise((done) => setTimeout(done, 500));
      return this.sendOnce(method, path, body, timeoutMs);
    }
  }

  async sendOnce(method, path, body, timeoutMs) {
    const reply = await fetch(`${this.base}/session/${this.id}${path}`, {
      method,
      headers: body === undefined ? {} : { "Content-Type": "application/json; charset=utf-8" },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(timeoutMs),
    }).catch((error) => {
      if (error?.name === "TimeoutError")
        throw new WebDriverError(`${method} ${path}: no answer from the driver within ${timeoutMs} ms`);
      const cause = error?.cause?.code ?? error?.cause?.message ?? "";
      throw new TransientError(`${method} ${path}: ${error?.message ?? error}${cause ? ` (${cause})` : ""}`);
    });
    const json = await reply.json().catch(() => ({}));
    if (!reply.ok) {
      const { error, message } = json.value ?? {};
      const text = `${method} ${path}: ${error ?? reply.status} ${message ?? ""}`.trim();
      throw error === "unknown error" ? new TransientError(text) : new WebDriverError(text);
    }
    return json.value;
  }

  handles() {
    return this.send("GET", "/window/handles", undefined, WAIT_MS, true);
  }
  switchTo(handle) {
    return this.send("POST", "/window", { handle }, WAIT_MS, true);
  }
  url() {
    return this.send("GET", "/url", undefined, WAIT_MS, true);
  }

  /** Runs `fn` (a function or its source) in the current page with `args`; resolves with its value. */
  run(fn, ...args) {
    return this.send("POST", "/execute/sync", { script: `return (${fn}).apply(null, arguments);`, args });
  }

  /** Like run, for a function returning a promise. */
  runAsync(fn, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      Promise.resolve((${fn}).apply(null, Array.prototype.slice.call(arguments, 0, -1)))
        .then((value) => done({ value }), (error) => done({ error: String(error && error.message ? error.message : error) }));`;
    return this.send("POST", "/execute/async", { script, args }).then((reply) => {
      if (reply && "error" in reply) throw new WebDriverError(reply.error);
      return reply?.value;
    });
  }

  /** Waits until `fn` returns a truthy value in the page (polled); resolves with that value. */
  async waitFor(what, fn, args = [], timeoutMs = WAIT_MS) {
    const deadline = Date.now() + timeoutMs;
    let last;
    for (;;) {
      try {
        last = await this.run(fn, ...args);
        if (last) return last;
      } catch (error) {
        last = error;
        if (this.gone()) throw new WebDriverError(`gave up waiting for ${what}: ${error.message}`, { cause: error });
      }
      if (Date.now() > deadline)
        throw new WebDriverError(
          `timed out after ${timeoutMs} ms waiting for ${what} (last: ${String(last?.message ?? last)})`,
        );
      await new Promise((done) => setTimeout(done, 100));
    }
  }

  async find(css) {
    const found = await this.send("POST", "/element", { using: "css selector", value: css }, WAIT_MS, true);
    return found[ELEMENT];
  }
  /** The element a page function returns (a function returning a DOM element or null). */
  async pick(what, fn, args = [], timeoutMs = WAIT_MS) {
    const found = await this.waitFor(what, fn, args, timeoutMs);
    return found[ELEMENT];
  }
  click(element) {
    return this.send("POST", `/element/${element}/click`, {});
  }
  type(element, text) {
    return this.send("POST", `/element/${element}/value`, { text });
  }
  /** Presses `keys` one after another on the page's keyboard, as the driver's real key events. */
  press(...keys) {
    const actions = keys.flatMap((value) => [
      { type: "keyDown", value },
      { type: "keyUp", value },
    ]);
    return this.send("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
  }
  /** Presses `key` while Shift is held. */
  pressShifted(key) {
    const actions = [
      { type: "keyDown", value: KEY.shift },
      { type: "keyDown", value: key },
      { type: "keyUp", value: key },
      { type: "keyUp", value: KEY.shift },
    ];
    return this.send("POST", "/actions", { actions: [{ type: "key", id: "keyboard", actions }] });
  }
  /**
   * Replaces the field's text with `text` as a user does: its text selected, then typed over. The
   * driver's clear sets the value from script, which a React field does not hear: the next render
   * of its page (the pages render every second) put the old text back, and the typing went after it.
   * Fails when the field then holds anything but `text`.
   */
  async fill(element, text) {
    await this.run(
      (field) => {
        field.focus();
        field.select();
      },
      { [ELEMENT]: element },
    );
    await this.type(element, text);
    const value = await this.run((field) => field.value, { [ELEMENT]: element });
    if (value !== text)
      throw new WebDriverError(`the field holds ${JSON.stringify(value)} after typing ${JSON.stringify(text)}`);
  }
  /** A picture of the current page (the web view only), as PNG bytes. */
  async screenshot() {
    return Buffer.from(await this.send("GET", "/screenshot", undefined, WAIT_MS, true), "base64");
  }
  end() {
    return fetch(`${this.base}/session/${this.id}`, { method: "DELETE", signal: AbortSignal.timeout(10_000) }).catch(
      () => null,
    );
  }
}

/** Resolves once something accepts connections on the loopback port (the program's inspector server). */
export async function waitForPort(port, timeoutMs = WAIT_MS) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const open = await new Promise((done) => {
      const socket = connect(port, "127.0.0.1");
      socket.once("connect", () => {
        socket.destroy();
        done(true);
      });
      socket.once("error", () => done(false));
    });
    if (open) return;
    if (Date.now() > deadline) throw new WebDriverError(`nothing listens on port ${port} after ${timeoutMs} ms`);
    await new Promise((done) => setTimeout(done, 100));
  }
}

/**
 * Opens a session on the driver at `base` (http://127.0.0.1:PORT), retrying while the driver starts
 * and `gone()` (the session's, see Session) finds nothing ended.
 */
export async function newSession(base, capabilities = {}, timeoutMs = WAIT_MS, gone = () => null) {
  const deadline = Date.now() + timeoutMs;
  let last;
  while (Date.now() < deadline) {
    const reason = gone();
    if (reason) throw new WebDriverError(`no WebDriver session: ${reason}${last ? ` (last: ${last})` : ""}`);
    try {
      const reply = await fetch(`${base}/session`, {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ capabilities: { alwaysMatch: capabilities } }),
        signal: AbortSignal.timeout(WAIT_MS),
      });
      const json = await reply.json();
      if (reply.ok) return new Session(base, json.value.sessionId, gone);
      last = `${json.value?.error}: ${json.value?.message}`;
    } catch (error) {
      last = String(error?.message ?? error);
    }
    await new Promise((done) => setTimeout(done, 250));
  }
  throw new WebDriverError(`no WebDriver session within ${timeoutMs} ms: ${last}`);
}
