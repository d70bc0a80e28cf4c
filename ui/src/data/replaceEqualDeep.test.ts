import { describe, expect, it } from "vitest";
import { replaceEqualDeep } from "./replaceEqualDeep";

describe("structural sharing of a record read again", () => {
  const previous = {
    now: "10:00:00",
    equipment: { skin: "skin.mint", items: ["hat", "scarf"] },
    growth: { level: 2, points: 10 },
    list: [{ id: 1 }, { id: 2 }],
  };

  it("keeps every equal part and makes new objects only along the changed paths", () => {
    const next = replaceEqualDeep(previous, {
      now: "10:00:10",
      equipment: { skin: "skin.mint", items: ["hat", "scarf"] },
      growth: { level: 2, points: 11 },
      list: [{ id: 1 }, { id: 3 }],
    });
    expect(next).not.toBe(previous);
    expect(next.equipment).toBe(previous.equipment);
    expect(next.growth).not.toBe(previous.growth);
    expect(next.growth).toEqual({ level: 2, points: 11 });
    expect(next.list[0]).toBe(previous.list[0]);
    expect(next.list[1]).toEqual({ id: 3 });
    expect(next.now).toBe("10:00:10");
  });

  it.each([
    ["an equal record", { ...previous }, true],
    ["an added key", { ...previous, extra: null }, false],
    ["a missing key", { now: previous.now, equipment: previous.equipment, growth: previous.growth }, false],
    ["a key replaced by one of another name", { ...previous, list: undefined, other: previous.list }, false],
    ["a longer list", { ...previous, list: [...previous.list, { id: 3 }] }, false],
    ["null for an object", { ...previous, growth: null }, false],
  ])("%s comes back as the previous object: %s", (_, next, same) => {
    const shared = replaceEqualDeep(previous, next);
    expect(shared === previous).toBe(same);
    expect(shared).toEqual(next);
  });
});
