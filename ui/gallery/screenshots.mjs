// Serves the test gallery, takes its screenshots in Debian's Chromium and
// checks the style sheet's computed styles. Exits non-zero on a failed check.
//   node gallery/screenshots.mjs [output folder]   (default test-results/gallery)
import { mkdirSync } from "node:fs";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";
import { createServer } from "vite";
import { WAIT_MS } from "../e2e/support/patience.mjs";

const uiRoot = fileURLToPath(new URL("..", import.meta.url));
const outDir = process.argv[2] ?? `${uiRoot}test-results/gallery`;
mkdirSync(outDir, { recursive: true });

const failures = [];
function check(name, ok, detail = "") {
  console.log(`${ok ? "ok  " : "FAIL"} ${name}${detail ? ` (${detail})` : ""}`);
  if (!ok) failures.push(name);
}

const server = await createServer({
  configFile: fileURLToPath(new URL("vite.config.ts", import.meta.url)),
  server: { port: 0 },
});
await server.listen();
const base = server.resolvedUrls.local[0];

const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: [
    "--no-sandbox",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-first-run",
  ],
});

async function open(query, { width = 1180, height = 820, reducedMotion = "no-preference" } = {}) {
  const page = await browser.newPage({ viewport: { width, height }, deviceScaleFactor: 1, reducedMotion });
  // The dev server compiles modules on the first request, which a loaded machine makes slow.
  page.setDefaultTimeout(WAIT_MS);
  page.on("pageerror", (error) => check(`no page error on ?${query}`, false, error.message));
  await page.goto(`${base}?${query}`);
  await page.waitForSelector("#root > *");
  await page.evaluate(() => document.fonts.ready);
  return page;
}

// Every element (and the page itself) must draw no scrollbar: the space a
// scrollbar would take is the difference between outer and inner width.
async function scrollbarOffenders(page) {
  return page.evaluate(() => {
    const offenders = [];
    const root = document.documentElement;
    if (window.innerWidth - root.clientWidth > 0 || window.innerHeight - root.clientHeight > 0)
      offenders.push("viewport");
    for (const el of document.querySelectorAll("*")) {
      if (el === root || el instanceof SVGElement) continue;
      const style = getComputedStyle(el);
      const borders = parseFloat(style.borderLeftWidth) + parseFloat(style.borderRightWidth);
      const scrollable = el.scrollHeight > el.clientHeight || el.scrollWidth > el.clientWidth;
      if (scrollable && el.clientWidth > 0 && el.offsetWidth - el.clientWidth - borders > 0.5) {
        offenders.push(`${el.tagName.toLowerCase()}.${el.className}`);
      }
    }
    return offenders;
  });
}

const style = (page, selector, property) =>
  page.$eval(selector, (el, prop) => getComputedStyle(el).getPropertyValue(prop), property);
// The distinct values a style takes over `ms`, read at every animation frame.
const stylesOver = (page, selector, property, ms) =>
  page.$eval(
    selector,
    (el, [prop, span]) =>
      new Promise((done) => {
        const seen = new Set();
        const end = performance.now() + span;
        const read = () => {
          seen.add(getComputedStyle(el).getPropertyValue(prop));
          if (performance.now() < end) requestAnimationFrame(read);
          else done([...seen]);
        };
        read();
      }),
    [property, ms],
  );

// The share of an element's height that its drawing covers: the rows of its screenshot, less a
// border of 3 px, holding a pixel that differs from the background just inside that border.
async function figureHeight(page, locator) {
  const png = (await locator.screenshot()).toString("base64");
  return page.evaluate(async (data) => {
    const image = new Image();
    image.src = `data:image/png;base64,${data}`;
    await image.decode();
    const canvas = document.createElement("canvas");
    canvas.width = image.width;
    canvas.height = image.height;
    const context = canvas.getContext("2d");
    context.drawImage(image, 0, 0);
    const inset = 3;
    const width = image.width - 2 * inset;
    const height = image.height - 2 * inset;
    const { data: pixels } = context.getImageData(inset, inset, width, height);
    const far = (i) =>
      Math.abs(pixels[i] - pixels[0]) + Math.abs(pixels[i + 1] - pixels[1]) + Math.abs(pixels[i + 2] - pixels[2]) > 24;
    let rows = 0;
    for (let y = 0; y < height; y += 1) {
      for (let x = 0; x < width; x += 1) {
        if (far((y * width + x) * 4)) {
          rows += 1;
          break;
        }
      }
    }
    return Math.round((rows / height) * 100) / 100;
  }, png);
}

try {
  // Screenshots of the gallery.
  const shots = [
    ["controls", "view=controls&toast=1", {}],
    ["drawer", "view=controls&drawer=1&toast=1", {}],
    ["confirm", "view=controls&confirm=1", {}],
    ["pets", "view=pets", { width: 1240, height: 1000 }],
    ["items", "view=items", { width: 1600, height: 1000 }],
    ["big", "view=big", { width: 980, height: 700 }],
    ["big-outfit", "view=big&outfit=head.dragon,face.round,neck.weekly,clothes.wing", { width: 980, height: 700 }],
    ["window-pet", "view=window&kind=pet&activity=rest", { width: 180, height: 210 }],
    ["reminders", "view=reminders&open=menu", { width: 1000, height: 760 }],
    ["reminders-narrow", "view=reminders&filter=ended", { width: 900, height: 600 }],
    ["reminders-add", "view=reminders&open=add&zone=America/New_York", { width: 1000, height: 760 }],
    ["reminders-detail", "view=reminders&open=detail", { width: 1000, height: 760 }],
  ];
  for (const [name, query, size] of shots) {
    const page = await open(query, size);
    await page.waitForTimeout(400); // lets entry transitions finish
    await page.screenshot({
      path: `${outDir}/${name}.png`,
      fullPage: !["window-pet", "drawer", "confirm", "reminders-add", "reminders-detail"].includes(name),
      omitBackground: name === "window-pet",
    });
    const offenders = await scrollbarOffenders(page);
    check(`no scrollbars on ${name}`, offenders.length === 0, offenders.join(", "));
    await page.close();
  }

  // Every character stands about as tall in its cell: moonbud's poster, framed for its 3-D view, is
  // drawn larger where it stands in for the others (cards, the closet's stage, the sidebar).
  {
    const page = await open("view=pets", { width: 1240, height: 1000 });
    await page.waitForFunction(() => [...document.images].every((image) => image.complete && image.naturalWidth > 0));
    const heights = {};
    for (const id of ["tolv", "cat", "dog", "moonbud"]) {
      heights[id] = await figureHeight(page, page.locator(`[data-character-cell="${id}-skin.lilac-awake"]`));
    }
    const others = Math.min(heights.tolv, heights.cat, heights.dog);
    check(
      "moonbud stands about as tall as the other characters in its cell",
      heights.moonbud >= 0.85 * others && heights.moonbud <= 1.15 * Math.max(heights.tolv, heights.cat, heights.dog),
      JSON.stringify(heights),
    );
    await page.close();
  }

  // The drawer hosts the toast above its backdrop.
  {
    const page = await open("view=controls&drawer=1&toast=1");
    await page.waitForSelector('.app-drawer[data-phase="open"]');
    // The entry transition takes 260 ms, or longer between the frames of a loaded machine.
    await page
      .waitForFunction(() => getComputedStyle(document.querySelector(".app-drawer")).transform === "none")
      .catch(() => {});
    const inside = await page.$eval(
      ".action-toast",
      (el) => el.parentElement?.classList.contains("app-drawer") ?? false,
    );
    check("a toast shown while a drawer is open sits inside the drawer", inside);
    check("an open drawer is at rest in its open place", (await style(page, ".app-drawer", "transform")) === "none");
    await page.close();
  }

  // The error colour wins over its container; buttons show a ring only for
  // keyboard focus; text inputs show focus by their border alone.
  {
    const page = await open("view=controls");
    check(
      "error-text keeps the error colour inside a notice",
      (await style(page, ".notice.error .error-text", "color")) === "rgb(178, 117, 126)",
    );
    await page.click("text=显示提示");
    check("a clicked button shows no focus ring", (await style(page, ":focus", "outline-style")) === "none");
    await page.keyboard.press("Shift+Tab");
    await page.keyboard.press("Tab");
    const ring = await page.evaluate(() => {
      const s = getComputedStyle(document.activeElement);
      return `${s.outlineStyle} ${s.outlineWidth} ${s.outlineColor}`;
    });
    check("a button focused by keyboard shows the 2 px ring", ring === "solid 2px rgb(136, 100, 158)", ring);
    await page.close();
  }
  {
    const page = await open("view=controls&drawer=1");
    await page.focus(".app-drawer input");
    // The border colour eases over 150 ms, or longer between the frames of a loaded machine.
    await page
      .waitForFunction(() => getComputedStyle(document.activeElement).borderTopColor === "rgb(136, 100, 158)")
      .catch(() => {});
    const field = await page.evaluate(() => {
      const s = getComputedStyle(document.activeElement);
      return `${s.outlineStyle} ${s.borderTopColor}`;
    });
    check("a focused text input shows focus by its border", field === "none rgb(136, 100, 158)", field);
    await page.evaluate(() => document.documentElement.setAttribute("data-window", "main"));
    check(
      "error-text takes the main window's error colour",
      (await page.evaluate(() => {
        const el = document.createElement("span");
        el.className = "error-text";
        document.querySelector(".app-drawer-content").append(el);
        return getComputedStyle(el).color;
      })) === "rgb(149, 73, 80)",
    );
    await page.close();
  }

  // The pet's motion in both modes (the root's data-pet-motion, forced by ?motion=): eased keyframes
  // where the pages are composited on a GPU, held poses where they are painted on the CPU. Reduced
  // motion, by the user's setting (the root's class) and by the system, stops either.
  // What the style sheet animates, per element: keyframes, duration in ms and easing.
  const EASED = {
    walk: { ".pet-motion-body": ["companion-step", 650] },
    run: { ".pet-motion-body": ["companion-run", 280], ".pet-motion-trails": ["companion-trail", 550] },
    play: { ".pet-motion-body": ["companion-play", 1600], ".pet-play-ball": ["companion-ball", 1600] },
    rest: { ".pet-float": ["pet-float", 5000] },
  };
  const POSES = {
    ".pet-motion-body": "data-motion-pose",
    ".pet-motion-trails": "data-trail-pose",
    ".pet-play-ball": "data-ball-pose",
    ".pet-float": "data-float-pose",
  };
  // The CSS animations running on an element: name, duration, easing of its keyframes, iterations.
  const animationsOf = (page, selector) =>
    page.$eval(selector, (el) =>
      el.getAnimations().map((animation) => {
        const timing = animation.effect.getTiming();
        return [
          animation.animationName,
          timing.duration,
          getComputedStyle(el).animationTimingFunction,
          timing.iterations,
          animation.playState,
        ];
      }),
    );
  const DOING = { walk: "walking", run: "running", play: "playing", rest: "at rest" };
  for (const motion of ["eased", "held"]) {
    for (const activity of ["walk", "run", "play", "rest"]) {
      const doing = DOING[activity];
      const page = await open(`view=window&kind=pet&activity=${activity}&motion=${motion}`, {
        width: 180,
        height: 210,
      });
      for (const [selector, [name, duration]] of Object.entries(EASED[activity])) {
        const running = await animationsOf(page, selector);
        const pose = await page.$eval(selector, (el, attribute) => el.getAttribute(attribute), POSES[selector]);
        if (motion === "eased") {
          check(
            `eased: ${selector} runs ${name} while the pet is ${doing}`,
            JSON.stringify(running) === JSON.stringify([[name, duration, "ease-in-out", Infinity, "running"]]) &&
              pose === null,
            `${JSON.stringify(running)} pose ${pose}`,
          );
        } else {
          check(
            `held: ${selector} holds poses while the pet is ${doing}`,
            running.length === 0 && pose !== null,
            `${JSON.stringify(running)} pose ${pose}`,
          );
        }
      }
      const label = `${motion}: the pet`;
      if (activity === "rest") {
        check(`${label} floats at rest`, (await stylesOver(page, ".pet-float", "transform", 2200)).length >= 2);
        check(`${label} is never mirrored at rest`, (await style(page, ".pet-motion-facing", "transform")) === "none");
        await page.close();
        continue;
      }
      const poses = await stylesOver(page, ".pet-motion-body", "transform", 1700);
      check(
        `${label}'s body moves while it is ${doing}`,
        poses.length >= 2 && !poses.includes("none"),
        `${poses.length} transforms${poses.includes("none") ? ", one none" : ""}`,
      );
      check(
        `${label}'s float stops while it is ${doing}`,
        (await style(page, ".pet-float", "transform")) === "none" &&
          (await animationsOf(page, ".pet-float")).length === 0,
      );
      check(
        `${label} facing left is mirrored while ${doing}`,
        (await style(page, ".pet-motion-facing", "transform")) !== "none",
      );
      await page.evaluate(() => document.documentElement.classList.add("reduce-motion"));
      check(
        `${motion}: the reduce-motion class stops the ${activity} motion`,
        (await stylesOver(page, ".pet-motion-body", "transform", 700)).join() === "none",
      );
      if (activity !== "walk") {
        const extra = activity === "run" ? ".pet-motion-trails" : ".pet-play-ball";
        check(`${motion}: the reduce-motion class hides ${extra}`, (await style(page, extra, "display")) === "none");
      }
      await page.close();
    }
  }
  for (const [how, query, options] of [
    ["the reduce-motion class", "view=controls&drawer=1&toast=1", {}],
    ["prefers-reduced-motion", "view=controls&drawer=1&toast=1", { reducedMotion: "reduce" }],
  ]) {
    const page = await open(query, options);
    if (!options.reducedMotion) await page.evaluate(() => document.documentElement.classList.add("reduce-motion"));
    check(
      `${how} removes the drawer transition`,
      (await style(page, ".app-drawer", "transition-duration")).split(",").every((d) => d.trim() === "0s"),
    );
    check(`${how} removes the toast entry`, (await style(page, ".action-toast", "animation-name")) === "none");
    await page.close();
  }
  for (const motion of ["eased", "held"]) {
    const options = { width: 180, height: 210, reducedMotion: "reduce" };
    const page = await open(`view=window&kind=pet&activity=play&motion=${motion}`, options);
    check(
      `${motion}: prefers-reduced-motion stops the play motion`,
      (await stylesOver(page, ".pet-motion-body", "transform", 700)).join() === "none",
    );
    check(
      `${motion}: prefers-reduced-motion hides the ball`,
      (await style(page, ".pet-play-ball", "display")) === "none",
    );
    await page.close();
    const resting = await open(`view=window&kind=pet&activity=rest&motion=${motion}`, options);
    check(
      `${motion}: prefers-reduced-motion stops the float`,
      (await stylesOver(resting, ".pet-float", "transform", 700)).join() === "none",
    );
    await resting.close();
  }

  // Small windows are transparent once the page has set data-window, and
  // only then; an unknown window keeps the opaque base.
  const transparent = "rgba(0, 0, 0, 0)";
  const backgrounds = (page) =>
    page.evaluate(() =>
      ["html", "body", "#root"].map((s) => getComputedStyle(document.querySelector(s)).backgroundColor),
    );
  {
    const page = await open("view=controls");
    const before = await backgrounds(page);
    check("without data-window the document is opaque", before[0] === "rgb(248, 245, 241)", before.join(" "));
    await page.close();
  }
  for (const kind of ["pet", "hover", "reminder", "x", "main"]) {
    const page = await open(`view=window&kind=${kind}`, { width: 360, height: 290 });
    await page.waitForFunction((k) => document.documentElement.dataset.window === k, kind);
    const values = await backgrounds(page);
    const small = ["pet", "hover", "reminder"].includes(kind);
    check(
      small ? `the ${kind} window's roots are transparent` : `the ${kind} window keeps an opaque root`,
      small ? values.every((v) => v === transparent) : values[0] !== transparent,
      values.join(" "),
    );
    await page.close();
  }
} finally {
  await browser.close();
  await server.close();
}

console.log(
  `${failures.length === 0 ? "all checks passed" : `${failures.length} check(s) failed`}; screenshots in ${outDir}`,
);
process.exit(failures.length === 0 ? 0 : 1);
