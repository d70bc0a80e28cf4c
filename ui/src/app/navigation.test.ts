import { describe, expect, it } from "vitest";
import { initialNavigation, nextNavigation, parseNavigationTarget } from "./navigation";

const UUID = "0F8FAD5B-D9CB-469F-A165-70867728950E";

describe("deep links", () => {
  it.each([
    ["daily-tasks:rule:water", { kind: "rule", id: "water" }],
    ["daily-tasks:rule:stretch", { kind: "rule", id: "stretch" }],
    ["daily-tasks:rule:Water", null],
    ["daily-tasks:rule:nap", null],
    [`daily-tasks:manual:${UUID}`, { kind: "manual", id: UUID }],
    [`DAILY-TASKS:MANUAL:${UUID.toLowerCase()}`, { kind: "manual", id: UUID.toLowerCase() }],
    [`daily-tasks:manual:${UUID.replaceAll("-", "")}`, null],
    [`daily-tasks:manual:${UUID}x`, null],
    ["daily-tasks", null],
  ])("%s", (text, target) => {
    expect(parseNavigationTarget(text)).toEqual(target);
  });
});

describe("navigation", () => {
  it("raises the key on every visit of the daily tasks and keeps the closet's mode", () => {
    let state = nextNavigation(initialNavigation, "daily-tasks");
    state = nextNavigation(state, "daily-tasks");
    expect(state).toMatchObject({ section: "daily-tasks", dailyTab: "health", navigationKey: 2, target: null });
    state = nextNavigation(state, "ledger");
    expect(state).toMatchObject({ section: "dress", closetMode: "ledger", navigationKey: 2 });
    state = nextNavigation(state, "dress");
    expect(state).toMatchObject({ section: "dress", closetMode: "ledger" });
  });

  it("opens a target on its tab and clears it on the next plain section", () => {
    let state = nextNavigation(initialNavigation, `daily-tasks:manual:${UUID}`);
    expect(state).toMatchObject({
      section: "daily-tasks",
      dailyTab: "manual",
      navigationKey: 1,
      target: { kind: "manual", id: UUID },
    });
    state = nextNavigation(state, "daily-tasks:rule:Water");
    expect(state).toMatchObject({ section: "daily-tasks", navigationKey: 1, target: null });
    state = nextNavigation(nextNavigation(state, "daily-tasks:rule:lunch"), "routine");
    expect(state).toMatchObject({ section: "routine", target: null });
    expect(nextNavigation(state, "manual-reminders")).toMatchObject({ section: "daily-tasks", dailyTab: "manual" });
  });
});
