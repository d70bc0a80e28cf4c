// The frame that moves a two-dimensional character: the style sheet reads the activity and facing
// from its attributes and gives the body its step, run or play motion.
import type { ReactNode } from "react";

export interface MotionRecord {
  activity?: unknown;
  facing?: unknown;
  active?: unknown;
}

export function motionAttributes(record: MotionRecord): { activity: string; facing: "left" | "right" } {
  const active = record.active === true;
  const activity = active && typeof record.activity === "string" ? record.activity : "rest";
  const facing = typeof record.facing === "number" && record.facing < 0 ? "left" : "right";
  return { activity, facing };
}

export function PetMotionFrame({ activity, children }: { activity: MotionRecord; children: ReactNode }) {
  const { activity: name, facing } = motionAttributes(activity);
  const active = activity.active === true;
  return (
    <div className="pet-motion-frame" data-activity={name} data-facing={facing}>
      <div className="pet-motion-facing">
        <div className="pet-motion-body">{children}</div>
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
