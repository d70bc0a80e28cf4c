import { describe, expect, it } from "vitest";
import { catalogue, item, snapshot } from "./__fixtures__/catalogue";
import {
  activeChips,
  defaultClosetFilters,
  filterCatalogue,
  ownershipMap,
  searchCatalogue,
  type ClosetFilters,
} from "./catalogue";
import type { CatalogKind } from "./model";
import { status } from "./__fixtures__/catalogue";

const ids = (entries: { id: string }[]) => entries.map((entry) => entry.id);
const filters = (extra: Partial<ClosetFilters>): ClosetFilters => ({ ...defaultClosetFilters(), ...extra });

describe("filterCatalogue", () => {
  const owned = ownershipMap({
    snapshot: snapshot(),
    items: [status("skin.lilac", { owned: true }), status("skin.peach"), status("character.tolv", { owned: true })],
  });

  it.each<[string, CatalogKind, Partial<ClosetFilters>, ReadonlyMap<string, boolean>, string[]]>([
    ["a slot within singles", "single", { slot: "skin" }, owned, ["skin.lilac", "skin.peach", "skin.night"]],
    ["the slot never narrows another tab", "set", { slot: "head" }, owned, ["set.daily"]],
    ["a character applies to characters too", "character", { character: "cat" }, owned, ["character.cat"]],
    ["a character applies to wearables", "single", { character: "moonbud", rarity: "rare" }, owned, ["skin.night"]],
    ["series and acquisition", "single", { series: "dragon", acquisition: "coin" }, owned, ["head.dragon"]],
    ["owned", "single", { ownership: "owned" }, owned, ["skin.lilac"]],
    ["unowned needs a status", "single", { ownership: "unowned" }, owned, ["skin.peach"]],
    ["owned with no status yet", "single", { ownership: "owned" }, new Map(), []],
    ["unowned with no status yet", "single", { ownership: "unowned" }, new Map(), []],
  ])("%s", (_what, kind, extra, map, expected) => {
    expect(ids(filterCatalogue(catalogue, kind, filters(extra), map))).toEqual(expected);
  });

  it("lists every entry of the tab with all filters open, in catalogue order", () => {
    expect(ids(filterCatalogue(catalogue, "character", defaultClosetFilters(), new Map()))).toEqual([
      "character.tolv",
      "character.cat",
      "character.dog",
      "character.moonbud",
    ]);
  });
});

describe("searchCatalogue", () => {
  const withLatin = [
    { ...item("head.beret"), name: "Beret 贝雷帽" },
    { ...item("face.round"), description: "ROUND glasses 2026" },
    item("skin.peach"),
  ];

  it.each([
    ["only spaces list everything", "   ", ["head.beret", "face.round", "skin.peach"]],
    ["full-width letters find their ASCII form", "ＢＥＲＥＴ", ["head.beret"]],
    ["case never matters, descriptions count", "round", ["face.round"]],
    ["full-width digits and the ideographic space", "\u3000２０２６", ["face.round"]],
    ["ids are not searched", "skin.peach", []],
    ["a Chinese word in a description", "桃粉", ["skin.peach"]],
  ])("%s", (_what, query, expected) => {
    expect(ids(searchCatalogue(withLatin, query))).toEqual(expected);
  });
});

describe("activeChips", () => {
  it("shows each set field but the owned switch's value, in field order, with its label", () => {
    const chips = activeChips(
      filters({ ownership: "unowned", character: "nobody", rarity: "rare", slot: "head", acquisition: "gift" }),
    );
    expect(chips.map((chip) => [chip.label, chip.ariaLabel])).toEqual([
      ["棉棉", "清除角色筛选：棉棉"],
      ["稀有", "清除稀有度筛选：稀有"],
      ["gift", "清除获取筛选：gift"],
      ["未拥有", "清除拥有筛选：未拥有"],
    ]);
    expect(activeChips(filters({ ownership: "owned" }))).toEqual([]);
  });
});
