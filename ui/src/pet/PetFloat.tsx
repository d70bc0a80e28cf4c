// The float of a pet at rest: 5 px up and back, tilting from -1° to 1°, every 5 s, eased at the ends.
// Where the pages are composited on a GPU the style sheet eases it frame by frame (`pet-float`). Where
// they are painted on the CPU it holds one pose a second and moves on with the page's shared seconds
// clock, so its window draws at most one frame a second for it, and the same frame as a countdown that
// ticks beside it: there every drawn frame of a window costs about as much as a busy page's, and a
// float eased frame by frame took close to half a core. The pose is set on the element from the
// clock's tick, outside React (see showPose).
import { useLayoutEffect, useRef, type ReactNode } from "react";
import { showOnWallClock } from "../data/useWallClock";
import { petMotionMode } from "./motionMode";
import "./PetArt.css";

/** Poses in one 5 s cycle, one a second (the style sheet draws each `data-float-pose`). */
export const FLOAT_POSES = 5;

/** The pose the float shows at a wall-clock time in ms. */
export const floatPoseAt = (wall: number) => Math.floor(wall / 1000) % FLOAT_POSES;

/** Sets a pose attribute only when it changes, so a tick that keeps the pose touches nothing. Poses
 * are set from the clock's ticks rather than rendered: a render also runs React's scheduler, whose
 * message channel WebKit carries through its network process. */
export function showPose(element: Element | null, name: string, pose: number | undefined): void {
  if (element && pose !== undefined && element.getAttribute(name) !== String(pose))
    element.setAttribute(name, String(pose));
}

export function PetFloat({
  className,
  floating = true,
  children,
}: {
  className?: string;
  /** False while something else moves the pet: the float stops, and its clock with it. */
  floating?: boolean;
  children: ReactNode;
}) {
  const float = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    const element = float.current;
    if (!floating || !element || petMotionMode() !== "held") return;
    const stop = showOnWallClock(1000, (wall) => showPose(element, "data-float-pose", floatPoseAt(wall)));
    return () => {
      stop();
      element.removeAttribute("data-float-pose");
    };
  }, [floating]);
  return (
    <div className={className ? `pet-float ${className}` : "pet-float"} ref={float}>
      {children}
    </div>
  );
}
