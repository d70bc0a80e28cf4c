import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LiveCountdown } from "../clock/LiveTime";
import { setPetMotionMode } from "./motionMode";
import { PetFloat } from "./PetFloat";

describe("PetFloat where the pages are painted on the CPU", () => {
  beforeEach(() => {
    setPetMotionMode("held");
    vi.useFakeTimers();
    vi.setSystemTime(new Date("2026-03-02T01:15:20.400Z"));
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    document.documentElement.removeAttribute("data-pet-motion");
  });

  const pose = (container: HTMLElement) => container.querySelector(".pet-float")?.getAttribute("data-float-pose");

  it("holds a pose a second, on the same tick as a countdown beside it, and runs its 5 s cycle", () => {
    const renders: string[] = [];
    const { container } = render(
      <>
        <PetFloat>
          <span />
        </PetFloat>
        <LiveCountdown now="2026-03-02T01:15:20Z" state="working" countdownSeconds={3600} />
      </>,
    );
    const record = () => renders.push(`${pose(container)} ${container.textContent}`);
    record();
    // The next second's boundary moves both, in one render.
    act(() => vi.advanceTimersByTime(599));
    record();
    act(() => vi.advanceTimersByTime(2));
    record();
    expect(renders).toEqual(["0 01:00:00", "0 01:00:00", "1 00:59:59"]);
    const seen: string[] = [];
    for (let i = 0; i < 5; i++) {
      act(() => vi.advanceTimersByTime(1000));
      seen.push(pose(container) ?? "");
    }
    expect(seen).toEqual(["2", "3", "4", "0", "1"]);
  });

  it("stands still and keeps no timer while something else moves the pet", () => {
    const { container, rerender } = render(
      <PetFloat floating={false}>
        <span />
      </PetFloat>,
    );
    expect(pose(container)).toBeNull();
    expect(vi.getTimerCount()).toBe(0);
    rerender(
      <PetFloat>
        <span />
      </PetFloat>,
    );
    expect(pose(container)).toBe("0");
    expect(vi.getTimerCount()).toBe(1);
  });
});
