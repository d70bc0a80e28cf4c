// The frame that moves a two-dimensional character: the style sheet reads the activity and facing
// from its attributes and draws the held pose of the step, run or play that the page's clock picks
// (motionPoses); at rest the drawing floats.
import type { ReactNode } from "react";
import type { PetActivity } from "../client/wire";
import { useWallClock } from "../data/useWallClock";
import { PetFloat } from "../pet";
import { isMoving, MOTION_CYCLES, motionSlotAt, type MovingActivity } from "./motionPoses";
import "./PetMotionFrame.css";

type MotionRecord = Pick<PetActivity, "activity" | "facing" | "active">;

function motionAttributes(record: MotionRecord): { activity: string; facing: "left" | "right" } {
  return { activity: record.active ? record.activity : "rest", facing: record.facing < 0 ? "left" : "right" };
}

/** The body with what moves beside it; the only part of the frame that renders on the motion's clock. */
function MotionPoses({ activity, children }: { activity: MovingActivity | null; children: ReactNode }) {
  const cycle = activity ? MOTION_CYCLES[activity] : null;
  const wall = useWallClock(cycle?.slotMs, cycle !== null);
  const slot = cycle ? motionSlotAt(cycle, wall) : 0;
  const extra = cycle?.extra?.[slot];
  return (
    <>
      <div className="pet-motion-body" data-motion-pose={cycle?.body[slot]}>
        <PetFloat floating={cycle === null}>{children}</PetFloat>
      </div>
      {activity === "run" && (
        <svg className="pet-motion-trails" data-trail-pose={extra} viewBox="0 0 42 30" aria-hidden="true">
          <path d="M4 7h22M10 15h28M4 23h20" />
        </svg>
      )}
      {activity === "play" && (
        <span className="pet-play-ball" data-ball-pose={extra} aria-hidden="true">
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
