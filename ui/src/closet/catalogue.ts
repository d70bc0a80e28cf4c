// Which catalogue entries the closet lists: the tab, the filter record and the text search (the
// shared `paginate` cuts the list into pages of four).
import { characterName, acquisitionLabels, labelOf, ownershipLabels, rarityLabels, seriesLabels } from "./labels";
import type { CatalogItem, CatalogKind, CollectionStatus } from "./model";

export interface ClosetFilters {
  character: string;
  slot: string;
  rarity: string;
  series: string;
  acquisition: string;
  ownership: string;
}

export type FilterField = keyof ClosetFilters;

export const defaultClosetFilters = (): ClosetFilters => ({
  character: "all",
  slot: "all",
  rarity: "all",
  series: "all",
  acquisition: "all",
  ownership: "all",
});

/** Entry id → owned, from the latest status; empty before the first status. */
export type OwnershipMap = ReadonlyMap<string, boolean>;

export function ownershipMap(status: CollectionStatus | null | undefined): OwnershipMap {
  return new Map((status?.items ?? []).map((item) => [item.itemId, item.owned]));
}

const passes = (filter: string, value: string) => filter === "all" || filter === value;

export function filterCatalogue(
  entries: readonly CatalogItem[],
  kind: CatalogKind,
  filters: ClosetFilters,
  owned: OwnershipMap,
): CatalogItem[] {
  return entries.filter(
    (item) =>
      item.kind === kind &&
      (filters.character === "all" || item.applicableCharacters.includes(filters.character)) &&
      (kind !== "single" || passes(filters.slot, item.slot)) &&
      passes(filters.rarity, item.rarity) &&
      passes(filters.series, item.seriesId) &&
      passes(filters.acquisition, item.acquisition) &&
      // An entry without a status is neither owned nor unowned yet.
      (filters.ownership === "all" || (owned.has(item.id) && owned.get(item.id) === (filters.ownership === "owned"))),
  );
}

/** The comparison form of a text: full-width forms folded, ends trimmed, lower case. */
export function normalizeSearchText(text: string): string {
  return text.normalize("NFKC").trim().toLowerCase();
}

export function searchCatalogue(entries: readonly CatalogItem[], query: string): CatalogItem[] {
  const needle = normalizeSearchText(query);
  if (needle === "") return [...entries];
  return entries.filter(
    (item) =>
      normalizeSearchText(item.name).includes(needle) || normalizeSearchText(item.description ?? "").includes(needle),
  );
}

/** The entries listed before paging: the tab's filter, then the search. */
export function listCatalogue(
  entries: readonly CatalogItem[],
  kind: CatalogKind,
  filters: ClosetFilters,
  owned: OwnershipMap,
  search: string,
): CatalogItem[] {
  return searchCatalogue(filterCatalogue(entries, kind, filters, owned), search);
}

export interface FilterChip {
  field: FilterField;
  label: string;
  ariaLabel: string;
}

const chipFields: ReadonlyArray<readonly [FilterField, string]> = [
  ["character", "角色"],
  ["rarity", "稀有度"],
  ["series", "系列"],
  ["acquisition", "获取"],
  ["ownership", "拥有"],
];

function chipLabel(field: FilterField, value: string): string {
  if (field === "character") return characterName(value);
  if (field === "rarity") return labelOf(rarityLabels, value);
  if (field === "series") return labelOf(seriesLabels, value);
  return labelOf([...acquisitionLabels, ...ownershipLabels], value);
}

/** The applied filters shown as chips; "owned" is shown by the owned switch instead. */
export function activeChips(filters: ClosetFilters): FilterChip[] {
  return chipFields
    .filter(([field]) => filters[field] !== "all" && !(field === "ownership" && filters.ownership === "owned"))
    .map(([field, fieldLabel]) => {
      const label = chipLabel(field, filters[field]);
      return { field, label, ariaLabel: `清除${fieldLabel}筛选：${label}` };
    });
}
