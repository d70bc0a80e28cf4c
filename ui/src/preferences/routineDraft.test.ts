import { describe, expect, it } from "vitest";
import type { RequestKeeper } from "../data/requestKeeper";
import { baseSettings } from "./__fixtures__/settings";
import { NOTHING_CHANGED_TEXT, PENDING_EXCEPTION_TEXT, newException } from "./routine";
import { applyRequest, chooseEffective, editDraft, openDraft, setPending, type RoutineDraft } from "./routineDraft";
import { settingsRequestIds } from "./settingsWriter";

const ids = () => {
  let n = 0;
  return settingsRequestIds(() => `id-${++n}`);
};
const preview = (expectedRevision: number) => ({
  expectedRevision,
  effectiveAt: "2026-04-01T00:00:00+08:00",
  notice: "",
});

function applied(draft: RoutineDraft, keeper: RequestKeeper) {
  const request = applyRequest(draft, keeper);
  if (!request.ok) throw new Error(request.error);
  return request;
}

describe("the routine drawer's preview and apply", () => {
  it("applies the previewed patch with the preview's revision and keeps [patch, effective, revision]", () => {
    const draft = chooseEffective(editDraft(openDraft(baseSettings), { workEnd: "17:30" }), "nextMonth");
    const keeper = ids();
    const request = applied({ ...draft, preview: preview(41) }, keeper);
    expect(request.args).toEqual({
      patch: { workEnd: "17:30" },
      effective: "nextMonth",
      requestId: "id-1",
      expectedRevision: 41,
    });
    expect(keeper.holds(JSON.stringify([{ workEnd: "17:30" }, "nextMonth", 41]))).toBe(true);
  });

  it("sends the same request id when a failed apply is pressed again, and a new one after an edit and a new preview", () => {
    const keeper = ids();
    const held = { ...editDraft(openDraft(baseSettings), { workEnd: "17:30" }), preview: preview(7) };
    const first = applied(held, keeper);
    const retry = applied(held, keeper);
    expect(retry.args.requestId).toBe(first.args.requestId);

    const edited = editDraft(held, { workEnd: "17:00" });
    expect(edited.preview).toBeNull();
    const again = applied({ ...edited, preview: preview(7) }, keeper);
    expect(again.args.requestId).not.toBe(first.args.requestId);
  });

  it("drops the preview when the effective time changes", () => {
    const held = { ...editDraft(openDraft(baseSettings), { workEnd: "17:30" }), preview: preview(7) };
    expect(chooseEffective(held, "nextMonth").preview).toBeNull();
  });

  it("runs the checks again before an apply", () => {
    const held = { ...openDraft(baseSettings), preview: preview(7) };
    expect(applyRequest(held, ids())).toEqual({ ok: false, error: NOTHING_CHANGED_TEXT });
    const pending = setPending(editDraft(held, { workEnd: "17:30" }), newException("2026-03-02", baseSettings));
    expect(applyRequest({ ...pending, preview: preview(7) }, ids())).toEqual({
      ok: false,
      error: PENDING_EXCEPTION_TEXT,
    });
  });
});
