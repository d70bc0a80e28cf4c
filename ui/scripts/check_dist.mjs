#!/usr/bin/env node
// Checks the built pages in dist/ against the fixed asset set the desktop program embeds: the
// sixteen files by name pattern, the structure of index.html, style sheets that load nothing
// further, and three.js kept out of the main script. Prints the main script's size beside the
// reference figure for the same file. Exits non-zero on the first list of problems.
import { existsSync, readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { fileURLToPath } from "node:url";
import { gzipSync } from "node:zlib";

const ui = fileURLToPath(new URL("..", import.meta.url));
const dist = join(ui, "dist");
// The reference build's main script, for the size comparison.
const REFERENCE_MAIN_BYTES = 569446;

const PAGE_FILES = [
  ["index.html", /^index\.html$/],
  ["main script", /^assets\/index-[A-Za-z0-9_-]{8}\.js$/],
  ["main style sheet", /^assets\/index-[A-Za-z0-9_-]{8}\.css$/],
  ["3-D view module", /^assets\/CompanionView-[A-Za-z0-9_-]{8}\.js$/],
  ["3-D view style sheet", /^assets\/CompanionView-[A-Za-z0-9_-]{8}\.css$/],
  ["preflight module", /^assets\/preflight-[A-Za-z0-9_-]{8}\.js$/],
  ["manifest module", /^assets\/manifest-[A-Za-z0-9_-]{8}\.js$/],
];
const CHARACTER_FILES = [
  "moonbud.glb",
  "poster.png",
  "poster-peach.png",
  "poster-mint.png",
  "poster-night.png",
  "front.png",
  "back.png",
  "side.png",
  "THREE-LICENSE.txt",
].map((name) => `characters/moonbud/${name}`);

const problems = [];
const warnings = [];

function walk(dir) {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? walk(path) : [relative(dist, path).split("\\").join("/")];
  });
}

if (!existsSync(dist)) {
  console.error(`check_dist: ${dist} does not exist; run the build first`);
  process.exit(1);
}
const files = walk(dist).sort();
const found = {};
for (const [what, pattern] of PAGE_FILES) {
  const matches = files.filter((file) => pattern.test(file));
  if (matches.length !== 1) problems.push(`${what}: expected one file matching ${pattern}, found ${matches.length}`);
  else found[what] = matches[0];
}
// The character's model and images come from public/; without them the page set alone is checked.
const charactersShipped = existsSync(join(ui, "public", "characters", "moonbud"));
for (const file of CHARACTER_FILES) {
  if (files.includes(file)) continue;
  if (charactersShipped || file.endsWith("THREE-LICENSE.txt")) problems.push(`missing ${file}`);
  else warnings.push(`missing ${file} (no character files in public/ yet)`);
}
const known = new Set([...Object.values(found), ...CHARACTER_FILES]);
for (const file of files) if (!known.has(file)) problems.push(`unexpected file ${file}`);

// index.html: the head's elements in order, crossorigin on the script and the style sheet, and a
// body holding one empty #root; no inline script or style anywhere.
const html = readFileSync(join(dist, "index.html"), "utf8");
const tags = [...html.matchAll(/<(!doctype|[a-z]+)([^>]*)>/gi)].map((m) => ({ name: m[1].toLowerCase(), attrs: m[2] }));
const names = tags.map((t) => t.name).join(" ");
const expected = "!doctype html head meta meta meta title script link body div";
if (names !== expected) problems.push(`index.html elements are "${names}", expected "${expected}"`);
const attr = (tag, key) => new RegExp(`\\s${key}(?:="([^"]*)")?(?=\\s|/|$)`).exec(tag?.attrs ?? "");
const byName = (name, nth = 0) => tags.filter((t) => t.name === name)[nth];
if (attr(byName("html"), "lang")?.[1] !== "zh-CN") problems.push('html must have lang="zh-CN"');
if (attr(byName("meta", 0), "charset")?.[1]?.toUpperCase() !== "UTF-8")
  problems.push("first meta must be the UTF-8 charset");
if (!/name="viewport"\s+content="width=device-width, initial-scale=1\.0"/.test(byName("meta", 1)?.attrs ?? ""))
  problems.push("second meta must be the viewport");
if (!/name="theme-color"\s+content="#f7f3ef"/.test(byName("meta", 2)?.attrs ?? ""))
  problems.push("third meta must be the theme colour #f7f3ef");
if (!html.includes("<title>禾朔桌宠 · TOLVANE</title>")) problems.push("title must be 禾朔桌宠 · TOLVANE");
const script = byName("script");
const link = byName("link");
if (attr(script, "type")?.[1] !== "module") problems.push("the script must be a module");
if (attr(script, "src")?.[1] !== `/${found["main script"]}`) problems.push("the script must load the main script");
if (attr(link, "rel")?.[1] !== "stylesheet" || attr(link, "href")?.[1] !== `/${found["main style sheet"]}`)
  problems.push("the link must be the main style sheet");
for (const [what, tag] of [
  ["script", script],
  ["link", link],
]) {
  const cross = attr(tag, "crossorigin");
  if (!cross || (cross[1] !== undefined && cross[1] !== "" && cross[1] !== "anonymous"))
    problems.push(`the ${what} must carry an empty crossorigin attribute`);
}
if (/<script(?![^>]*\ssrc=)[^>]*>/i.test(html)) problems.push("index.html has an inline script");
if (/<style|\sstyle=/i.test(html)) problems.push("index.html has an inline style");
if (!/<body>\s*<div id="root"><\/div>\s*<\/body>/.test(html)) problems.push("the body must hold one empty #root only");

// Style sheets load nothing further (no fonts, images or imports by address).
for (const file of files.filter((f) => f.endsWith(".css"))) {
  const css = readFileSync(join(dist, file), "utf8");
  if (/@import|url\(/i.test(css)) problems.push(`${file} loads further files`);
}

// three.js lives in the lazily loaded 3-D view module only.
const THREE_MARKERS = ["THREE.", "KHR_binary_glTF", "WebGLRenderer"];
if (found["main script"]) {
  const main = readFileSync(join(dist, found["main script"]));
  const text = main.toString("utf8");
  for (const marker of THREE_MARKERS)
    if (text.includes(marker)) problems.push(`three.js found in the main script ("${marker}")`);
  const mainBytes = main.length;
  const gzip = gzipSync(main, { level: 9 }).length;
  const refGzipNote = `reference ${REFERENCE_MAIN_BYTES} bytes`;
  console.log(
    `main script ${found["main script"]}: ${mainBytes} bytes, ${gzip} bytes gzip; ${refGzipNote}; ` +
      `ratio ${(mainBytes / REFERENCE_MAIN_BYTES).toFixed(3)} (gzip/reference ${(gzip / REFERENCE_MAIN_BYTES).toFixed(3)})`,
  );
}
if (found["3-D view module"]) {
  const view = readFileSync(join(dist, found["3-D view module"]), "utf8");
  if (!view.includes("KHR_binary_glTF")) problems.push("the 3-D view module does not hold the glTF loader");
}

for (const warning of warnings) console.log(`check_dist: warning: ${warning}`);
if (problems.length > 0) {
  for (const problem of problems) console.error(`check_dist: ${problem}`);
  process.exit(1);
}
console.log(`check_dist: ${files.length} files, index.html and chunks as expected`);
