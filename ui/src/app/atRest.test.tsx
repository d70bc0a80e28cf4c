// The four windows at rest: a hidden window keeps no timer at all (it neither ticks nor polls) and
// reads at once when it is shown; in a shown main window a clock tick renders the countdown and
// nothing else, and a load that brings equal values renders none of the sections showing them.
import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import type { Snapshot } from "../client/wire";
import { FakeBridge } from "../client/testing/fakeBridge";
import {
  dailyTaskRecord,
  dailyTasksRecord,
  lockedStatus,
  petActivityRecord,
  snapshotRecord,
} from "../client/testing/records";
import { installDialogPolyfill } from "../controls/testing/dialogPolyfill";
import { PrivacyProvider } from "../privacy/PrivacyProvider";
import { App } from "./App";

// Counts the drawings of the pet and the formatting of the growth and progress percentages: each
// stands for a big section of the dashboard having rendered.
const counted = vi.hoisted(() => ({ pet: 0, percent: 0 }));
vi.mock("../pet", async (original) => {
  const pet = await original<typeof import("../pet")>();
  return {
    ...pet,
    PetArt: (props: Parameters<typeof pet.PetArt>[0]) => {
      counted.pet += 1;
      return pet.PetArt(props);
    },
  };
});
vi.mock("../format", async (original) => {
  const format = await original<typeof import("../format")>();
  return {
    ...format,
    formatPercent: (value: number) => {
      counted.percent += 1;
      return format.formatPercent(value);
    },
  };
});

let visibility: DocumentVisibilityState = "visible";
Object.defineProperty(document, "visibilityState", { configurable: true, get: () => visibility });
const setVisibility = (next: DocumentVisibilityState) => {
  visibility = next;
  act(() => void document.dispatchEvent(new Event("visibilitychange")));
};

const T0 = Date.parse("2026-03-02T02:32:00.000Z"); // 10:32 in Shanghai
const privacy = lockedStatus(1);
const snapshot = (patch: Partial<Snapshot> = {}) =>
  snapshotRecord({
    now: new Date(T0).toISOString(),
    countdownSeconds: 3725,
    earnedTodayMinor: null,
    earnedMonthMinor: null,
    perMinuteMinor: null,
    hourlyMinor: null,
    dailyTargetMinor: null,
    settings: { salaryMinor: null },
    ...patch,
  });
let current: Snapshot;

function bridge(kind: string) {
  return new FakeBridge(
    {
      get_privacy_status: () => privacy,
      get_snapshot: () => ({ data: current, privacy }),
      get_catalog: () => ({ data: [], privacy }),
      get_pet_visible: () => true,
      get_pet_activity: () => petActivityRecord(),
      list_daily_tasks: () => ({ data: dailyTasksRecord({ tasks: [dailyTaskRecord()] }), privacy }),
      list_manual_reminders: () => [],
      get_reminder_delivery: () => ({
        data: { generation: 0, task: null, work: null, manual: null, resolution: null },
        privacy,
      }),
      reminder_delivery_interacting: () => null,
    },
    kind,
  ).install();
}

const flush = () =>
  act(async () => {
    for (let i = 0; i < 20; i += 1) await Promise.resolve();
  });

const mount = async (kind: string) => {
  render(
    <PrivacyProvider>
      <App kind={kind} />
    </PrivacyProvider>,
  );
  await flush();
};

beforeAll(installDialogPolyfill);
beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "setInterval", "clearInterval", "Date"] });
  vi.setSystemTime(T0);
  current = snapshot();
});
afterEach(() => {
  cleanup();
  FakeBridge.outsideShell();
  visibility = "visible";
  vi.useRealTimers();
  delete document.documentElement.dataset.window;
});

describe("a hidden window", () => {
  it.each([
    ["main", ["get_snapshot"]],
    ["pet", ["get_snapshot", "list_daily_tasks"]],
    ["hover", ["get_snapshot", "list_daily_tasks", "list_manual_reminders"]],
    ["reminder", ["get_snapshot", "get_reminder_delivery"]],
  ])("%s: does not poll or tick, and refreshes when shown", async (kind, reads) => {
    visibility = "hidden";
    const fake = bridge(kind);
    await mount(kind);
    const counts = () => reads.map((command) => fake.calls.filter((call) => call.command === command).length);
    const first = counts();

    // Not one timer is left running, whatever it would be for.
    expect(vi.getTimerCount()).toBe(0);
    await act(async () => vi.advanceTimersByTime(60_000));
    expect(counts()).toEqual(first);

    setVisibility("visible");
    await flush();
    expect(counts()).toEqual(first.map((count) => count + 1));
    expect(vi.getTimerCount()).toBeGreaterThan(0);

    setVisibility("hidden");
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("the dashboard, shown", () => {
  const countdown = () => document.querySelector(".countdown-time")?.textContent;

  it("renders only its countdown on a clock tick, and only what changed on a load", async () => {
    vi.setSystemTime(T0 + 500);
    bridge("main");
    await mount("main");
    expect(screen.getByRole("main", { name: "活跃概览内容" })).toBeTruthy();
    expect(countdown()).toBe("01:02:05");
    const drawn = { ...counted };

    await act(async () => vi.advanceTimersByTime(1_000));
    expect(countdown()).toBe("01:02:04");
    await act(async () => vi.advanceTimersByTime(2_000));
    expect(countdown()).toBe("01:02:02");
    expect(counted).toEqual(drawn);

    // A load 10 s on: new records, equal in everything but the clock values.
    current = snapshot({ now: new Date(T0 + 10_000).toISOString(), countdownSeconds: 3715 });
    await act(async () => vi.advanceTimersByTime(7_000));
    await flush();
    expect(countdown()).toBe("01:01:55");
    expect(counted.pet).toBe(drawn.pet);
    // The countdown card renders for its new values and formats its progress again; the growth
    // section, whose record is equal, does not.
    expect(counted.percent - drawn.percent).toBe(2);
  });
});
