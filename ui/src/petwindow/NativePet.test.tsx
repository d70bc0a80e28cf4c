import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import type { PetActivity, Snapshot } from "../client/wire";
import { FakeBridge, type Handlers } from "../client/testing/fakeBridge";
import {
  dailyTaskRecord,
  dailyTasksRecord,
  lockedStatus,
  petActivityRecord,
  snapshotRecord,
} from "../client/testing/records";
import { NativePet, TASK_POLL_MS, openCareTaskCount } from "./NativePet";

// Counts how often the pet is drawn: the drawing is the costly part of a render of this page.
const drawn = vi.hoisted(() => ({ count: 0 }));
vi.mock("../pet", async (original) => {
  const pet = await original<typeof import("../pet")>();
  return {
    ...pet,
    PetArt: (props: Parameters<typeof pet.PetArt>[0]) => {
      drawn.count += 1;
      return pet.PetArt(props);
    },
  };
});

const privacy = lockedStatus(1);

function snapshot(overrides: Parameters<typeof snapshotRecord>[0] = {}): Snapshot {
  return snapshotRecord({
    state: "working",
    countdownSeconds: 100,
    progress: 10,
    earnedTodayMinor: null,
    earnedMonthMinor: null,
    growth: { ...snapshotRecord().growth, level: 3 },
    ...overrides,
    settings: { petName: "小禾", reduceMotion: false, ...overrides.settings },
  });
}

const tasks = (enabled: boolean, list: Array<[boolean, boolean]>) => {
  const day = dailyTasksRecord({
    tasks: list.map(([on, reward], index) =>
      dailyTaskRecord({ id: `t${index}`, enabled: on, rewardAvailable: reward }),
    ),
  });
  return { ...day, schedule: { ...day.schedule, enabled } };
};

function bridge(extra: Handlers = {}) {
  return new FakeBridge(
    {
      get_pet_activity: () => petActivityRecord(),
      list_daily_tasks: () => ({ data: tasks(true, []), privacy }),
      set_hover_active: () => null,
      start_pet_drag: () => null,
      open_main: () => null,
      ...extra,
    },
    "pet",
  ).install();
}

const flush = () =>
  act(async () => {
    for (let i = 0; i < 5; i += 1) await Promise.resolve();
  });

afterEach(() => {
  cleanup();
  FakeBridge.outsideShell();
  vi.useRealTimers();
});

describe("the pet window", () => {
  it("counts enabled care tasks whose reward is still open, and none while the schedule is off", () => {
    expect(
      openCareTaskCount(
        tasks(true, [
          [true, true],
          [true, false],
          [false, true],
          [true, true],
        ]),
      ),
    ).toBe(2);
    expect(openCareTaskCount(tasks(false, [[true, true]]))).toBe(0);
    expect(openCareTaskCount(dailyTasksRecord())).toBe(0);
  });

  it("shows the badge from list_daily_tasks, refreshes on daily_tasks_changed and opens the daily tasks", async () => {
    let list = tasks(true, [
      [true, true],
      [true, true],
      [true, false],
    ]);
    const fake = bridge({ list_daily_tasks: () => ({ data: list, privacy }) });
    render(<NativePet snapshot={snapshot()} />);
    const badge = await screen.findByRole("button", { name: "查看2件日常委托" });
    expect(badge.textContent).toBe("♡ 2件小事");
    fireEvent.click(badge);
    await flush();
    expect(fake.calls.at(-1)).toEqual({ command: "open_main", args: { section: "daily-tasks" } });
    list = tasks(false, [[true, true]]);
    act(() => fake.emit("daily_tasks_changed", null));
    await flush();
    expect(screen.queryByRole("button", { name: /日常委托/ })).toBeNull();
  });

  it.each([
    [6.9, ["open_main"]],
    [7, ["set_hover_active", "start_pet_drag"]],
  ])("a press that moves %s px and is released sends %j", async (distance, expected) => {
    const fake = bridge();
    render(<NativePet snapshot={snapshot()} />);
    await flush();
    const button = screen.getByRole("button", { name: "小禾：点击打开手帐，按住拖动位置" });
    fake.calls.length = 0;
    fireEvent.pointerDown(button, { button: 0, pointerId: 1, screenX: 100, screenY: 100 });
    fireEvent.pointerMove(button, { pointerId: 1, screenX: 100, screenY: 100 + distance });
    // Later moves of a dragged press send nothing more.
    if (distance >= 7) fireEvent.pointerMove(button, { pointerId: 1, screenX: 130, screenY: 130 });
    fireEvent.pointerUp(button, { pointerId: 1 });
    fireEvent.click(button, { detail: 1 });
    await flush();
    expect(fake.calls.map((call) => call.command)).toEqual(expected);
    if (distance >= 7) expect(fake.calls[0]?.args).toEqual({ active: false, source: "pet" });
    else expect(fake.calls[0]?.args).toEqual({ section: "dashboard" });
  });

  it("ignores the secondary button, opens settings before adoption, and opens once for a keyboard click", async () => {
    const fake = bridge();
    render(<NativePet snapshot={snapshot({ adopted: false })} />);
    await flush();
    const button = screen.getByRole("button", { name: /点击打开手帐/ });
    fake.calls.length = 0;
    fireEvent.pointerDown(button, { button: 2, pointerId: 1, screenX: 0, screenY: 0 });
    fireEvent.pointerMove(button, { pointerId: 1, screenX: 50, screenY: 0 });
    fireEvent.pointerUp(button, { pointerId: 1 });
    await flush();
    expect(fake.commandsSent()).toEqual([]);
    fireEvent.click(button, { detail: 0 });
    await flush();
    expect(fake.calls).toEqual([{ command: "open_main", args: { section: "settings" } }]);
  });

  it("shows a refused gesture command in the alert", async () => {
    const fake = bridge();
    render(<NativePet snapshot={snapshot()} />);
    await flush();
    fake.rejectWith("privacy_locked: 桌面窗口状态暂不可用");
    fireEvent.click(screen.getByRole("button", { name: /点击打开手帐/ }), { detail: 0 });
    expect((await screen.findByRole("alert")).textContent).toBe("桌面窗口状态暂不可用");
  });

  it("follows activity events, lets an event win over the start-up reply, and rests under reduced motion", async () => {
    let answer!: (value: PetActivity) => void;
    const fake = bridge({ get_pet_activity: () => new Promise((done) => (answer = done)) });
    const { container, rerender } = render(<NativePet snapshot={snapshot()} />);
    await flush();
    act(() => fake.emit("pet_activity_changed", petActivityRecord({ activity: "run", facing: -1, active: true })));
    await act(async () => answer(petActivityRecord({ activity: "walk", facing: 1, active: true })));
    await flush();
    const frame = container.querySelector(".pet-motion-frame")!;
    expect([frame.getAttribute("data-activity"), frame.getAttribute("data-facing")]).toEqual(["run", "left"]);
    expect(container.querySelector(".pet-motion-trails")).not.toBeNull();
    expect(container.querySelector(".native-pet-tag")?.textContent).toBe("奔跑");

    rerender(<NativePet snapshot={snapshot({ settings: { reduceMotion: true } })} />);
    expect([frame.getAttribute("data-activity"), frame.getAttribute("data-facing")]).toEqual(["rest", "right"]);
    expect(container.querySelector(".pet-motion-trails, .pet-play-ball")).toBeNull();
    expect(container.querySelector(".native-pet-tag")?.textContent).toBe("奔跑");

    act(() => fake.emit("pet_activity_changed", petActivityRecord({ activity: "run", facing: -1, active: false })));
    rerender(<NativePet snapshot={snapshot({ state: "off" })} />);
    expect(frame.getAttribute("data-activity")).toBe("rest");
    expect(container.querySelector(".native-pet-tag")?.textContent).toBe("Lv. 3");
  });

  it("draws the pet again only when something it shows changes", async () => {
    const fake = bridge();
    const walking = (patch: Partial<PetActivity>) => petActivityRecord({ activity: "walk", active: true, ...patch });
    const shown = snapshot();
    const { rerender, container } = render(<NativePet snapshot={shown} />);
    await flush();
    act(() => fake.emit("pet_activity_changed", walking({ speed: 40 })));
    await flush();
    const settled = drawn.count;

    // Motion steps that only move the speed, the root's clock tick, and an equal snapshot read again.
    for (const speed of [41, 39.5, 40.2]) act(() => fake.emit("pet_activity_changed", walking({ speed })));
    rerender(<NativePet snapshot={shown} />);
    rerender(<NativePet snapshot={snapshot()} />);
    await flush();
    expect(drawn.count).toBe(settled);

    act(() => fake.emit("pet_activity_changed", walking({ facing: -1, speed: 40 })));
    rerender(<NativePet snapshot={snapshot({ equipment: { ...shown.equipment, skin: "skin.mint" } })} />);
    await flush();
    expect(container.querySelector(".pet-motion-frame")?.getAttribute("data-facing")).toBe("left");
    expect(drawn.count).toBe(settled + 1);
  });

  it("a hidden window does not poll and refreshes when shown", async () => {
    vi.useFakeTimers();
    let state: DocumentVisibilityState = "hidden";
    const visibility = vi.spyOn(document, "visibilityState", "get").mockImplementation(() => state);
    try {
      const fake = bridge();
      render(<NativePet snapshot={snapshot()} />);
      await flush();
      const reads = () => fake.calls.filter((call) => call.command === "list_daily_tasks").length;
      const first = reads();
      await act(async () => vi.advanceTimersByTime(TASK_POLL_MS * 5));
      expect(reads()).toBe(first);

      state = "visible";
      act(() => document.dispatchEvent(new Event("visibilitychange")));
      await flush();
      expect(reads()).toBe(first + 1);
      await act(async () => vi.advanceTimersByTime(TASK_POLL_MS));
      expect(reads()).toBe(first + 2);
    } finally {
      visibility.mockRestore();
    }
  });
});
