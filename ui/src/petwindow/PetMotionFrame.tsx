// The frame that moves a two-dimensional character: the style sheet reads the activity and facing
// from its attributes and gives the body its play motion; the walk and run cycles are drawn here, one
// pose per motion step of the window (see motionCycle.ts).
import { useEffect, useRef, type ReactNode, type RefObject } from "react";
import { MOTION_STEP_MS, cycleTransform, trailStyle, type CycleName } from "./motionCycle";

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

/** Draws the cycle `name` on `body` (and `trails`) every motion step while the page is shown. */
function useMotionCycle(name: string, body: RefObject<HTMLDivElement | null>, trails: RefObject<SVGSVGElement | null>) {
  useEffect(() => {
    const element = body.current;
    if (!element || (name !== "walk" && name !== "run")) return;
    const cycle: CycleName = name;
    const start = performance.now();
    const draw = () => {
      if (document.hidden) return;
      const seconds = (performance.now() - start) / 1000;
      element.style.transform = cycleTransform(cycle, seconds);
      const lines = trails.current;
      if (lines) Object.assign(lines.style, trailStyle(seconds));
    };
    draw();
    const timer = window.setInterval(draw, MOTION_STEP_MS);
    return () => {
      window.clearInterval(timer);
      element.style.transform = "";
    };
  }, [name, body, trails]);
}

export function PetMotionFrame({ activity, children }: { activity: MotionRecord; children: ReactNode }) {
  const { activity: name, facing } = motionAttributes(activity);
  const active = activity.active === true;
  const body = useRef<HTMLDivElement>(null);
  const trails = useRef<SVGSVGElement>(null);
  useMotionCycle(name, body, trails);
  return (
    <div className="pet-motion-frame" data-activity={name} data-facing={facing}>
      <div className="pet-motion-facing">
        <div className="pet-motion-body" ref={body}>
          {children}
        </div>
        {active && name === "run" && (
          <svg className="pet-motion-trails" viewBox="0 0 42 30" aria-hidden="true" ref={trails}>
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
