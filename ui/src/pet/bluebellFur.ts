import type { BluebellRole } from "./palettes";

export interface FurStrokeGroup {
  full: string;
  compact: string;
  stroke: string;
  role: BluebellRole;
  width: 0.22 | 0.3 | 0.35 | 0.38;
  opacity: number;
}

// The fur pile is generated, not hand drawn: a seeded generator gives the same
// strokes on every load, so screenshots and tests are stable, while the pile
// still looks hand-brushed. Six groups hold 3k+1 strokes and the other 32 hold
// 3k+2, which together give 2413 strokes, and 819 when only every third
// stroke is kept.
const groupCount = 38;
const totalStrokes = 2413;

function mulberry32(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

// The head of the blue-eyed ragdoll: an ellipse around (120, 106).
const head = { cx: 120, cy: 106, rx: 57, ry: 48 };
// Fur grows away from the nose, which is what makes a face read as a face.
const whorl = { x: 120, y: 122 };

type Region = "all" | "brow" | "cheeks" | "muzzle" | "rim" | "mask";

interface GroupPlan {
  role: BluebellRole;
  stroke: string;
  region: Region;
  width: FurStrokeGroup["width"];
  opacity: number;
}

const roleColours: Record<BluebellRole, string> = {
  light: "#FFFFFF",
  main: "#F3EEE8",
  cream: "#FFF8EE",
  shade: "#D9CEC6",
  dark: "#5E4B45",
  point: "#8C7468",
  edge: "#9D8A80",
  highlight: "#E9CFC0",
};

const plans: GroupPlan[] = (() => {
  const rng = mulberry32(0x5eed_b1e);
  const cycle: Array<[BluebellRole, Region]> = [
    ["light", "all"],
    ["main", "all"],
    ["cream", "cheeks"],
    ["shade", "rim"],
    ["point", "mask"],
    ["dark", "brow"],
    ["cream", "muzzle"],
    ["highlight", "cheeks"],
    ["edge", "rim"],
    ["main", "brow"],
    ["point", "brow"],
    ["light", "muzzle"],
    ["shade", "all"],
  ];
  const widths: FurStrokeGroup["width"][] = [0.22, 0.3, 0.35, 0.38];
  return Array.from({ length: groupCount }, (_, index) => {
    const [role, region] = cycle[index % cycle.length]!;
    const width = widths[Math.floor(rng() * widths.length)]!;
    const opacity = Math.round((0.13 + rng() * 0.27) * 100) / 100;
    return { role, stroke: roleColours[role], region, width, opacity };
  });
})();

function groupSizes(): number[] {
  // k values summing to (2413 - 6 - 64) / 3 = 781, spread over the groups.
  const base = Math.floor((totalStrokes - 6 * 1 - 32 * 2) / 3 / groupCount);
  let left = (totalStrokes - 6 - 64) / 3 - base * groupCount;
  return Array.from({ length: groupCount }, (_, index) => {
    const extra = left > 0 ? 1 : 0;
    left -= extra;
    return 3 * (base + extra) + (index < 6 ? 1 : 2);
  });
}

function inRegion(region: Region, x: number, y: number): boolean {
  const dx = (x - head.cx) / head.rx;
  const dy = (y - head.cy) / head.ry;
  const r = dx * dx + dy * dy;
  if (r > 1) return false;
  switch (region) {
    case "all":
      return true;
    case "rim":
      return r > 0.62;
    case "brow":
      return y < head.cy - 4 && Math.abs(x - head.cx) < 40;
    case "mask":
      return y < head.cy + 16 && y > head.cy - 30 && Math.abs(x - head.cx) > 8 && Math.abs(x - head.cx) < 46;
    case "cheeks":
      return y > head.cy + 2 && Math.abs(x - head.cx) > 16;
    case "muzzle":
      return y > head.cy + 8 && Math.abs(x - head.cx) < 26;
  }
}

const fmt = (value: number) => (Math.round(value * 10) / 10).toString();

function strokesFor(plan: GroupPlan, count: number, rng: () => number): string[] {
  const strokes: string[] = [];
  while (strokes.length < count) {
    const x = head.cx + (rng() * 2 - 1) * head.rx;
    const y = head.cy + (rng() * 2 - 1) * head.ry;
    if (!inRegion(plan.region, x, y)) continue;
    // Direction: away from the nose, swept slightly upward over the brow.
    let angle = Math.atan2(y - whorl.y, x - whorl.x) + (rng() - 0.5) * 0.5;
    if (y < head.cy - 10) angle -= Math.sign(x - head.cx) * 0.25;
    const length = 3.2 + rng() * 4.2;
    const ex = x + Math.cos(angle) * length;
    const ey = y + Math.sin(angle) * length;
    const bend = (rng() - 0.5) * 2.4;
    const qx = (x + ex) / 2 - Math.sin(angle) * bend;
    const qy = (y + ey) / 2 + Math.cos(angle) * bend;
    strokes.push(`M${fmt(x)} ${fmt(y)}Q${fmt(qx)} ${fmt(qy)} ${fmt(ex)} ${fmt(ey)}`);
  }
  return strokes;
}

export const bluebellFurStrokes: readonly FurStrokeGroup[] = (() => {
  const rng = mulberry32(0xb10e_be11);
  const sizes = groupSizes();
  return plans.map((plan, index) => {
    const strokes = strokesFor(plan, sizes[index]!, rng);
    return {
      full: strokes.join(""),
      compact: strokes.filter((_, i) => i % 3 === 0).join(""),
      stroke: plan.stroke,
      role: plan.role,
      width: plan.width,
      opacity: plan.opacity,
    };
  });
})();
