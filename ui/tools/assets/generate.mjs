// Generates the moonbud character package and the application icons.
//
//   node tools/assets/generate.mjs            writes into ui/public/characters/moonbud/ and ui/icons/
//   node tools/assets/generate.mjs --out DIR  writes the same tree under DIR (DIR/public/..., DIR/icons/)
//   --model-only                              only the model and the licence (no browser needed)
//
// The model is built in Node; posters and icons are rendered in Debian's Chromium. The results are
// committed, so the normal UI build does not run this; check.mjs regenerates into a temporary
// folder and compares.
import { copyFile, mkdir, readFile, writeFile } from "node:fs/promises";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { exportMoonbudGlb } from "./moonbud-model.mjs";
import { buildIco } from "./png.mjs";

const HERE = fileURLToPath(new URL(".", import.meta.url));
export const UI = resolve(HERE, "../..");
export const PACKAGE_DIR = "public/characters/moonbud";
export const ICON_DIR = "icons";
export const ICON_SVG = join(UI, ICON_DIR, "icon.svg");
export const ICO_SIZES = [16, 24, 32, 48, 64, 256];

export async function generateModel(root) {
  const dir = join(root, PACKAGE_DIR);
  await mkdir(dir, { recursive: true });
  await writeFile(join(dir, "moonbud.glb"), await exportMoonbudGlb());
  await copyFile(join(UI, "node_modules/three/LICENSE"), join(dir, "THREE-LICENSE.txt"));
  return dir;
}

export async function generatePosters(root) {
  const { renderPosters } = await import("./render.mjs");
  const dir = join(root, PACKAGE_DIR);
  const images = await renderPosters(dir);
  for (const [file, png] of Object.entries(images)) await writeFile(join(dir, file), png);
}

export async function generateIcons(root) {
  const { renderIconSizes } = await import("./render.mjs");
  const dir = join(root, ICON_DIR);
  await mkdir(dir, { recursive: true });
  const svg = await readFile(ICON_SVG, "utf8");
  const sizes = await renderIconSizes(svg, [...new Set([...ICO_SIZES, 128])]);
  await writeFile(join(dir, "32x32.png"), sizes[32]);
  await writeFile(join(dir, "128x128.png"), sizes[128]);
  await writeFile(join(dir, "icon.ico"), buildIco(ICO_SIZES.map((size) => ({ size, png: sizes[size] }))));
}

export async function generateAll(root, { modelOnly = false } = {}) {
  await generateModel(root);
  if (modelOnly) return;
  await generatePosters(root);
  await generateIcons(root);
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const outAt = args.indexOf("--out");
  const root = outAt >= 0 ? resolve(args[outAt + 1]) : UI;
  await generateAll(root, { modelOnly: args.includes("--model-only") });
  console.log(`moonbud package and icons written under ${root}`);
}
