// The two texts of a snapshot that move between loads, each in a component of its own so that a
// tick renders only the text: the page around it renders when its data changes, not every second.
import { memo, useEffect } from "react";
import { renewWallClock, useWallClock } from "../data/useWallClock";
import { formatCountdown } from "../format";
import { tickingClock, tickingCountdown } from "./ticking";

export interface CountdownProps {
  /** The snapshot's `now`, `state` and `countdownSeconds`. */
  now: string;
  state: string;
  countdownSeconds: number | null;
}

/** Whether the countdown's text moves by the second: only while it shows a time. */
export const countdownRuns = ({ state, countdownSeconds }: Omit<CountdownProps, "now">) =>
  countdownSeconds !== null && state !== "rest" && state !== "off";

/** `formatCountdown` of the snapshot, run down every second while it shows a time. */
export const LiveCountdown = memo(function LiveCountdown({ now, state, countdownSeconds }: CountdownProps) {
  const wall = useWallClock(1000, countdownRuns({ state, countdownSeconds }));
  return <>{formatCountdown({ state, countdownSeconds: tickingCountdown({ now, countdownSeconds }, wall) })}</>;
});

/** The clock, "HH:MM" in the zone (the snapshot's own `clock` when the zone is unusable), moved
 * on at every minute, and at once when a new snapshot's clock differs: the time may have jumped
 * (set by hand, or the machine woke) past the minute the timer waits for. */
export const LiveClock = memo(function LiveClock({ clock, zone }: { clock: string; zone: string }) {
  const wall = useWallClock(60_000);
  useEffect(() => renewWallClock(60_000), [clock, zone]);
  return <>{tickingClock(clock, zone, wall)}</>;
});
