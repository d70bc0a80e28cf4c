import { describe, expect, it } from "vitest";
import { defaultEquipment } from "../pet";
import { catalogue, item, lilac, snapshot } from "./__fixtures__/catalogue";
import type { CatalogItem } from "./model";
import { applyItemToOutfit, cardArt, isItemWorn, previewOutfit } from "./outfit";

const brokenSet: CatalogItem = { ...item("set.daily"), id: "set.broken", componentIds: ["head.beret", "head.gone"] };

describe("applyItemToOutfit", () => {
  it("puts a set's known parts into their slots and skips ids the catalogue lacks", () => {
    const outfit = applyItemToOutfit(brokenSet, catalogue, lilac, "tolv");
    expect(outfit).toEqual({ ...lilac, head: "head.beret" });
    expect(lilac.head).toBeNull();
  });

  it("leaves the outfit as it is for a character entry and for a part that does not fit", () => {
    expect(applyItemToOutfit(item("character.cat"), catalogue, lilac, "tolv")).toEqual(lilac);
    expect(applyItemToOutfit(item("clothes.wing"), catalogue, lilac, "cat")).toEqual(lilac);
  });
});

describe("isItemWorn", () => {
  const wearing = { ...lilac, head: "head.beret", clothes: "clothes.cardigan", face: "face.round" };
  it.each([
    ["the worn single", item("head.beret"), wearing, "tolv", true],
    ["a single of another slot", item("neck.caramel"), wearing, "tolv", false],
    ["a set with every part on", item("set.daily"), wearing, "tolv", true],
    ["a set with one part off", item("set.daily"), { ...wearing, face: null }, "tolv", false],
    ["a set with a part unknown to the catalogue", brokenSet, wearing, "tolv", false],
    [
      "an entry that does not fit the active character",
      item("clothes.wing"),
      { ...lilac, clothes: "clothes.wing" },
      "cat",
      false,
    ],
    ["the active character", item("character.cat"), lilac, "cat", true],
    ["another character", item("character.cat"), lilac, "tolv", false],
  ])("%s", (_what, entry, outfit, active, worn) => {
    expect(isItemWorn(entry, catalogue, outfit, active)).toBe(worn);
  });
});

describe("previewOutfit", () => {
  const onCat = snapshot({
    activeCharacterId: "cat",
    equipment: { ...lilac, head: "head.beret" },
    equipmentByCharacter: { cat: { ...lilac, head: "head.beret" }, tolv: { ...lilac, face: "face.round" } },
  });

  it("shows a wearable that does not fit on the first character it fits, over that character's outfit", () => {
    expect(previewOutfit(item("clothes.wing"), catalogue, onCat, defaultEquipment)).toEqual({
      characterId: "tolv",
      equipment: { ...lilac, face: "face.round", clothes: "clothes.wing" },
      changed: true,
    });
  });

  it("shows a character without a saved outfit in the default one", () => {
    const preview = previewOutfit(item("character.dog"), catalogue, onCat, defaultEquipment);
    expect(preview).toEqual({ characterId: "dog", equipment: defaultEquipment, changed: true });
  });

  it("counts a try-on on the active character as changed only when a slot differs", () => {
    const worn = previewOutfit(item("head.beret"), catalogue, onCat, defaultEquipment);
    expect(worn.changed).toBe(false);
    const other = previewOutfit(item("neck.caramel"), catalogue, onCat, defaultEquipment);
    expect(other).toMatchObject({
      characterId: "cat",
      equipment: { ...lilac, head: "head.beret", neck: "neck.caramel" },
      changed: true,
    });
    expect(previewOutfit(null, catalogue, onCat, defaultEquipment)).toEqual({
      characterId: "cat",
      equipment: onCat.equipment,
      changed: false,
    });
  });
});

describe("cardArt", () => {
  it("draws a wearable on the default outfit and a character in its own saved outfit", () => {
    const onCat = snapshot({
      activeCharacterId: "cat",
      equipmentByCharacter: { cat: { ...lilac, head: "head.dragon" } },
    });
    expect(cardArt(item("neck.caramel"), catalogue, onCat, defaultEquipment)).toEqual({
      characterId: "cat",
      equipment: { ...lilac, neck: "neck.caramel" },
    });
    expect(cardArt(item("clothes.wing"), catalogue, onCat, defaultEquipment).characterId).toBe("tolv");
    expect(cardArt(item("character.cat"), catalogue, onCat, defaultEquipment).equipment.head).toBe("head.dragon");
  });
});
