// Debian's Chromium on the pages that tolv-host --serve serves, with the host's page bridge added
// before the pages' own scripts as the desktop program adds its own.
import { chromium } from "playwright-core";
import { assert } from "./harness.mjs";

const browserPath = process.env.CHROMIUM ?? "/usr/bin/chromium";

/**
 * Opens one page on the host at `url` with the page clock fixed at `clock`. `initScripts` run in
 * the page after the bridge, before the page's own scripts. Resolves with { browser, page, call,
 * setClock }: `call(command, args)` sends a command through the page's bridge and resolves with the
 * reply (the envelope's data when there is one) or rejects with the back end's text; `setClock(iso)`
 * moves the back end's clock and the page's together.
 */
export async function openPage(url, { clock, viewport = { width: 1120, height: 820 }, initScripts = [] }) {
  const browser = await chromium.launch({
    executablePath: browserPath,
    env: { ...process.env, LANG: "zh_CN.UTF-8", LANGUAGE: "zh_CN" },
    args: [
      "--no-sandbox",
      "--lang=zh-CN",
      "--disable-dev-shm-usage",
      "--disable-background-networking",
      "--disable-component-update",
    ],
  });
  const bridgeScript = await (await fetch(new URL("__tolvane/bridge.js", url))).text();
  const context = await browser.newContext({ viewport, locale: "zh-CN" });
  await context.addInitScript({ content: bridgeScript });
  for (const script of initScripts) await context.addInitScript(script);
  const page = await context.newPage();
  await page.clock.setFixedTime(new Date(clock));

  const control = async (path, body) => {
    const reply = await fetch(new URL(`__tolvane/test/${path}`, url), {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(body),
    });
    assert(reply.ok, `${path}: ${reply.status} ${await reply.text()}`);
  };
  // The back end and the page share one clock, so the page judges times as the back end does.
  const setClock = async (iso) => {
    await control("clock", { clock: iso });
    await page.clock.setFixedTime(new Date(iso));
  };
  const call = async (command, args = {}) => {
    const reply = await page.evaluate(
      ([c, a]) =>
        window.__TOLVANE__.invoke(c, a).then(
          (r) => ({ r }),
          (e) => ({ e: String(e) }),
        ),
      [command, args],
    );
    if ("e" in reply) throw new Error(`${command}: ${reply.e}`);
    return reply.r && typeof reply.r === "object" && "privacy" in reply.r && "data" in reply.r ? reply.r.data : reply.r;
  };
  return { browser, page, call, setClock };
}
