import { describe, expect, it } from "vitest";
import { cycleTransform, trailStyle } from "./motionCycle";

describe("the 2-D pet's walk and run cycles", () => {
  it.each([
    ["walk", 0, "translate(0px, 0px) rotate(-2deg) scaleY(1)"],
    ["walk", 0.325, "translate(0px, -3px) rotate(2deg) scaleY(1)"],
    ["walk", 0.65 * 3, "translate(0px, 0px) rotate(-2deg) scaleY(1)"],
    ["walk", 0.1625, "translate(0px, -1.5px) rotate(0deg) scaleY(1)"],
    ["run", 0.14, "translate(1px, -7px) rotate(-2deg) scaleY(1.02)"],
    ["run", 0.28 + 0.07, "translate(0.5px, -3.5px) rotate(0.5deg) scaleY(0.995)"],
  ] as const)("%s at %s s stands in the pose of the old keyframes", (name, seconds, transform) => {
    expect(cycleTransform(name, seconds)).toBe(transform);
  });

  it("eases in and out: the pose moves least near the keyframes", () => {
    const rotation = (seconds: number) => Number(/rotate\(([-\d.]+)deg\)/.exec(cycleTransform("walk", seconds))![1]);
    expect(Math.abs(rotation(0.033) - rotation(0))).toBeLessThan(Math.abs(rotation(0.1795) - rotation(0.1465)));
  });

  it("pulses the speed lines between their faint and full opacity", () => {
    expect(trailStyle(0)).toEqual({ opacity: "0.25", transform: "translateX(0px)" });
    expect(trailStyle(0.275)).toEqual({ opacity: "0.65", transform: "translateX(-3px)" });
  });
});
