// A small catalogue in the back end's shapes: enough entries of each kind for the closet's rules.
import { catalogItemRecord, snapshotRecord } from "../../client/testing/records";
import type { CatalogItem, CollectionItemStatus, Equipment, Snapshot } from "../model";

const everyone = ["tolv", "cat", "cat-mochi", "cat-ragdoll", "cat-bluebell", "dog", "moonbud"];
const wearers = everyone.filter((id) => id !== "moonbud");

function single(id: string, name: string, priceMinor: string, extra: Partial<CatalogItem> = {}): CatalogItem {
  return catalogItemRecord({
    id,
    name,
    slot: id.split(".")[0]!,
    priceMinor,
    description: "收藏喜欢的样子，陪伴日常。",
    kind: "single",
    rarity: "common",
    seriesId: "daily",
    applicableCharacters: wearers,
    acquisition: "coin",
    unlockCondition: null,
    componentIds: [],
    discountPercent: 100,
    characterId: null,
    assetKey: id,
    ...extra,
  });
}

function character(id: string, name: string, acquisition: string): CatalogItem {
  return single(`character.${id}`, name, "0", {
    slot: "character",
    kind: "character",
    applicableCharacters: [id],
    acquisition,
    characterId: id,
    description: acquisition === "initial" ? "默认拥有，可直接切换来陪伴你。" : "完成健康陪伴条件后领取，不扣装扮币。",
    unlockCondition: acquisition === "condition" ? { kind: "workday_streak", target: 5 } : null,
  });
}

export const catalogue: CatalogItem[] = [
  single("skin.lilac", "云朵初见", "0", { acquisition: "initial", applicableCharacters: everyone }),
  single("skin.peach", "蜜桃奶霜", "68000", {
    applicableCharacters: everyone,
    description: "给平凡日常添一点温暖的桃粉。",
  }),
  single("skin.night", "星河晚安", "128000", { rarity: "rare", applicableCharacters: everyone }),
  single("head.beret", "奶霜贝雷帽", "12000", { description: "小小的画家，收藏工作日的灵感。" }),
  single("face.round", "圆圆眼镜", "8000"),
  single("neck.caramel", "焦糖围巾", "18000"),
  single("clothes.cardigan", "云朵针织衫", "16000"),
  single("clothes.wing", "星夜羽翼披肩", "30000", { rarity: "rare", applicableCharacters: ["tolv"] }),
  single("head.dragon", "小青龙头冠", "22000", { rarity: "limited", seriesId: "dragon" }),
  single("neck.weekly", "周陪伴 · 星星围巾", "0", {
    rarity: "rare",
    acquisition: "condition",
    unlockCondition: { kind: "workday_streak", target: 5 },
  }),
  character("tolv", "棉棉", "initial"),
  character("cat", "奶油橘", "initial"),
  character("dog", "狗狗 · 可可", "condition"),
  character("moonbud", "月芽兽", "condition"),
  single("set.daily", "奶油书房套装", "30600", {
    slot: "set",
    kind: "set",
    componentIds: ["head.beret", "clothes.cardigan", "face.round"],
    discountPercent: 85,
  }),
];

export const item = (id: string): CatalogItem => {
  const found = catalogue.find((entry) => entry.id === id);
  if (!found) throw new Error(`no fixture entry ${id}`);
  return found;
};

export const lilac: Equipment = { skin: "skin.lilac", head: null, neck: null, face: null, clothes: null };

/** A wallet holding `balanceMinor`, all of it earned with care tasks. */
export const wallet = (balanceMinor: string) => ({
  balanceMinor,
  earnedMinor: balanceMinor,
  spentMinor: "0",
  taskEarnedMinor: balanceMinor,
});

/** A pet on its default character, with 100.00 coins; `extra` replaces whole fields. */
export function snapshot(extra: Partial<Snapshot> = {}): Snapshot {
  return snapshotRecord({ ownedCharacterIds: ["tolv", "cat"], wallet: wallet("10000"), ...extra });
}

export function status(itemId: string, extra: Partial<CollectionItemStatus> = {}): CollectionItemStatus {
  return {
    itemId,
    owned: false,
    compatible: true,
    canPurchase: false,
    claimable: false,
    missingComponentIds: [],
    priceMinor: "0",
    conditionProgress: 0,
    conditionTarget: 0,
    blockedReason: null,
    ...extra,
  };
}
