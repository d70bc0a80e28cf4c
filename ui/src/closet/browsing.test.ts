import { describe, expect, it } from "vitest";
import { browse, initialBrowsing, rovingIndex, type Browsing, type BrowsingEvent } from "./browsing";
import { defaultClosetFilters } from "./catalogue";

const run = (state: Browsing, ...events: BrowsingEvent[]) => events.reduce(browse, state);

describe("browsing", () => {
  it("opens the wardrobe on owned entries, while clearing everything returns to all", () => {
    const wardrobe = initialBrowsing("wardrobe");
    expect(wardrobe.filters.ownership).toBe("owned");
    const cleared = run(wardrobe, { type: "search", text: "帽" }, { type: "page", page: 3 }, { type: "clear-all" });
    expect(cleared).toMatchObject({ filters: defaultClosetFilters(), search: "", page: 1 });
  });

  it("keeps the tab across a mode change but resets filters, search and page", () => {
    const state = run(
      initialBrowsing("shop"),
      { type: "tab", kind: "set" },
      { type: "search", text: "龙" },
      { type: "page", page: 2 },
      { type: "mode", mode: "wardrobe" },
    );
    expect(state).toMatchObject({ kind: "set", search: "", page: 1, filters: { ownership: "owned" } });
  });

  it("resets the slot when another tab is chosen", () => {
    const state = run(initialBrowsing("shop"), { type: "slot", slot: "head" }, { type: "tab", kind: "character" });
    expect(state.filters.slot).toBe("all");
  });

  it("edits a copy in the drawer: reset keeps the rail's slot, apply takes it, cancel drops it", () => {
    const opened = run(
      initialBrowsing("shop"),
      { type: "slot", slot: "neck" },
      { type: "clear-chip", field: "rarity" },
      { type: "open-drawer" },
      { type: "edit-pending", filters: { ...defaultClosetFilters(), rarity: "rare", slot: "neck" } },
    );
    expect(opened.filters.rarity).toBe("all");
    const reset = browse(opened, { type: "reset-pending" });
    expect(reset.pending).toEqual({ ...defaultClosetFilters(), slot: "neck" });
    const cancelled = browse(opened, { type: "close-drawer" });
    expect(cancelled).toMatchObject({ drawerOpen: false, filters: opened.filters });
    const applied = run(opened, { type: "page", page: 2 }, { type: "apply" });
    expect(applied).toMatchObject({ drawerOpen: false, page: 1, filters: { rarity: "rare", slot: "neck" } });
  });

  it("shows an unowned character in the character tab with default filters and no search", () => {
    const state = run(
      initialBrowsing("wardrobe"),
      { type: "search", text: "猫" },
      { type: "page", page: 2 },
      { type: "show-character" },
    );
    expect(state).toMatchObject({ kind: "character", filters: defaultClosetFilters(), search: "", page: 1 });
  });
});

describe("rovingIndex", () => {
  it.each([
    ["ArrowRight", 2, true, 0],
    ["ArrowLeft", 0, true, 2],
    ["ArrowRight", 2, false, 2],
    ["ArrowLeft", 0, false, 0],
    ["Home", 2, false, 0],
    ["End", 0, true, 2],
    ["Enter", 1, true, null],
  ])("%s from %i (wrapping: %s) goes to %s", (key, index, wrap, expected) => {
    expect(rovingIndex(key, index, 3, wrap)).toBe(expected);
  });
});
