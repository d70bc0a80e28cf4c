import { describe, expect, it, vi } from "vitest";
import { snapshotRecord } from "../client/testing/records";
import type { Snapshot } from "../client/wire";
import { baseSettings } from "./__fixtures__/settings";
import {
  NAME_LENGTH_TEXT,
  NAME_MOVED_TEXT,
  nameCounter,
  settingsRequestIds,
  writeDisplay,
  writePetName,
  type SettingsWriterClient,
} from "./settingsWriter";

const snapshot = (revision: number, changes: Partial<Snapshot["settings"]> = {}): Snapshot =>
  snapshotRecord({ revision, settings: { ...baseSettings, ...changes } });

function backEnd(current: Snapshot) {
  const client = {
    previewPublicSettings: vi.fn(async () => ({ current, expectedRevision: current.revision })),
    applyPublicSettings: vi.fn(
      async (patch: Record<string, unknown>, _effective: string, _requestId: string, _revision: number) =>
        snapshot(current.revision + 1, patch),
    ),
    getSnapshot: vi.fn(async () => current),
  } satisfies SettingsWriterClient;
  return client;
}
const slot = (makeId?: () => string) => settingsRequestIds(makeId);
const ids = () => {
  let n = 0;
  return () => `id-${++n}`;
};

describe("the pet-name writer", () => {
  it("saves the trimmed name against the previewed revision", async () => {
    const client = backEnd(snapshot(5));
    const answer = await writePetName(client, slot(), "棉棉", "  团子 \n");
    expect(client.applyPublicSettings).toHaveBeenCalledWith({ petName: "团子" }, "now", expect.any(String), 5);
    expect(answer).toMatchObject({ ok: true, error: "" });
    expect(answer.snapshot?.settings.petName).toBe("团子");
  });

  it.each([
    ["", "an empty name"],
    ["   ", "spaces only"],
    ["一二三四五六七八九十一二三四五六七八九十一二三四五", "25 characters"],
  ])("refuses %j (%s) without a command", async (input) => {
    const client = backEnd(snapshot(5));
    expect(await writePetName(client, slot(), "棉棉", input)).toEqual({
      ok: false,
      snapshot: null,
      error: NAME_LENGTH_TEXT,
    });
    expect(client.previewPublicSettings).not.toHaveBeenCalled();
  });

  it("counts a character outside the basic plane as one", async () => {
    const name = "🐱".repeat(24);
    expect(name.length).toBe(48);
    expect(nameCounter(name)).toEqual({ text: "24/24", invalid: false });
    expect((await writePetName(backEnd(snapshot(5)), slot(), "棉棉", name)).ok).toBe(true);
  });

  it.each([
    ["a".repeat(19), null],
    [`  ${"a".repeat(20)}  `, { text: "20/24", invalid: false }],
    ["a".repeat(25), { text: "25/24", invalid: true }],
  ])("shows the counter for %j as %j", (input, counter) => {
    expect(nameCounter(input)).toEqual(counter);
  });

  it("refuses a name changed elsewhere since the editor opened, handing back the newer snapshot", async () => {
    const client = backEnd(snapshot(9, { petName: "豆豆" }));
    const answer = await writePetName(client, slot(), "棉棉", "团子");
    expect(answer).toMatchObject({ ok: false, error: NAME_MOVED_TEXT });
    expect(answer.snapshot?.revision).toBe(9);
    expect(client.applyPublicSettings).not.toHaveBeenCalled();
  });

  it("retries a failed apply under the same request id and forgets it once written", async () => {
    const client = backEnd(snapshot(5));
    client.applyPublicSettings.mockRejectedValueOnce("privacy_locked: 请先解锁金额保护。");
    const writer = slot(ids());
    const failed = await writePetName(client, writer, "棉棉", "团子");
    expect(failed).toMatchObject({ ok: false, error: "请先解锁金额保护。" });
    expect(failed.snapshot?.revision).toBe(5);
    await writePetName(client, writer, "棉棉", "团子");
    expect(client.applyPublicSettings.mock.calls.map((call) => call[2])).toEqual(["id-1", "id-1"]);
    expect(writer.empty).toBe(true);
  });
});

describe("the display writer", () => {
  it("sends no apply when the preview shows the wanted value in force, and still succeeds", async () => {
    const client = backEnd(snapshot(3, { alwaysOnTop: false }));
    const answer = await writeDisplay(client, slot(), "alwaysOnTop", false);
    expect(answer).toMatchObject({ ok: true, error: "" });
    expect(client.applyPublicSettings).not.toHaveBeenCalled();
  });

  it("writes the inverse of the motion switch", async () => {
    const client = backEnd(snapshot(3));
    await writeDisplay(client, slot(), "reduceMotion", false);
    expect(client.previewPublicSettings).toHaveBeenCalledWith({ reduceMotion: true }, "now");
    expect(client.applyPublicSettings).toHaveBeenCalledWith({ reduceMotion: true }, "now", expect.any(String), 3);
  });

  it("counts a failed write as done when a fresh snapshot shows the value in force", async () => {
    const client = backEnd(snapshot(3));
    client.applyPublicSettings.mockRejectedValueOnce("连接中断");
    client.getSnapshot.mockResolvedValueOnce(snapshot(4, { alwaysOnTop: false }));
    const writer = slot();
    const answer = await writeDisplay(client, writer, "alwaysOnTop", false);
    expect(answer).toMatchObject({ ok: true, error: "" });
    expect(answer.snapshot?.revision).toBe(4);
    expect(writer.empty).toBe(true);
  });

  it("answers the first failure's text when the fresh snapshot cannot be read either", async () => {
    const client = backEnd(snapshot(3));
    client.previewPublicSettings.mockRejectedValueOnce("请先完成领养与排班设置。");
    client.getSnapshot.mockRejectedValueOnce("读取失败");
    expect(await writeDisplay(client, slot(), "alwaysOnTop", false)).toEqual({
      ok: false,
      snapshot: null,
      error: "请先完成领养与排班设置。",
    });
  });
});
