// The records of the collection shop as the closet reads them.
import type { CatalogItem, CollectionItemStatus, CollectionStatus } from "../client/wire";

export type {
  CatalogItem,
  CollectionItemStatus,
  CollectionStatus,
  Equipment,
  Snapshot,
  Wallet,
  WalletEntryView,
} from "../client/wire";

export type CatalogKind = "single" | "set" | "character";
export type OutfitSlot = "skin" | "head" | "neck" | "face" | "clothes";

/** The catalogue entry with this id, if the catalogue has one. */
export function findItem(catalogue: readonly CatalogItem[], id: string | null | undefined): CatalogItem | undefined {
  return id == null ? undefined : catalogue.find((item) => item.id === id);
}

/** The status of each entry by its id; empty before the first status. */
export function statusById(status: CollectionStatus | null | undefined): Map<string, CollectionItemStatus> {
  return new Map((status?.items ?? []).map((item) => [item.itemId, item]));
}
