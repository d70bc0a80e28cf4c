import { describe, expect, it } from "vitest";
import { closetRequestIds, finalRefusalTexts } from "./actionPayloads";

function keeper() {
  let n = 0;
  return closetRequestIds(() => `id-${++n}`);
}

describe("the closet's request ids", () => {
  it("gives the same id for a payload until it completes, and a fresh one after", () => {
    const ids = keeper();
    expect(ids.idFor("purchase:tolv:skin.peach:68000")).toBe("id-1");
    expect(ids.idFor("purchase:tolv:skin.peach:68000")).toBe("id-1");
    expect(ids.idFor("purchase:tolv:skin.peach:12000")).toBe("id-2");
    ids.succeeded("purchase:tolv:skin.peach:68000");
    expect(ids.idFor("purchase:tolv:skin.peach:68000")).toBe("id-3");
  });

  it.each(finalRefusalTexts.map((text) => [text]))("lets the id go after the final refusal %s", (text) => {
    const ids = keeper();
    ids.idFor("k");
    ids.failed("k", text);
    expect(ids.idFor("k")).toBe("id-2");
  });

  it.each([
    ["a lost reply", new Error("timeout")],
    ["another refusal", "价格已变化，请刷新后再试。"],
    ["a final text inside a longer one", "请求标识无效。请重试"],
  ])("keeps the id after %s, so the retry is answered from the record", (_what, reason) => {
    const ids = keeper();
    ids.idFor("k");
    ids.failed("k", reason);
    expect(ids.idFor("k")).toBe("id-1");
  });

  it("reads a final refusal behind the privacy prefix and surrounding white space", () => {
    const ids = keeper();
    ids.idFor("k");
    ids.failed("k", "privacy_locked: 请先解锁金额保护。 \n");
    expect(ids.idFor("k")).toBe("id-2");
  });
});
