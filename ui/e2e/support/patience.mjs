// How long the browser tests wait for what they expect: a page, a window on the screen, a reply.
// They run on shared and small machines (two cores in CI, eight shared by several builds here),
// where a page that shows in half a second alone can take many seconds. Every wait polls its
// condition and returns as soon as it holds, so the limit costs nothing while a test passes; it only
// bounds how long a broken one hangs before it says what it was waiting for.
export const WAIT_MS = 60_000;

/** A whole run under its own display: several starts of the program, each with its waits. */
export const RUN_MS = 900_000;

/** Gives every wait and action of a Playwright context the limit above instead of 30 s. */
export function patient(context) {
  context.setDefaultTimeout(WAIT_MS);
  return context;
}

/**
 * Polls `check` (which may be async) until it returns a truthy value and resolves with it; fails
 * with `what` after `timeoutMs`. For conditions outside a page: a command a page sent, a window.
 */
export async function until(what, check, timeoutMs = WAIT_MS) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > deadline) throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}`);
    await new Promise((done) => setTimeout(done, 50));
  }
}
