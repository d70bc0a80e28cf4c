import { describe, expect, it } from "vitest";
import { dailyTaskRecord, dailyTasksRecord, manualReminderRecord } from "../client/testing/records";
import { createHoverControls } from "./hoverControls";
import { crossesItemBoundary, selectRecentItems } from "./recentItems";

function deferred() {
  let resolve!: () => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<void>((done, fail) => ((resolve = done), (reject = fail)));
  return { promise, resolve, reject };
}

function controls() {
  const sent: string[] = [];
  const pinned: boolean[] = [];
  const pins: Array<ReturnType<typeof deferred>> = [];
  const closes: Array<ReturnType<typeof deferred>> = [];
  const hover = createHoverControls({
    pin: (value) => {
      sent.push(`pin ${value}`);
      const d = deferred();
      pins.push(d);
      return d.promise;
    },
    close: () => {
      sent.push("close");
      const d = deferred();
      closes.push(d);
      return d.promise;
    },
    onPinned: (value) => pinned.push(value),
    onBusy: () => undefined,
  });
  return { hover, sent, pinned, pins, closes };
}

const tick = () => new Promise((done) => setTimeout(done, 0));

describe("pin and close of the hover panel", () => {
  it("a close during a pin drops the pin's result, and a pinned event before re-entering is ignored", async () => {
    const { hover, sent, pinned, pins, closes } = controls();
    const pin = hover.pin(true);
    await tick();
    const close = hover.close();
    pins[0]!.resolve();
    await pin;
    await tick();
    closes[0]!.resolve();
    await close;
    expect(sent).toEqual(["pin true", "close"]);
    expect(pinned).toEqual([false]);
    hover.receivePinned(true);
    expect(hover.canActivate()).toBe(false);
    await hover.pin(true);
    expect(sent).toEqual(["pin true", "close"]);
    expect(hover.enter()).toBe(true);
    hover.receivePinned(true);
    expect(pinned).toEqual([false, true]);
  });

  it("a pin queued behind a close sends nothing, and a failed close leaves the panel usable", async () => {
    const { hover, sent, closes } = controls();
    const close = hover.close();
    expect(hover.close()).toBe(close);
    expect(hover.enter()).toBe(false);
    await tick();
    closes[0]!.reject("关闭失败");
    await expect(close).rejects.toBe("关闭失败");
    expect(hover.canActivate()).toBe(true);
    expect(sent).toEqual(["close"]);
  });
});

describe("recent items", () => {
  const t = Date.parse("2026-03-02T02:30:00Z");
  const iso = (minutes: number) => new Date(t + minutes * 60_000).toISOString();
  const task = (id: string, templateId: string, from: number, to: number) =>
    dailyTaskRecord({
      id,
      templateId,
      status: "pending",
      enabled: true,
      availableAt: iso(from),
      expiresAt: iso(to),
      dueAt: iso(from),
    });
  const list = dailyTasksRecord({
    now: iso(0),
    workingDay: true,
    schedule: {
      enabled: true,
      templates: [
        { id: "water", enabled: true, time: "10:30", intervalMinutes: 60 },
        { id: "lunch", enabled: false, time: "11:30", intervalMinutes: null },
      ],
    },
    tasks: [
      task("w1", "water", -30, 30),
      task("w2", "water", -10, 50),
      task("w3", "water", -60, 0),
      task("l1", "lunch", 5, 60),
    ],
  });
  const reminders = [
    manualReminderRecord({ id: "r1", title: "旧", status: "pending", dueAt: iso(-600), revision: 1 }),
    manualReminderRecord({ id: "r2", title: "一", status: "pending", dueAt: iso(20), revision: 1 }),
    manualReminderRecord({ id: "r2", title: "二", status: "cancelled", dueAt: iso(20), revision: 2 }),
    manualReminderRecord({ id: "r3", title: "晚", status: "pending", dueAt: iso(61), revision: 1 }),
  ];

  it("keeps one current item per template (the latest due), overdue reminders, and the latest revision", () => {
    const { pendingCount, pending } = selectRecentItems(list, reminders, t);
    expect(pendingCount).toBe(2);
    expect(pending.map((item) => [item.key, item.current])).toEqual([
      ["manual:r1", true],
      ["health:w2", true],
    ]);
    expect(selectRecentItems(list, reminders, Number.NaN).pendingCount).toBe(0);
  });

  it("reads again when an item enters the hour, becomes due or expires, and when time goes back", () => {
    expect(crossesItemBoundary(list, reminders, t + 60_000, t + 61_000)).toBe(false);
    expect(crossesItemBoundary(list, reminders, t + 50 * 60_000 - 1, t + 50 * 60_000)).toBe(true);
    expect(crossesItemBoundary(null, reminders, t + 1, t)).toBe(true);
    expect(crossesItemBoundary(null, [reminders[3]!], t, t + 1_000)).toBe(false);
    expect(crossesItemBoundary(null, [reminders[3]!], t + 59_000, t + 60_000)).toBe(true);
  });
});
