// The footer of the information panel: the price of the selected entry and the one button that
// offers what can be done with it next. Amounts are compared as big integers, never as floats.
import { formatMoney, moneyToBigInt } from "../format";
import { normalizeCharacterId } from "../pet";
import { characterName } from "./labels";
import type { CatalogItem, Snapshot, CollectionItemStatus } from "./model";
import { isItemWorn } from "./outfit";

const SHORT_OF_COINS = "装扮币不足";

export interface PurchaseLabel {
  label: string;
  /** The user lacks coins for the entry. */
  short: boolean;
}

export function purchaseLabel(status: CollectionItemStatus, balanceMinor: string | null): PurchaseLabel {
  const reason = status.blockedReason ?? null;
  if (status.owned) return { label: "已拥有", short: false };
  if (!status.compatible) return { label: "当前角色不适配", short: false };
  if (status.canPurchase) return { label: "购买并穿戴", short: false };
  if (reason !== null && reason !== SHORT_OF_COINS) return { label: reason, short: false };
  const price = moneyToBigInt(status.priceMinor);
  const balance = moneyToBigInt(balanceMinor);
  if (price !== null && balance !== null && price - balance > 0n) {
    return { label: `还差 ${formatMoney((price - balance).toString())} 装扮币`, short: true };
  }
  return { label: reason ?? "暂不可购买", short: false };
}

/** The price block: shown for a coin entry not owned yet, with "—" until its status is known. */
export function priceBlock(
  item: CatalogItem,
  status: CollectionItemStatus | undefined,
): { label: string; amount: string } | null {
  if (item.acquisition !== "coin" || status?.owned) return null;
  return {
    label: item.kind === "set" ? "补齐价格" : "价格",
    amount: status ? formatMoney(status.priceMinor) : "—",
  };
}

export type FooterPress =
  | { kind: "none" }
  | { kind: "switch"; characterId: string }
  | { kind: "wear" }
  | { kind: "claim" }
  | { kind: "purchase" };

export interface FooterButton {
  variant: "primary" | "secondary";
  text: string;
  icon: "bag" | "refresh" | null;
  shortfall: boolean;
  enabled: boolean;
  press: FooterPress;
}

export interface FooterContext {
  catalogue: readonly CatalogItem[];
  snapshot: Pick<Snapshot, "activeCharacterId" | "ownedCharacterIds" | "equipment" | "wallet">;
  busy: boolean;
}

const button = (
  variant: FooterButton["variant"],
  text: string,
  enabled: boolean,
  press: FooterPress,
  extra: Partial<FooterButton> = {},
): FooterButton => ({ variant, text, icon: null, shortfall: false, enabled, press, ...extra });

/** The one button for the selected entry: the first case that applies. */
export function footerButton(
  item: CatalogItem,
  status: CollectionItemStatus | undefined,
  { catalogue, snapshot, busy }: FooterContext,
): FooterButton {
  const active = snapshot.activeCharacterId;
  if (!status) return button("secondary", "正在读取资格…", false, { kind: "none" });

  if (status.owned && item.kind === "character") {
    const isActive = item.characterId === active;
    const text = isActive ? "正在陪伴" : `切换为${characterName(item.characterId)}`;
    return button("primary", text, !busy && !isActive, {
      kind: "switch",
      characterId: normalizeCharacterId(item.characterId),
    });
  }
  if (status.owned && status.compatible) {
    const worn = isItemWorn(item, catalogue, snapshot.equipment, active);
    const text = busy ? "正在处理…" : worn ? "正在穿戴" : item.kind === "set" ? "穿上这一套" : "穿上这一件";
    return button("primary", text, !busy && !worn, { kind: "wear" });
  }
  if (status.owned) {
    const owner = item.applicableCharacters.find((id) => snapshot.ownedCharacterIds.includes(id));
    if (owner === undefined) return button("secondary", "当前角色不适配", false, { kind: "none" });
    return button("secondary", `切换${characterName(owner)}后试穿`, !busy, { kind: "switch", characterId: owner });
  }
  if (item.acquisition === "condition") {
    const what = item.kind === "character" ? "解锁角色" : "领取装扮";
    const text = busy
      ? "正在领取…"
      : !status.compatible
        ? "当前角色不适配"
        : status.claimable
          ? `达标领取 · ${what}`
          : "尚未达成领取条件";
    return button("primary", text, !busy && status.claimable, { kind: "claim" });
  }
  const { label, short } = purchaseLabel(status, snapshot.wallet.balanceMinor);
  return button(
    "primary",
    busy ? "正在处理…" : label,
    !busy && status.canPurchase,
    { kind: "purchase" },
    {
      icon: busy ? "refresh" : "bag",
      shortfall: short,
    },
  );
}
