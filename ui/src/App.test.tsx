import { describe, expect, it } from "vitest";
import { readWindowKind } from "./windowKind";

// The root's views, loading and navigation are tested beside it in app/.
describe("the page entry", () => {
  it.each([
    ["", "main"],
    ["?window=", "main"],
    ["?window=pet", "pet"],
    ["?window=hover", "hover"],
    ["?window=x", "x"],
  ])("reads the window kind of %j as %s", (search, kind) => {
    expect(readWindowKind(search)).toBe(kind);
  });
});
