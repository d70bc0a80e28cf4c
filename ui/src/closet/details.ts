// The texts of the information panel that depend on an entry and its status.
import { characterName } from "./labels";
import { findItem, type CatalogItem, type CollectionItemStatus } from "./model";

export interface ConditionView {
  text: string;
  progress: string;
  target: number;
  /** Width of the bar, 0 to 100. */
  percent: number;
}

/** The unlock condition of a condition entry with the user's progress, or null for other entries. */
export function conditionView(item: CatalogItem, status: CollectionItemStatus | undefined): ConditionView | null {
  if (item.acquisition !== "condition") return null;
  const entryTarget = item.unlockCondition?.target ?? 0;
  const text =
    item.unlockCondition?.kind === "qualified_days" ? `累计${entryTarget}个达标日` : `连续${entryTarget}个达标工作日`;
  const target = status && status.conditionTarget ? status.conditionTarget : entryTarget;
  if (!status) return { text, progress: "—", target, percent: 0 };
  const progress = Math.min(status.conditionProgress, status.conditionTarget);
  return {
    text,
    progress: String(progress),
    target,
    percent: target > 0 ? Math.min(100, (progress / target) * 100) : 0,
  };
}

export function fitText(item: CatalogItem): string {
  if (item.kind === "character") return "共享成长与装扮币";
  return item.applicableCharacters.map(characterName).join(" / ");
}

export function acquisitionText(item: CatalogItem): string {
  if (item.acquisition === "coin") return "装扮币购买";
  if (item.acquisition === "condition") return "达标后免费领取";
  return item.kind === "character" ? "直接可用，无需解锁" : "初始拥有";
}

/** The names of the parts, marked " ✓" once a status says the part is owned. */
export function partNames(
  ids: readonly string[],
  catalogue: readonly CatalogItem[],
  status?: CollectionItemStatus,
): string[] {
  return ids.map((id) => {
    const name = findItem(catalogue, id)?.name ?? id;
    return status && !status.missingComponentIds.includes(id) ? `${name} ✓` : name;
  });
}
