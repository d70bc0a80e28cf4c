// What the browser test files share around Chromium and tolv-host --serve: the browser as these
// tests launch it, their contexts (a window context with the host's bridge installed before any page
// script among them), a page opened whole, the host's test controls, a route handler's own request to
// the host, and a way to send a command from a page as the page's own bridge does.
import { chromium } from "playwright-core";
import { assert } from "./harness.mjs";
import { failureReason, hostFetch } from "./host.mjs";
import { patient, WAIT_MS } from "./patience.mjs";
import { crashReportOf, hasCrashed, renewablePages, renewPage } from "./renewable_page.mjs";

/** Debian's Chromium (never a downloaded browser), speaking Chinese as the user's desktop does. */
export function launchChromium(executablePath = process.env.CHROMIUM ?? "/usr/bin/chromium") {
  return chromium.launch({
    executablePath,
    // Chinese time fields rather than AM/PM, as the user's desktop shows them.
    env: { ...process.env, LANG: "zh_CN.UTF-8", LANGUAGE: "zh_CN" },
    args: [
      "--no-sandbox",
      "--lang=zh-CN",
      "--disable-dev-shm-usage",
      "--disable-background-networking",
      "--disable-component-update",
    ],
  });
}

/**
 * A browser context of the tests: every wait of its pages has the tests' limit, and its pages can be
 * opened afresh when their renderer crashes (renewable_page.mjs), which openPage does.
 */
export async function testContext(browser, options) {
  return renewablePages(patient(await browser.newContext(options)));
}

/** A browser context whose pages get the host's bridge before their own scripts, as in the shell. */
export async function shellContext(browser, url, options = { viewport: { width: 1120, height: 820 } }) {
  const bridgeScript = await (await hostFetch(new URL("__tolvane/bridge.js", url))).text();
  const context = await testContext(browser, { locale: "zh-CN", ...options });
  await context.addInitScript({ content: bridgeScript });
  return context;
}

/** `control(path, body)`: one of the host's test controls ("clock", "dialog"). */
export const hostControl = (url) => async (path, body) => {
  const reply = await hostFetch(new URL(`__tolvane/test/${path}`, url), {
    method: "POST",
    headers: { "Content-Type": "application/json" },
    body: JSON.stringify(body),
  });
  assert(reply.ok, `${path}: ${reply.status} ${await reply.text()}`);
};

/**
 * `setClock(iso)`: moves the host's clock and the page's to one instant, so the page judges the
 * day as the back end does. The page's clock starts fixed at `start`.
 */
export async function sharedClock(page, url, start) {
  const control = hostControl(url);
  await page.clock.setFixedTime(new Date(start));
  return async (iso) => {
    await control("clock", { clock: iso });
    await page.clock.setFixedTime(new Date(iso));
  };
}

/**
 * `call(command, args)` from the page: resolves with the reply (an envelope's data) and rejects
 * with the back end's text.
 */
export const commandsFrom =
  (page) =>
  async (command, args = {}) => {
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

/**
 * The host's answer to a request a route handler took over (route.fetch), or null after the route
 * was aborted. Playwright's client keeps connections alive as long as the host does, a second, and
 * on a busy machine it may send a request on a connection the host is just closing: the reset
 * request never reached the host, so it is sent again, twice at most. A request that still fails is
 * aborted, with the reason printed: the page's bridge takes a failed long poll up again after a
 * short pause, as it does for any failure, and a page's own request fails as a lost one would.
 */
export async function fetchForRoute(route) {
  try {
    return await route.fetch({ maxRetries: 2, timeout: WAIT_MS });
  } catch (error) {
    // Requests still open when the test closes its browser end so too; that is no news.
    const reason = failureReason(error).split("\n")[0];
    if (!/disposed|closed/i.test(reason))
      console.log(`       (${new URL(route.request().url()).pathname}: ${reason}; the request is aborted)`);
    await route.abort().catch(() => {});
    return null;
  }
}

// The parts of a page whose loss leaves it broken: a page without its stylesheet still renders, and
// every check of its layout or of what shows would then fail for nothing it tests.
const PAGE_PARTS = new Set(["document", "stylesheet", "script", "font"]);

// How long openPage waits for Chromium's report of a crash, which can follow the page's own notice.
const CRASH_REPORT_MS = 5_000;

/**
 * Opens `href` in `page` and checks that the page came whole: no part of it failed to load and every
 * stylesheet applies. On a busy machine a request the browser gave up on can leave a page half
 * loaded: the reason is printed and the page is loaded once more. A page whose renderer crashed
 * cannot load anything again: what Chromium said of the crash is printed, and a fresh page with the
 * same set-up takes its place in the same context (a page of testContext; see renewable_page.mjs)
 * before the second load. A second failure fails the step with the reasons of both.
 */
export async function openPage(page, href) {
  const lost = [];
  const onFailed = (request) => {
    if (PAGE_PARTS.has(request.resourceType()))
      lost.push(`${new URL(request.url()).pathname}: ${request.failure()?.errorText ?? "failed"}`);
  };
  const onResponse = (response) => {
    if (PAGE_PARTS.has(response.request().resourceType()) && response.status() >= 400)
      lost.push(`${new URL(response.url()).pathname}: HTTP ${response.status()}`);
  };
  page.on("requestfailed", onFailed);
  page.on("response", onResponse);
  const reasons = [];
  try {
    for (let attempt = 1; ; attempt += 1) {
      lost.length = 0;
      try {
        await page.goto(href);
        const unstyled = await page.evaluate(() =>
          [...document.querySelectorAll('link[rel="stylesheet"]')]
            .filter((link) => !link.sheet)
            .map((link) => link.href),
        );
        lost.push(...unstyled.map((link) => `${new URL(link).pathname}: not applied`));
      } catch (error) {
        lost.push(String(error?.message ?? error).split("\n")[0]);
      }
      if (lost.length === 0) return;
      const crashed = hasCrashed(page);
      const reason = crashed
        ? `the page crashed (${await crashReportOf(page, CRASH_REPORT_MS)}): ${lost.join("; ")}`
        : lost.join("; ");
      reasons.push(reason);
      if (attempt === 2) throw new Error(`${href} did not load whole: ${reasons.join("; then ")}`);
      if (crashed) {
        console.log(`       (${href} did not load whole: ${reason}; it is loaded again in a fresh page)`);
        await renewPage(page);
      } else {
        console.log(`       (${href} did not load whole: ${reason}; it is loaded again)`);
      }
    }
  } finally {
    page.off("requestfailed", onFailed);
    page.off("response", onResponse);
  }
}
