// The frame that moves a two-dimensional character: the style sheet reads the activity and facing
// from its attributes and gives the body its step, run or play motion; at rest the drawing floats.
import type { ReactNode } from "react";
import type { PetActivity } from "../client/wire";
import { PetFloat } from "../pet";
import "./PetMotionFrame.css";

type MotionRecord = Pick<PetActivity, "activity" | "facing" | "active">;

function motionAttributes(record: MotionRecord): { activity: string; facing: "left" | "right" } {
  return { activity: record.active ? record.activity : "rest", facing: record.facing < 0 ? "left" : "right" };
}

export function PetMotionFrame({ activity, children }: { activity: MotionRecord; children: ReactNode }) {
  const { activity: name, facing } = motionAttributes(activity);
  const active = activity.active;
  return (
    <div className="pet-motion-frame" data-activity={name} data-facing={facing}>
      <div className="pet-motion-facing">
        <div className="pet-motion-body">
          <PetFloat floating={name === "rest"}>{children}</PetFloat>
        </div>
        {active && name === "run" && (
          <svg className="pet-motion-trails" viewBox="0 0 42 30" aria-hidden="true">
            <path d="M4 7h22M10 15h28M4 23h20" />
          </svg>
        )}
        {active && name === "play" && (
          <span className="pet-play-ball" aria-hidden="true">
            <span />
          </span>
        )}
      </div>
    </div>
  );
}
