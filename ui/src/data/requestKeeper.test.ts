import { describe, expect, it } from "vitest";
import { RequestKeeper, type RequestKeeperOptions } from "./requestKeeper";

function keeper(options: RequestKeeperOptions = {}) {
  let n = 0;
  return new RequestKeeper({ ...options, makeId: () => `id-${++n}` });
}

describe("RequestKeeper", () => {
  it("keeps each payload's id across failures until its write succeeds", () => {
    const ids = keeper();
    expect(ids.idFor("a")).toBe("id-1");
    ids.failed("a", new Error("timeout"));
    expect(ids.idFor("b")).toBe("id-2");
    expect(ids.idFor("a")).toBe("id-1");
    ids.succeeded("a");
    expect(ids.idFor("a")).toBe("id-3");
    expect(ids.idFor("b")).toBe("id-2");
  });

  it("lets an id go only after the failures its policy names", () => {
    const ids = keeper({ releasesOn: (reason) => reason === "final" });
    ids.idFor("k");
    ids.failed("k", "passing");
    expect(ids.idFor("k")).toBe("id-1");
    ids.failed("k", "final");
    expect(ids.idFor("k")).toBe("id-2");
  });

  it("with newestOnly, keeps the same payload's id and draws a new one for any other, also going back", () => {
    const ids = keeper({ newestOnly: true });
    expect(ids.idFor('["团子"]')).toBe("id-1");
    expect(ids.idFor('["团子"]')).toBe("id-1");
    expect(ids.idFor('["棉棉"]')).toBe("id-2");
    expect(ids.holds('["团子"]')).toBe(false);
    expect(ids.idFor('["团子"]')).toBe("id-3");
  });

  it("forgets one payload or every payload", () => {
    const ids = keeper();
    ids.idFor("a");
    ids.idFor("b");
    ids.forget("a");
    expect([ids.holds("a"), ids.holds("b"), ids.empty]).toEqual([false, true, false]);
    ids.forget();
    expect(ids.empty).toBe(true);
    expect(ids.idFor("b")).toBe("id-3");
  });
});
