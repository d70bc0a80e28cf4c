// The frame that moves a two-dimensional character: the style sheet reads the activity and facing
// from its attributes and runs the eased step, run or play, or, where the pages are painted on the
// CPU (petMotionMode), draws the held pose of it that the page's clock picks (motionPoses); at rest the
// drawing floats.
import { useLayoutEffect, useRef, type ReactNode, type RefObject } from "react";
import type { PetActivity } from "../client/wire";
import { showOnWallClock } from "../data/useWallClock";
import { PetFloat, petMotionMode, showPose } from "../pet";
import { isMoving, MOTION_CYCLES, motionSlotAt, type MovingActivity } from "./motionPoses";
import "./PetMotionFrame.css";

type MotionRecord = Pick<PetActivity, "activity" | "facing" | "active">;

function motionAttributes(record: MotionRecord): { activity: string; facing: "left" | "right" } {
  return { activity: record.active ? record.activity : "rest", facing: record.facing < 0 ? "left" : "right" };
}

/** The body with what moves beside it; held poses are set on the elements from the clock's ticks,
 * outside React (see showPose). */
function MotionPoses({ activity, children }: { activity: MovingActivity | null; children: ReactNode }) {
  const body = useRef<HTMLDivElement>(null);
  const beside = useRef<Element>(null);
  useLayoutEffect(() => {
    if (!activity || petMotionMode() !== "held") return;
    const cycle = MOTION_CYCLES[activity];
    const besideName = activity === "run" ? "data-trail-pose" : "data-ball-pose";
    const show = (wall: number) => {
      const slot = motionSlotAt(cycle, wall);
      showPose(body.current, "data-motion-pose", cycle.body[slot]);
      showPose(beside.current, besideName, cycle.extra?.[slot]);
    };
    const stop = showOnWallClock(cycle.slotMs, show);
    const element = body.current;
    return () => {
      stop();
      element?.removeAttribute("data-motion-pose");
    };
  }, [activity]);
  return (
    <>
      <div className="pet-motion-body" ref={body}>
        <PetFloat floating={activity === null}>{children}</PetFloat>
      </div>
      {activity === "run" && (
        <svg
          className="pet-motion-trails"
          ref={beside as RefObject<SVGSVGElement>}
          viewBox="0 0 42 30"
          aria-hidden="true"
        >
          <path d="M4 7h22M10 15h28M4 23h20" />
        </svg>
      )}
      {activity === "play" && (
        <span className="pet-play-ball" ref={beside as RefObject<HTMLSpanElement>} aria-hidden="true">
          <span />
        </span>
      )}
    </>
  );
}

export function PetMotionFrame({ activity, children }: { activity: MotionRecord; children: ReactNode }) {
  const { activity: name, facing } = motionAttributes(activity);
  return (
    <div className="pet-motion-frame" data-activity={name} data-facing={facing}>
      <div className="pet-motion-facing">
        <MotionPoses activity={isMoving(name) ? name : null}>{children}</MotionPoses>
      </div>
    </div>
  );
}
