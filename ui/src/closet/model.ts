// The records of the collection shop as the closet reads them, and the few snapshot fields it needs.
import type { Snapshot } from "../client/types";
import { defaultEquipment, type Equipment } from "../pet";

export type CatalogKind = "single" | "set" | "character";
export type OutfitSlot = "skin" | "head" | "neck" | "face" | "clothes";

export interface UnlockCondition {
  kind: "qualified_days" | "workday_streak";
  target: number;
}

export interface CatalogItem {
  id: string;
  name: string;
  slot: string;
  priceMinor: string;
  description: string;
  kind: CatalogKind;
  rarity: string;
  seriesId: string;
  applicableCharacters: string[];
  acquisition: string;
  unlockCondition: UnlockCondition | null;
  componentIds: string[];
  discountPercent: number;
  characterId: string | null;
}

export interface CollectionItemStatus {
  itemId: string;
  owned: boolean;
  compatible: boolean;
  canPurchase: boolean;
  claimable: boolean;
  missingComponentIds: string[];
  priceMinor: string;
  conditionProgress: number;
  conditionTarget: number;
  blockedReason?: string | null;
}

export interface Wallet {
  balanceMinor: string;
  earnedMinor: string;
  spentMinor: string;
}

/** What the closet reads of a snapshot. */
export interface ClosetSnapshot {
  revision: number;
  activeCharacterId: string;
  ownedCharacterIds: string[];
  equipment: Equipment;
  equipmentByCharacter: Record<string, Equipment>;
  wallet: Wallet;
  settings: { petName: string };
}

export interface CollectionStatus<S = ClosetSnapshot> {
  snapshot: S;
  items: CollectionItemStatus[];
}

/** The catalogue entry with this id, if the catalogue has one. */
export function findItem(catalogue: readonly CatalogItem[], id: string | null | undefined): CatalogItem | undefined {
  return id == null ? undefined : catalogue.find((item) => item.id === id);
}

/** The status of each entry by its id. */
export function statusById(status: CollectionStatus<unknown> | null): Map<string, CollectionItemStatus> {
  return new Map((status?.items ?? []).map((item) => [item.itemId, item]));
}

/** The closet's view of the shell's snapshot. */
export function readClosetSnapshot(snapshot: Snapshot): ClosetSnapshot {
  const fields = snapshot as unknown as Partial<ClosetSnapshot>;
  return {
    revision: fields.revision ?? 0,
    activeCharacterId: fields.activeCharacterId ?? "tolv",
    ownedCharacterIds: fields.ownedCharacterIds ?? [],
    equipment: fields.equipment ?? defaultEquipment,
    equipmentByCharacter: fields.equipmentByCharacter ?? {},
    wallet: fields.wallet ?? { balanceMinor: "0", earnedMinor: "0", spentMinor: "0" },
    settings: { petName: String(snapshot.settings.petName ?? "") },
  };
}
