import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { petActivityRecord } from "../client/testing/records";
import { setPetMotionMode } from "../pet";
import { MOTION_CYCLES, type MovingActivity } from "./motionPoses";
import { PetMotionFrame } from "./PetMotionFrame";

const ACTIVITIES = Object.keys(MOTION_CYCLES) as MovingActivity[];

describe("PetMotionFrame where the pages are painted on the CPU", () => {
  beforeEach(() => {
    setPetMotionMode("held");
    vi.useFakeTimers();
    vi.setSystemTime(new Date("2026-03-02T01:15:20.000Z"));
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    document.documentElement.removeAttribute("data-pet-motion");
  });

  const frame = (activity: string, active = true) => (
    <PetMotionFrame activity={petActivityRecord({ activity, active, facing: 1 })}>
      <span />
    </PetMotionFrame>
  );
  // The body's pose, and the pose of the trails or the ball beside it.
  const poses = (container: HTMLElement) => [
    container.querySelector(".pet-motion-body")?.getAttribute("data-motion-pose") ?? null,
    container.querySelector(".pet-motion-trails")?.getAttribute("data-trail-pose") ??
      container.querySelector(".pet-play-ball")?.getAttribute("data-ball-pose") ??
      null,
  ];

  it.each(ACTIVITIES)("%s: the body runs its cycle of held poses on the page's clock", (activity) => {
    const cycle = MOTION_CYCLES[activity];
    const { container } = render(frame(activity));
    act(() => vi.advanceTimersByTime(cycle.slotMs - (Date.now() % cycle.slotMs) + 1));
    const start = Math.floor(Date.now() / cycle.slotMs);
    const seen: (string | null)[][] = [];
    const expected: (string | null)[][] = [];
    for (let i = 0; i < cycle.body.length; i++) {
      const slot = (start + i) % cycle.body.length;
      expected.push([String(cycle.body[slot]), cycle.extra ? String(cycle.extra[slot]) : null]);
      seen.push(poses(container));
      act(() => vi.advanceTimersByTime(cycle.slotMs));
    }
    expect(seen).toEqual(expected);
    expect(container.querySelector(".pet-float")?.hasAttribute("data-float-pose")).toBe(false);
  });

  it.each(ACTIVITIES)(
    "%s: what moves beside the body changes only when the body does, so each change is one frame",
    (activity) => {
      const { body, extra } = MOTION_CYCLES[activity];
      const changes = body.length;
      for (let slot = 0; slot < changes && extra; slot++) {
        const before = (slot + changes - 1) % changes;
        if (extra[slot] !== extra[before]) expect(body[slot], `slot ${slot}`).not.toBe(body[before]);
      }
      // Each cycle moves the body: a pose that never changed would keep no clock worth its timer.
      expect(new Set(body).size).toBeGreaterThan(1);
    },
  );

  it("keeps no motion clock at rest: the drawing floats, and nothing else moves", () => {
    const { container, rerender } = render(frame("walk"));
    expect(vi.getTimerCount()).toBe(1);
    rerender(frame("walk", false));
    expect(container.querySelector(".pet-motion-frame")?.getAttribute("data-activity")).toBe("rest");
    expect(poses(container)).toEqual([null, null]);
    expect(container.querySelector(".pet-float")?.hasAttribute("data-float-pose")).toBe(true);
    // The float's one-second clock is the only timer left.
    expect(vi.getTimerCount()).toBe(1);
    act(() => vi.advanceTimersByTime(1000));
    expect(poses(container)).toEqual([null, null]);
  });
});

describe("PetMotionFrame where the pages are composited on a GPU", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it("leaves every motion and the float to the style sheet's keyframes: no clock, no poses", () => {
    setPetMotionMode("eased");
    const { container, rerender } = render(
      <PetMotionFrame activity={petActivityRecord({ activity: "rest", active: false, facing: 1 })}>
        <span />
      </PetMotionFrame>,
    );
    for (const activity of [...ACTIVITIES, "rest"]) {
      rerender(
        <PetMotionFrame activity={petActivityRecord({ activity, active: activity !== "rest", facing: 1 })}>
          <span />
        </PetMotionFrame>,
      );
      act(() => vi.advanceTimersByTime(2000));
      expect(container.querySelector(".pet-motion-frame")?.getAttribute("data-activity")).toBe(activity);
      expect(
        container.querySelectorAll("[data-motion-pose],[data-trail-pose],[data-ball-pose],[data-float-pose]"),
      ).toHaveLength(0);
      expect(vi.getTimerCount()).toBe(0);
    }
    document.documentElement.removeAttribute("data-pet-motion");
  });
});
