// The held poses of a moving pet where the pages are painted on the CPU (petMotionMode), as the
// page's clock picks them. Each motion is a cycle of equal slots; a slot names the body's pose and,
// for the run and the play, the pose of the trails or the ball beside it (the style sheet draws
// each). Every change falls on a slot boundary, so the body and what moves with it change in one
// tick, and the window draws one frame for them, about six a second. One page timer sets that rate;
// CSS animations of the same poses left the compositor to find the changes on every refresh of the
// display, which on a machine that composites in software cost the moving pet's web process about a
// quarter more.
//
// Each motion is an ease between two or four key poses drawn as held poses: a segment shows its
// start, its middle and its end (the run, too quick for a middle, only its ends), and the key poses
// at the segment boundaries are held longest, as an ease-in-out lingers there.

export type MovingActivity = "walk" | "run" | "play";

export interface MotionCycle {
  /** The length of a slot in ms. */
  slotMs: number;
  /** The body's pose in each slot. */
  body: readonly number[];
  /** The pose of the run's trails or the play's ball in each slot. */
  extra?: readonly number[];
}

const EASED_FOUR_KEYS = [0, 1, 2, 2, 3, 4, 4, 5, 6, 6, 7, 0] as const;

export const MOTION_CYCLES: Readonly<Record<MovingActivity, MotionCycle>> = {
  // A step every 0.65 s: low, middle, high, held, middle, low.
  walk: { slotMs: 108, body: [0, 1, 2, 2, 1, 0] },
  // Two bounces in 0.56 s; the trails swap with every other change of the body.
  run: { slotMs: 70, body: [0, 1, 1, 0, 0, 1, 1, 0], extra: [0, 1, 1, 1, 1, 0, 0, 0] },
  // A 1.6 s play through four key poses, the ball through its own four.
  play: { slotMs: 133, body: EASED_FOUR_KEYS, extra: EASED_FOUR_KEYS },
};

export function isMoving(activity: string): activity is MovingActivity {
  return Object.hasOwn(MOTION_CYCLES, activity);
}

/** The slot of `cycle` that the wall-clock time `wall` (ms) falls in. */
export function motionSlotAt(cycle: MotionCycle, wall: number): number {
  return Math.floor(wall / cycle.slotMs) % cycle.body.length;
}
