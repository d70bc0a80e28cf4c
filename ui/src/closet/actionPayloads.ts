// The closet's action payloads and their request ids. An attempt whose reply never came (or that failed for
// a passing reason) is sent again with the same id, so that a first attempt that did reach the back
// end is answered from its record instead of buying or switching twice. Only a refusal that no retry
// can change lets the id go.
import { RequestKeeper } from "../data/requestKeeper";
import { errorText } from "../format";

/** Refusals after which the same payload may safely be sent as a new request (the command contract lists the same). */
export const finalRefusalTexts: readonly string[] = [
  "请先解锁金额保护。",
  "装扮余额不足，健康关怀完成后可以积攒装扮币。",
  "商品不存在。",
  "相同请求标识不能用于不同操作。",
  "请先完成领养与排班设置。",
  "请求标识无效。",
  "还没有拥有这件装扮。",
  "装扮槽位无效。",
  "装扮不存在。",
  "这件装扮不能放在该槽位。",
  "不能卸下基础皮肤。",
];

/** Whether a failure is a refusal after which the payload may go again as a new request. */
export const isFinalRefusal = (reason: unknown): boolean => finalRefusalTexts.includes(errorText(reason).trim());

/** The closet's request ids: kept across lost replies and passing failures, let go on a final refusal. */
export const closetRequestIds = (makeId?: () => string): RequestKeeper =>
  new RequestKeeper({ releasesOn: isFinalRefusal, makeId });

/** The payload keys of the closet's actions. */
export const payloadKey = {
  character: (characterId: string) => `character:${characterId}`,
  equip: (active: string, itemId: string) => `equip:${active}:${itemId}`,
  claim: (active: string, itemId: string) => `claim:${active}:${itemId}`,
  purchase: (quoteCharacter: string, itemId: string, quotePrice: string) =>
    `purchase:${quoteCharacter}:${itemId}:${quotePrice}`,
  unequip: (active: string, slot: string) => `unequip:${active}:${slot}`,
} as const;
