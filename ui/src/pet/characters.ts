// The characters the page knows, in the order every page lists them.
export const characterIds = ["tolv", "cat", "cat-mochi", "cat-ragdoll", "cat-bluebell", "dog", "moonbud"] as const;

export type CharacterId = (typeof characterIds)[number];

export const characterNames: Readonly<Record<CharacterId, string>> = {
  tolv: "棉棉",
  cat: "奶油橘",
  "cat-mochi": "糯米团",
  "cat-ragdoll": "可可布偶",
  "cat-bluebell": "蓝瞳布偶",
  dog: "可可",
  moonbud: "月芽兽",
};

export function isCharacterId(id: string): id is CharacterId {
  return (characterIds as readonly string[]).includes(id);
}

export function normalizeCharacterId(id: string | null | undefined): CharacterId {
  return id != null && isCharacterId(id) ? id : "tolv";
}

export function characterDisplayName(id: string): string | undefined {
  return isCharacterId(id) ? characterNames[id] : undefined;
}

export type CatCharacterId = "cat" | "cat-mochi" | "cat-ragdoll" | "cat-bluebell";

export function isCatCharacter(id: string): id is CatCharacterId {
  return id === "cat" || id === "cat-mochi" || id === "cat-ragdoll" || id === "cat-bluebell";
}

// The outfit as the back end sends it: the skin is always set, the other slots
// hold an item id or null.
export interface Equipment {
  skin: string;
  head: string | null;
  neck: string | null;
  face: string | null;
  clothes: string | null;
}

export const defaultEquipment: Readonly<Equipment> = Object.freeze({
  skin: "skin.lilac",
  head: null,
  neck: null,
  face: null,
  clothes: null,
});
