// The desktop program's windows as the X server sees them: one of a given size, its state and
// place, and the pixels the screen shows for it (the list of windows is the desktop module's).
import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { programWindows } from "./desktop.mjs";
import { WAIT_MS } from "./patience.mjs";

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

/** The window of a given size (each of the program's windows has its own); throws when there is none. */
export function windowOfSize(width, height) {
  const found = programWindows().find((w) => w.width === width && w.height === height);
  if (!found) throw new Error(`no program window of ${width}x${height}: ${JSON.stringify(programWindows())}`);
  return found;
}

/** Map state and absolute place of a window, as the X server reports them. */
export function windowState(id) {
  // A window gone meanwhile fails the call; the server's words go into the error, not the log.
  const info = execFileSync("xwininfo", ["-id", id], { encoding: "utf8", stdio: ["ignore", "pipe", "pipe"] });
  const number = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)?.[1]);
  return {
    viewable: /Map State: IsViewable/.test(info),
    x: number("Absolute upper-left X"),
    y: number("Absolute upper-left Y"),
    width: number("Width"),
    height: number("Height"),
  };
}

export async function waitForWindow(id, viewable, what, timeoutMs = WAIT_MS) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const state = windowState(id);
    if (state.viewable === viewable) return state;
    if (Date.now() > deadline)
      throw new Error(`${what}: still ${state.viewable ? "mapped" : "unmapped"} after ${timeoutMs} ms`);
    await sleep(50);
  }
}

/**
 * The tooltips the window system shows for the program (GTK's own, for an element's title): windows
 * of the tooltip type that are mapped. A window gone while it is looked at is none of them.
 */
export function systemTooltips() {
  return programWindows().filter((w) => {
    try {
      const type = execFileSync("xprop", ["-id", w.id, "_NET_WM_WINDOW_TYPE"], {
        encoding: "utf8",
        stdio: ["ignore", "pipe", "pipe"],
      });
      return type.includes("_NET_WM_WINDOW_TYPE_TOOLTIP") && windowState(w.id).viewable;
    } catch {
      return false;
    }
  });
}

/** How much of a picture is drawn: the share of pixels that are not black, and the number of colours. */
export function drawn(rgba) {
  let lit = 0;
  const colours = new Set();
  for (let i = 0; i + 3 < rgba.length; i += 4) {
    const [r, g, b] = [rgba[i], rgba[i + 1], rgba[i + 2]];
    if (r + g + b > 24) lit += 1;
    colours.add((r << 16) | (g << 8) | b);
  }
  return { litShare: lit / (rgba.length / 4), colours: colours.size };
}

/** Numbered pictures of the screen in the folder `shots`. */
export function screenCamera(shots) {
  let shotNumber = 0;

  /** Saves what the screen shows in a rectangle (the window as the user sees it) and returns its RGBA bytes. */
  function screenRegion(name, { x, y, width, height }) {
    const file = join(shots, `${String(++shotNumber).padStart(2, "0")}-${name}.png`);
    execFileSync("import", ["-silent", "-window", "root", "-crop", `${width}x${height}+${x}+${y}`, "+repage", file]);
    return { file, rgba: execFileSync("convert", [file, "-depth", "8", "rgba:-"], { maxBuffer: 64 << 20 }) };
  }

  /** Waits until the screen shows at least `colours` colours in a rectangle (the page has painted). */
  async function painted(name, rect, colours, timeoutMs = WAIT_MS) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const region = screenRegion(name, rect);
      const seen = drawn(region.rgba);
      if (seen.colours >= colours) return { ...region, ...seen };
      if (Date.now() > deadline)
        throw new Error(`${name}: ${seen.colours} colours on the screen after ${timeoutMs} ms`);
      shotNumber -= 1; // The next try overwrites this picture.
      await sleep(250);
    }
  }

  /**
   * Waits until the window on the screen shows what the page currently renders (the driver's
   * picture of the page): the real window is painted, and painted up to date. A few pixels may
   * differ, since clocks and the pet move between the two pictures.
   */
  async function showsPage(session, name, rect, timeoutMs = WAIT_MS) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const page = execFileSync("convert", ["png:-", "-depth", "8", "rgba:-"], {
        input: await session.screenshot(),
        maxBuffer: 64 << 20,
      });
      const screen = screenRegion(name, rect).rgba;
      let differing = 0;
      const count = Math.min(page.length, screen.length) / 4;
      for (let i = 0; i < count * 4; i += 4) {
        const delta =
          Math.abs(page[i] - screen[i]) + Math.abs(page[i + 1] - screen[i + 1]) + Math.abs(page[i + 2] - screen[i + 2]);
        if (delta > 48) differing += 1;
      }
      const share = page.length === screen.length ? differing / count : 1;
      if (share < 0.03) return;
      if (Date.now() > deadline)
        throw new Error(
          `${name}: the window on the screen differs from the page in ${(share * 100).toFixed(1)} % of its pixels`,
        );
      shotNumber -= 1;
      await sleep(250);
    }
  }

  return { screenRegion, painted, showsPage };
}
