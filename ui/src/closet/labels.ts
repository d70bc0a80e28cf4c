// The closet's words for catalogue values, shared by the filters, the cards and the details.
import { characterDisplayName, normalizeCharacterId } from "../pet";
import type { CatalogKind, OutfitSlot } from "./model";

export const tabLabels: ReadonlyArray<readonly [CatalogKind, string]> = [
  ["single", "单件"],
  ["set", "套装"],
  ["character", "角色"],
];

/** Slots in the order the rail and the outfit list show them. */
export const slotLabels: ReadonlyArray<readonly [OutfitSlot, string]> = [
  ["head", "帽子"],
  ["clothes", "衣服"],
  ["neck", "围巾"],
  ["face", "眼镜"],
  ["skin", "皮肤"],
];

export const rarityLabels: ReadonlyArray<readonly [string, string]> = [
  ["common", "普通"],
  ["rare", "稀有"],
  ["limited", "限定"],
];

export const seriesLabels: ReadonlyArray<readonly [string, string]> = [
  ["daily", "日常"],
  ["dragon", "龙年限定"],
  ["festival", "端午限定"],
];

export const acquisitionLabels: ReadonlyArray<readonly [string, string]> = [
  ["coin", "装扮币"],
  ["condition", "陪伴解锁"],
  ["initial", "直接可用"],
];

export const ownershipLabels: ReadonlyArray<readonly [string, string]> = [
  ["owned", "已拥有"],
  ["unowned", "未拥有"],
];

/** The label of a value in one of the tables above, or the value itself when the table has none. */
export function labelOf(table: ReadonlyArray<readonly [string, string]>, value: string): string {
  return table.find(([key]) => key === value)?.[1] ?? value;
}

/** A character's display name; an id outside the list is named as the default character. */
export function characterName(id: string | null | undefined): string {
  return characterDisplayName(normalizeCharacterId(id)) ?? "";
}
