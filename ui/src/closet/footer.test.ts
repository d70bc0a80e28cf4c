import { describe, expect, it } from "vitest";
import { catalogue, item, lilac, snapshot, status } from "./__fixtures__/catalogue";
import { footerButton, priceBlock, purchaseLabel, type FooterContext } from "./footer";

describe("purchaseLabel", () => {
  it.each([
    ["owned", status("skin.peach", { owned: true, compatible: false }), "100", "已拥有", false],
    ["not fitting", status("skin.peach", { compatible: false, canPurchase: true }), "100", "当前角色不适配", false],
    ["purchasable", status("skin.peach", { canPurchase: true, priceMinor: "68000" }), "68000", "购买并穿戴", false],
    ["blocked otherwise", status("x", { blockedReason: "尚未达成陪伴条件" }), "0", "尚未达成陪伴条件", false],
    [
      "short by 580.00 coins",
      status("skin.peach", { priceMinor: "68000", blockedReason: "装扮币不足" }),
      "10000",
      "还差 580.00 装扮币",
      true,
    ],
    [
      "short beyond the exact range of a float",
      status("x", { priceMinor: "9007199254740993", blockedReason: "装扮币不足" }),
      "0",
      "还差 90,071,992,547,409.93 装扮币",
      true,
    ],
    [
      "short with the balance hidden",
      status("x", { priceMinor: "68000", blockedReason: "装扮币不足" }),
      null,
      "装扮币不足",
      false,
    ],
    ["not short, not purchasable", status("x", { priceMinor: "100" }), "100", "暂不可购买", false],
  ])("%s", (_what, entry, balance, label, short) => {
    expect(purchaseLabel(entry, balance)).toEqual({ label, short });
  });
});

describe("priceBlock", () => {
  it("prices a set by what is missing, reads a dash before the status and hides for owned or free entries", () => {
    expect(priceBlock(item("set.daily"), status("set.daily", { priceMinor: "20400" }))).toEqual({
      label: "补齐价格",
      amount: "204.00",
    });
    expect(priceBlock(item("skin.peach"), undefined)).toEqual({ label: "价格", amount: "—" });
    expect(priceBlock(item("skin.peach"), status("skin.peach", { owned: true }))).toBeNull();
    expect(priceBlock(item("neck.weekly"), status("neck.weekly"))).toBeNull();
  });
});

describe("footerButton", () => {
  const onTolv = snapshot({ equipment: { ...lilac, head: "head.beret" }, ownedCharacterIds: ["tolv", "cat", "dog"] });
  const ctx = (busy = false, snap = onTolv): FooterContext => ({ catalogue, snapshot: snap, busy });
  const onCat = snapshot({ activeCharacterId: "cat" });

  it.each([
    ["no status yet", "skin.peach", undefined, ctx(), "secondary", "正在读取资格…", false, "none"],
    [
      "the active character",
      "character.tolv",
      status("character.tolv", { owned: true }),
      ctx(),
      "primary",
      "正在陪伴",
      false,
      "switch",
    ],
    [
      "another owned character",
      "character.dog",
      status("character.dog", { owned: true }),
      ctx(),
      "primary",
      "切换为可可",
      true,
      "switch",
    ],
    ["a worn single", "head.beret", status("head.beret", { owned: true }), ctx(), "primary", "正在穿戴", false, "wear"],
    [
      "an owned single",
      "face.round",
      status("face.round", { owned: true }),
      ctx(),
      "primary",
      "穿上这一件",
      true,
      "wear",
    ],
    ["an owned set", "set.daily", status("set.daily", { owned: true }), ctx(), "primary", "穿上这一套", true, "wear"],
    [
      "an owned entry while busy",
      "face.round",
      status("face.round", { owned: true }),
      ctx(true),
      "primary",
      "正在处理…",
      false,
      "wear",
    ],
    [
      "an owned entry for another character",
      "clothes.wing",
      status("clothes.wing", { owned: true, compatible: false }),
      ctx(false, onCat),
      "secondary",
      "切换棉棉后试穿",
      true,
      "switch",
    ],
    [
      "an owned entry no owned character fits",
      "clothes.wing",
      status("clothes.wing", { owned: true, compatible: false }),
      ctx(false, snapshot({ activeCharacterId: "cat", ownedCharacterIds: ["cat"] })),
      "secondary",
      "当前角色不适配",
      false,
      "none",
    ],
    [
      "a claimable character",
      "character.dog",
      status("character.dog", { claimable: true }),
      ctx(),
      "primary",
      "达标领取 · 解锁角色",
      true,
      "claim",
    ],
    [
      "a claimable wearable",
      "neck.weekly",
      status("neck.weekly", { claimable: true }),
      ctx(),
      "primary",
      "达标领取 · 领取装扮",
      true,
      "claim",
    ],
    ["a condition not met", "neck.weekly", status("neck.weekly"), ctx(), "primary", "尚未达成领取条件", false, "claim"],
    [
      "a condition entry that does not fit",
      "neck.weekly",
      status("neck.weekly", { compatible: false }),
      ctx(),
      "primary",
      "当前角色不适配",
      false,
      "claim",
    ],
    [
      "a claim while busy",
      "neck.weekly",
      status("neck.weekly", { claimable: true }),
      ctx(true),
      "primary",
      "正在领取…",
      false,
      "claim",
    ],
    [
      "a purchase",
      "skin.peach",
      status("skin.peach", { canPurchase: true }),
      ctx(),
      "primary",
      "购买并穿戴",
      true,
      "purchase",
    ],
    [
      "a purchase while busy",
      "skin.peach",
      status("skin.peach", { canPurchase: true }),
      ctx(true),
      "primary",
      "正在处理…",
      false,
      "purchase",
    ],
  ] as const)("%s", (_what, id, entryStatus, context, variant, text, enabled, press) => {
    const shown = footerButton(item(id), entryStatus, context);
    expect(shown).toMatchObject({ variant, text, enabled, press: { kind: press } });
  });

  it("marks a purchase the user cannot afford and disables it", () => {
    const shown = footerButton(
      item("skin.peach"),
      status("skin.peach", { priceMinor: "68000", blockedReason: "装扮币不足" }),
      ctx(),
    );
    expect(shown).toMatchObject({ text: "还差 580.00 装扮币", shortfall: true, enabled: false, icon: "bag" });
  });

  it("switches to the character an owned wearable fits, or to the owned character entry's own", () => {
    expect(
      footerButton(item("clothes.wing"), status("clothes.wing", { owned: true, compatible: false }), ctx(false, onCat))
        .press,
    ).toEqual({ kind: "switch", characterId: "tolv" });
    expect(footerButton(item("character.dog"), status("character.dog", { owned: true }), ctx()).press).toEqual({
      kind: "switch",
      characterId: "dog",
    });
  });
});
