// @vitest-environment node
// openPage against a renderer that crashes while the page loads, in Debian's Chromium: the crash is
// made on purpose through the DevTools protocol (Page.crash ends the renderer with a trap, as
// Chromium's chrome://crash does) when the page asks for its stylesheet.
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { launchChromium, openPage, testContext } from "./browser.mjs";

const SITE = "http://tolvane.test/";
const PAGE = `${SITE}index.html`;

let browser;
beforeAll(async () => {
  browser = await launchChromium();
});
afterAll(async () => {
  await browser?.close();
});

/**
 * A page of a test context, set up as the test files set theirs up: an init script, a console
 * listener, its size and clock, and its own route, which serves the stylesheet but crashes the
 * page asking for it `crashes` times first. The context serves the document.
 */
async function pageThatCrashes(crashes) {
  const context = await testContext(browser, { locale: "zh-CN" });
  await context.route(`${SITE}index.html`, (route) =>
    route.fulfill({
      contentType: "text/html; charset=utf-8",
      body: `<link rel="stylesheet" href="style.css"><p>页面</p><script>console.log("loaded", window.marker);</script>`,
    }),
  );
  const page = await context.newPage();
  const heard = [];
  page.on("console", (message) => heard.push(message.text()));
  await page.addInitScript(() => {
    window.marker = "set up";
  });
  await page.setViewportSize({ width: 360, height: 290 });
  await page.clock.setFixedTime(new Date("2026-03-02T01:00:00Z"));
  let left = crashes;
  await page.route(`${SITE}style.css`, async (route) => {
    if (left === 0) return route.fulfill({ contentType: "text/css", body: "p { color: rgb(1, 2, 3); }" });
    left -= 1;
    const session = await context.newCDPSession(route.request().frame().page());
    // Answered only when the page is gone: not waited for.
    session.send("Page.crash").catch(() => {});
  });
  return { page, heard };
}

const CRASH = String.raw`the page crashed \(Chromium: the renderer crashed, exit code \d+\): [^;]*Page crashed`;

describe("openPage when the renderer crashes", () => {
  it("opens the page afresh once, with the file's set-up, and the page loads whole", async () => {
    const { page, heard } = await pageThatCrashes(1);
    // Made before the crash, as the test files make theirs.
    const paragraph = page.getByText("页面");
    const log = vi.spyOn(console, "log").mockImplementation(() => {});

    await openPage(page, PAGE);

    expect(log.mock.calls.map((call) => call.join(" "))).toEqual([
      expect.stringMatching(
        new RegExp(`^ +\\(${PAGE} did not load whole: ${CRASH}; it is loaded again in a fresh page\\)$`),
      ),
    ]);
    expect(await paragraph.evaluate((p) => getComputedStyle(p).color)).toBe("rgb(1, 2, 3)");
    expect(heard).toContain("loaded set up");
    expect(page.viewportSize()).toEqual({ width: 360, height: 290 });
    expect(await page.evaluate(() => new Date().toISOString())).toBe("2026-03-02T01:00:00.000Z");
    expect(page.context().pages()).toHaveLength(1);
  });

  it("fails with the reasons of both crashes when the fresh page crashes too", async () => {
    const { page } = await pageThatCrashes(2);
    vi.spyOn(console, "log").mockImplementation(() => {});
    await expect(openPage(page, PAGE)).rejects.toThrow(
      new RegExp(`^${PAGE} did not load whole: ${CRASH}; then ${CRASH}$`),
    );
  });
});
