// Whether a focus ring is drawn where the style sheet puts it, read from the pixels of a picture of
// the page (WebDriver's screenshot of the real program's web view, at one pixel per CSS pixel).
import { execFileSync } from "node:child_process";
import { WAIT_MS } from "./patience.mjs";

/** RGBA bytes and size of a PNG picture. */
export function decodePng(png) {
  const [width, height] = execFileSync("identify", ["-format", "%w %h", "png:-"], { input: png, encoding: "utf8" })
    .trim()
    .split(" ")
    .map(Number);
  const rgba = execFileSync("convert", ["png:-", "-depth", "8", "rgba:-"], { input: png, maxBuffer: 64 << 20 });
  return { width, height, rgba };
}

/**
 * The share of the band around `rect` (a page rectangle) from `offset` to `offset + width` pixels
 * outside it that shows `colour` ([r, g, b], each channel within `tolerance`). A ring drawn there
 * covers most of the band (its rounded corners and smoothed edges a little less); none covers
 * almost nothing of it.
 */
export function ringCoverage({ width: pictureWidth, height: pictureHeight, rgba }, rect, options) {
  const { offset, width = 2, colour, tolerance = 24 } = options;
  const inner = {
    left: Math.round(rect.left - offset),
    top: Math.round(rect.top - offset),
    right: Math.round(rect.right + offset),
    bottom: Math.round(rect.bottom + offset),
  };
  let band = 0;
  let matched = 0;
  for (let y = inner.top - width; y < inner.bottom + width; y += 1) {
    for (let x = inner.left - width; x < inner.right + width; x += 1) {
      const inside = x >= inner.left && x < inner.right && y >= inner.top && y < inner.bottom;
      if (inside || x < 0 || y < 0 || x >= pictureWidth || y >= pictureHeight) continue;
      band += 1;
      const i = (y * pictureWidth + x) * 4;
      if (colour.every((channel, c) => Math.abs(rgba[i + c] - channel) <= tolerance)) matched += 1;
    }
  }
  return band === 0 ? 0 : matched / band;
}

/**
 * Waits until the page, pictured through `session` (a WebDriver session), shows a ring that covers
 * more than `share` of its band (see ringCoverage) around the rectangle the page function `locate`
 * returns (called with `args`; null while it is not there yet). Each try measures again, as the
 * page may still be moving the element into place or not have painted the focus yet. Fails with
 * `what` and the last coverage seen.
 */
export async function waitForRing(session, what, locate, args, options, share = 0.6, timeoutMs = WAIT_MS) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const rect = await session.run(locate, ...args);
    const coverage = rect ? ringCoverage(decodePng(await session.screenshot()), rect, options) : 0;
    if (coverage > share) return;
    if (Date.now() > deadline)
      throw new Error(
        `${what}: ${rect ? `the ring covers ${(coverage * 100).toFixed(0)} % of its path` : "not found"} after ${timeoutMs} ms`,
      );
    await new Promise((done) => setTimeout(done, 100));
  }
}
