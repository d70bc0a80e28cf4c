import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { LiveClock } from "./LiveTime";

describe("LiveClock", () => {
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date("2026-03-02T01:15:20Z"));
  });
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  it("moves on at the minute, and at once when a new snapshot's clock says the time jumped", () => {
    const { container, rerender } = render(<LiveClock clock="09:15" zone="Asia/Shanghai" />);
    expect(container.textContent).toBe("09:15");
    act(() => vi.advanceTimersByTime(41_000));
    expect(container.textContent).toBe("09:16");

    // The clock is set forward (or the machine wakes): no timer has fired yet, but the snapshot read
    // at the new time already says so.
    vi.setSystemTime(new Date("2026-03-02T02:30:05Z"));
    rerender(<LiveClock clock="10:30" zone="Asia/Shanghai" />);
    expect(container.textContent).toBe("10:30");
    act(() => vi.advanceTimersByTime(56_000));
    expect(container.textContent).toBe("10:31");
  });
});
