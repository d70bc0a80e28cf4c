// The character packages: the one 3-D character and how its model is used. Shared by the 3-D view
// and the preflight, and loaded only with them.

export interface CharacterPackage {
  schemaVersion: number;
  id: string;
  rigFamily: string;
  model: string;
  poster: string;
  clips: Readonly<Record<string, string>>;
  nominalSpeed: { walk: number; run: number };
  movementScale: number;
  colors: Readonly<Record<string, string>>;
}

export const MOONBUD_MOTIONS = [
  "idle",
  "walk",
  "run",
  "crouchDown",
  "crouch",
  "standFromCrouch",
  "lieDown",
  "lie",
  "standUp",
  "sleepIn",
  "sleep",
  "wake",
  "stretch",
  "jump",
  "play",
  "held",
  "turnLeft",
  "turnRight",
  "stop",
] as const;

const moonbud: CharacterPackage = {
  schemaVersion: 1,
  id: "moonbud",
  rigFamily: "quadruped-moonbud-v1",
  model: "/characters/moonbud/moonbud.glb",
  poster: "/characters/moonbud/poster.png",
  clips: Object.fromEntries(MOONBUD_MOTIONS.map((motion) => [motion, motion])),
  // The desktop shell walks at 65 and runs at 145 logical pixels a second; the clips were made
  // for 0.35 of that.
  nominalSpeed: { walk: 22.75, run: 50.75 },
  movementScale: 0.35,
  colors: {
    "skin.lilac": "#eddfc8",
    "skin.peach": "#eebfa3",
    "skin.mint": "#bedaca",
    "skin.night": "#9caecd",
  },
};

export const characterPackages: Readonly<Record<string, CharacterPackage>> = { moonbud };

export function packageFor(id: string): CharacterPackage | undefined {
  return Object.prototype.hasOwnProperty.call(characterPackages, id) ? characterPackages[id] : undefined;
}

/** The clip that plays a motion; the idle clip for a motion the package does not map. */
export function clipForMotion(pkg: CharacterPackage, motion: string): string {
  return Object.prototype.hasOwnProperty.call(pkg.clips, motion) ? pkg.clips[motion]! : pkg.clips.idle!;
}

/** Fails with the first reason the package does not fit a model with these clip names. */
export function validateCharacterPackage(pkg: CharacterPackage, clipNames: readonly string[]): void {
  if (pkg.schemaVersion !== 1 || !pkg.id || !pkg.rigFamily) throw new Error("角色包版本不兼容");
  const found = new Set(clipNames);
  if (pkg.clips.idle === undefined || !found.has(pkg.clips.idle)) throw new Error("角色缺少基础待机动作");
  for (const clip of Object.values(pkg.clips)) {
    if (!found.has(clip)) throw new Error(`角色缺少动画：${clip}`);
  }
}
