// How a catalogue entry sits on the pet: which slots it fills, whether it is worn now, and the
// character and outfit the stage and the cards draw for it.
import { normalizeCharacterId, type Equipment } from "../pet";
import { findItem, type CatalogItem, type Snapshot, type OutfitSlot } from "./model";

export const outfitSlots: readonly OutfitSlot[] = ["skin", "head", "neck", "face", "clothes"];

export function isOutfitSlot(slot: string | null | undefined): slot is OutfitSlot {
  return (outfitSlots as readonly (string | null | undefined)[]).includes(slot);
}

export const fitsCharacter = (item: CatalogItem, characterId: string) =>
  item.applicableCharacters.includes(characterId);

/** A set's components found in the catalogue, or the single itself; null when a component is unknown. */
function partsOf(item: CatalogItem, catalogue: readonly CatalogItem[]): { parts: CatalogItem[]; complete: boolean } {
  if (item.kind !== "set") return { parts: [item], complete: true };
  const parts = item.componentIds.map((id) => findItem(catalogue, id));
  const found = parts.filter((part): part is CatalogItem => part !== undefined);
  return { parts: found, complete: found.length === parts.length };
}

const wearsOn = (part: CatalogItem, characterId: string): part is CatalogItem & { slot: OutfitSlot } =>
  part.kind === "single" && isOutfitSlot(part.slot) && fitsCharacter(part, characterId);

/** A copy of the outfit with the entry's parts that fit the character put into their slots. */
export function applyItemToOutfit(
  item: CatalogItem | null | undefined,
  catalogue: readonly CatalogItem[],
  outfit: Equipment,
  characterId: string,
): Equipment {
  const next = { ...outfit };
  if (!item || item.kind === "character") return next;
  for (const part of partsOf(item, catalogue).parts) {
    if (wearsOn(part, characterId)) next[part.slot] = part.id;
  }
  return next;
}

export function isItemWorn(
  item: CatalogItem,
  catalogue: readonly CatalogItem[],
  outfit: Equipment,
  activeCharacterId: string,
): boolean {
  if (item.kind === "character") return item.characterId === activeCharacterId;
  if (!fitsCharacter(item, activeCharacterId)) return false;
  const { parts, complete } = partsOf(item, catalogue);
  return (
    complete &&
    parts.length > 0 &&
    parts.every((part) => wearsOn(part, activeCharacterId) && outfit[part.slot] === part.id)
  );
}

export interface Preview {
  characterId: string;
  equipment: Equipment;
  changed: boolean;
}

/** The character an entry is shown on when it does not fit the active one: the first it fits. */
function fittingCharacter(item: CatalogItem, activeCharacterId: string): string {
  if (item.kind === "character") return normalizeCharacterId(item.characterId);
  if (!fitsCharacter(item, activeCharacterId)) return normalizeCharacterId(item.applicableCharacters[0]);
  return activeCharacterId;
}

/** What the stage shows: the selected entry tried on, over the outfit of the character it is shown on. */
export function previewOutfit(
  item: CatalogItem | null | undefined,
  catalogue: readonly CatalogItem[],
  snapshot: Pick<Snapshot, "activeCharacterId" | "equipment" | "equipmentByCharacter">,
  defaultEquipment: Equipment,
): Preview {
  const active = snapshot.activeCharacterId;
  const characterId = item ? fittingCharacter(item, active) : active;
  const base =
    characterId === active ? snapshot.equipment : (snapshot.equipmentByCharacter[characterId] ?? defaultEquipment);
  const equipment = applyItemToOutfit(item, catalogue, base, characterId);
  const changed = characterId !== active || outfitSlots.some((slot) => equipment[slot] !== snapshot.equipment[slot]);
  return { characterId, equipment, changed };
}

/** What a product card draws: the entry on its character, over the default outfit. */
export function cardArt(
  item: CatalogItem,
  catalogue: readonly CatalogItem[],
  snapshot: Pick<Snapshot, "activeCharacterId" | "equipmentByCharacter">,
  defaultEquipment: Equipment,
): { characterId: string; equipment: Equipment } {
  const characterId = fittingCharacter(item, snapshot.activeCharacterId);
  const base =
    item.kind === "character" ? (snapshot.equipmentByCharacter[characterId] ?? defaultEquipment) : defaultEquipment;
  return { characterId, equipment: applyItemToOutfit(item, catalogue, base, characterId) };
}
