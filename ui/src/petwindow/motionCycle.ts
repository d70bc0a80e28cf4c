// The walk and run cycles of the 2-D pet. While the pet wanders, the desktop shell moves its window
// once per motion step, every 33 ms; the cycle is drawn at that rate too instead of running as a
// style-sheet animation at the display's rate, so the page draws no more frames than the window moves.
// The poses are the ones the style sheet's step and run animations had: two keyframes, eased in and
// out, mirrored at half time.

/** The desktop shell's motion step while the pet moves. */
export const MOTION_STEP_MS = 33;

export type CycleName = "walk" | "run";

interface Pose {
  x: number;
  y: number;
  rotate: number;
  scaleY: number;
}

interface Cycle {
  seconds: number;
  ends: Pose; // at 0 % and 100 %
  middle: Pose; // at 50 %
}

const CYCLES: Record<CycleName, Cycle> = {
  walk: { seconds: 0.65, ends: { x: 0, y: 0, rotate: -2, scaleY: 1 }, middle: { x: 0, y: -3, rotate: 2, scaleY: 1 } },
  run: { seconds: 0.28, ends: { x: 0, y: 0, rotate: 3, scaleY: 0.97 }, middle: { x: 1, y: -7, rotate: -2, scaleY: 1.02 } },
};

// The run's speed lines pulse with a cycle of their own.
const TRAIL_SECONDS = 0.55;
const TRAIL_OPACITY = { ends: 0.25, middle: 0.65 };

/** Ease in and out over 0..1, as the style sheet's "ease-in-out" curve does to within a few percent. */
function ease(x: number): number {
  return 0.5 - 0.5 * Math.cos(Math.PI * x);
}

/** How far between the ends (0) and the middle (1) a cycle of `period` seconds is after `seconds`. */
function swing(seconds: number, period: number): number {
  const phase = (((seconds % period) + period) % period) / period;
  return ease(phase < 0.5 ? phase * 2 : 2 - phase * 2);
}

const mix = (a: number, b: number, t: number) => a + (b - a) * t;
const round = (value: number) => Math.round(value * 1000) / 1000;

/** The body's transform `seconds` into a cycle. */
export function cycleTransform(name: CycleName, seconds: number): string {
  const cycle = CYCLES[name];
  const t = swing(seconds, cycle.seconds);
  const x = round(mix(cycle.ends.x, cycle.middle.x, t));
  const y = round(mix(cycle.ends.y, cycle.middle.y, t));
  const rotate = round(mix(cycle.ends.rotate, cycle.middle.rotate, t));
  const scaleY = round(mix(cycle.ends.scaleY, cycle.middle.scaleY, t));
  return `translate(${x}px, ${y}px) rotate(${rotate}deg) scaleY(${scaleY})`;
}

/** The run's speed lines: their opacity and shift `seconds` into their pulse. */
export function trailStyle(seconds: number): { opacity: string; transform: string } {
  const t = swing(seconds, TRAIL_SECONDS);
  return { opacity: String(round(mix(TRAIL_OPACITY.ends, TRAIL_OPACITY.middle, t))), transform: `translateX(${round(-3 * t)}px)` };
}
