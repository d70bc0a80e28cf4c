// Drives Debian's Chromium (through playwright-core) to render the moonbud posters, the contact
// sheets and the application icon sizes. A tiny local server hands the page three.js from
// node_modules, the stage script and the files being rendered.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { WAIT_MS } from "../../e2e/support/patience.mjs";

const HERE = fileURLToPath(new URL(".", import.meta.url));
const UI = resolve(HERE, "../..");
const THREE_DIR = join(UI, "node_modules/three");

export const CHROMIUM = process.env.CHROMIUM_PATH || "/usr/bin/chromium";

export const SKINS = {
  "skin.lilac": { file: "poster.png", color: "#eddfc8" },
  "skin.peach": { file: "poster-peach.png", color: "#eebfa3" },
  "skin.mint": { file: "poster-mint.png", color: "#bedaca" },
  "skin.night": { file: "poster-night.png", color: "#9caecd" },
};
export const VIEW_FILES = { front: "front.png", back: "back.png", side: "side.png" };

const TYPES = {
  ".js": "text/javascript",
  ".mjs": "text/javascript",
  ".html": "text/html",
  ".png": "image/png",
  ".glb": "model/gltf-binary",
  ".svg": "image/svg+xml",
};

const PAGE = `<!doctype html><html><head><meta charset="utf-8">
<style>html,body{margin:0;padding:0;background:transparent}canvas{display:block}</style>
<script type="importmap">{"imports":{"three":"/three/build/three.module.js","three/addons/":"/three/examples/jsm/"}}</script>
</head><body></body></html>`;

// Serves only files below the given roots; anything else is 404.
function serve(roots) {
  const server = createServer(async (req, res) => {
    const path = decodeURIComponent(new URL(req.url, "http://x").pathname);
    if (path === "/favicon.ico") {
      res.writeHead(204).end();
      return;
    }
    if (path === "/" || path === "/index.html") {
      res.writeHead(200, { "content-type": "text/html" }).end(PAGE);
      return;
    }
    for (const [prefix, dir] of Object.entries(roots)) {
      if (!path.startsWith(prefix)) continue;
      const file = normalize(join(dir, path.slice(prefix.length)));
      if (!file.startsWith(dir + sep) && file !== dir) break;
      try {
        const body = await readFile(file);
        res.writeHead(200, { "content-type": TYPES[extname(file)] || "application/octet-stream" }).end(body);
      } catch {
        res.writeHead(404).end();
      }
      return;
    }
    res.writeHead(404).end();
  });
  return new Promise((ok) => server.listen(0, "127.0.0.1", () => ok(server)));
}

/**
 * Opens a page with the stage loaded; `work` receives the playwright page and runs its renders.
 * `modelDir` is served at /model/ and `extra` at /extra/.
 */
export async function withStage({ modelDir, extraDir }, work) {
  const roots = { "/three/": THREE_DIR, "/stage/": resolve(HERE) };
  if (modelDir) roots["/model/"] = resolve(modelDir);
  if (extraDir) roots["/extra/"] = resolve(extraDir);
  const server = await serve(roots);
  const base = `http://127.0.0.1:${server.address().port}`;
  const browser = await chromium.launch({
    executablePath: CHROMIUM,
    args: [
      "--use-angle=swiftshader",
      "--enable-unsafe-swiftshader",
      "--no-sandbox",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--no-first-run",
      "--force-color-profile=srgb",
      "--font-render-hinting=none",
    ],
  });
  try {
    const page = await browser.newPage({ viewport: { width: 600, height: 600 }, deviceScaleFactor: 1 });
    // SwiftShader renders on the processor: on a small busy machine a screenshot can take longer
    // than Playwright's own 30 s.
    page.setDefaultTimeout(WAIT_MS);
    const errors = [];
    page.on("pageerror", (e) => errors.push(e.message));
    page.on("console", (m) => m.type() === "error" && errors.push(m.text()));
    await page.goto(`${base}/`);
    await page.evaluate(async () => {
      window.stage = await import("/stage/stage.js");
    });
    const result = await work(page, base);
    if (errors.length) throw new Error(`page errors: ${errors.join("; ")}`);
    return result;
  } finally {
    await browser.close();
    server.close();
  }
}

async function shot(page, selector) {
  return page.locator(selector).screenshot({ omitBackground: true, animations: "disabled" });
}

/** Renders the four skin posters and the three plain views of the model in `dir`. */
export async function renderPosters(dir) {
  const out = {};
  await withStage({ modelDir: dir }, async (page) => {
    await page.evaluate(() => window.stage.setup("/model/moonbud.glb"));
    for (const skin of Object.values(SKINS)) {
      await page.evaluate((color) => window.stage.draw({ color }), skin.color);
      out[skin.file] = await shot(page, "#stage");
    }
    for (const [view, file] of Object.entries(VIEW_FILES)) {
      await page.evaluate((v) => window.stage.draw({ color: "#eddfc8", view: v }), view);
      out[file] = await shot(page, "#stage");
    }
  });
  return out;
}

/**
 * Renders contact sheets for people to look at: the seven still images with the idle, walk, sleep
 * and play clips at a few frames, and a second sheet with every clip.
 */
export async function renderContactSheets(dir, durations) {
  // n evenly spaced times from the first to the last frame of a clip.
  const clipTimes = (clip, n) => Array.from({ length: n }, (_, i) => (durations[clip] * i) / (n - 1));
  const sheets = {};
  await withStage({ modelDir: dir }, async (page) => {
    await page.evaluate(() => window.stage.setup("/model/moonbud.glb"));
    const stills = [...Object.values(SKINS).map((s) => s.file), ...Object.values(VIEW_FILES)].map((f) => `/model/${f}`);
    const sheet = async (name, args) => {
      const [w, h] = await page.evaluate((a) => window.stage.contactSheet(a), args);
      await page.setViewportSize({ width: w, height: h });
      sheets[name] = await shot(page, "#sheet");
      await page.evaluate(() => window.stage.dropSheet());
    };
    const main = ["idle", "walk", "sleep", "play"];
    await sheet("contact-sheet.png", {
      stills,
      color: "#eddfc8",
      title: "moonbud: posters and views; idle, walk, sleep, play",
      rows: main.map((clip) => ({ clip, times: clipTimes(clip, 7) })),
    });
    await sheet("clips-sheet.png", {
      stills: [],
      color: "#eddfc8",
      tile: 150,
      title: "moonbud: every clip, first to last frame",
      rows: Object.keys(durations).map((clip) => ({ clip, times: clipTimes(clip, 8) })),
    });
  });
  return sheets;
}

/** Rasterises the icon's SVG at each size; returns a map from size to PNG bytes. */
export async function renderIconSizes(svgText, sizes) {
  const out = {};
  await withStage({}, async (page) => {
    for (const size of sizes) {
      const b64 = await page.evaluate(([svg, s]) => window.stage.rasterSvg(svg, s), [svgText, size]);
      out[size] = Buffer.from(b64, "base64");
    }
  });
  return out;
}
