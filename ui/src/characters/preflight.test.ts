// @vitest-environment node
import { afterEach, describe, expect, it, vi } from "vitest";
import { characterPackages, clipForMotion, MOONBUD_MOTIONS, validateCharacterPackage } from "./manifest";
import { checkCharacterModel, preflightCharacter } from "./preflight";

interface Model {
  animations?: string[];
  skins?: unknown[];
  meshes?: unknown[];
}

/** A binary glTF file: 12-byte header, one JSON chunk (space padded) and a small binary chunk. */
function glb({ animations = [...MOONBUD_MOTIONS], skins = [{ joints: [0] }], meshes = [{}] }: Model = {}) {
  const json = new TextEncoder().encode(
    JSON.stringify({ asset: { version: "2.0" }, animations: animations.map((name) => ({ name })), skins, meshes }),
  );
  const jsonLength = Math.ceil(json.length / 4) * 4;
  const bin = new Uint8Array(8);
  const total = 12 + 8 + jsonLength + 8 + bin.length;
  const bytes = new Uint8Array(total);
  const view = new DataView(bytes.buffer);
  view.setUint32(0, 0x46546c67, true);
  view.setUint32(4, 2, true);
  view.setUint32(8, total, true);
  view.setUint32(12, jsonLength, true);
  view.setUint32(16, 0x4e4f534a, true);
  bytes.fill(0x20, 20, 20 + jsonLength);
  bytes.set(json, 20);
  view.setUint32(20 + jsonLength, bin.length, true);
  view.setUint32(24 + jsonLength, 0x004e4942, true);
  return bytes;
}

function patched(bytes: Uint8Array, offset: number, value: number) {
  const copy = bytes.slice();
  new DataView(copy.buffer).setUint32(offset, value, true);
  return copy;
}

const moonbud = characterPackages.moonbud!;

describe("character manifest", () => {
  it("maps every motion to its own clip and an unknown one to idle", () => {
    expect(Object.keys(moonbud.clips)).toEqual([...MOONBUD_MOTIONS]);
    expect(clipForMotion(moonbud, "jump")).toBe("jump");
    expect(clipForMotion(moonbud, "dance")).toBe("idle");
    expect(moonbud.nominalSpeed).toEqual({ walk: 65 * 0.35, run: 145 * 0.35 });
  });

  it("checks the record's version first, then idle, then each clip in order", () => {
    expect(() => validateCharacterPackage({ ...moonbud, schemaVersion: 2 }, [])).toThrow("角色包版本不兼容");
    expect(() => validateCharacterPackage({ ...moonbud, rigFamily: "" }, [...MOONBUD_MOTIONS])).toThrow(
      "角色包版本不兼容",
    );
    expect(() => validateCharacterPackage(moonbud, ["walk"])).toThrow("角色缺少基础待机动作");
    expect(() => validateCharacterPackage(moonbud, ["idle", "walk"])).toThrow("角色缺少动画：run");
    expect(() => validateCharacterPackage(moonbud, [...MOONBUD_MOTIONS])).not.toThrow();
  });
});

describe("checkCharacterModel", () => {
  const good = glb();

  it("accepts a complete model", () => {
    expect(() => checkCharacterModel(good, "moonbud")).not.toThrow();
    expect(() => checkCharacterModel(good.buffer, "moonbud")).not.toThrow();
  });

  it.each([
    ["an id without a package", good, "cat", "未知角色包"],
    ["fewer than 20 bytes", good.slice(0, 19), "moonbud", "角色模型文件损坏，已保留当前角色"],
    ["a wrong magic", patched(good, 0, 0x46546c66), "moonbud", "角色模型文件损坏，已保留当前角色"],
    ["container version 1", patched(good, 4, 1), "moonbud", "角色模型文件损坏，已保留当前角色"],
    ["a total length one byte short", patched(good, 8, good.length - 1), "moonbud", "角色模型文件损坏，已保留当前角色"],
    ["a first chunk that is not JSON", patched(good, 16, 0x004e4942), "moonbud", "角色模型文件损坏，已保留当前角色"],
    ["a JSON chunk one byte past the file", patched(good, 12, good.length - 19), "moonbud", "角色模型不完整"],
    ["no animations", glb({ animations: [] }), "moonbud", "角色缺少基础待机动作"],
    ["no stop clip", glb({ animations: MOONBUD_MOTIONS.filter((m) => m !== "stop") }), "moonbud", "角色缺少动画：stop"],
    ["no mesh", glb({ meshes: [] }), "moonbud", "角色缺少骨骼或网格"],
    ["no skin", glb({ skins: [] }), "moonbud", "角色缺少骨骼或网格"],
    ["a missing clip and no mesh", glb({ animations: ["idle"], meshes: [] }), "moonbud", "角色缺少动画：walk"],
  ])("refuses %s", (_what, bytes, id, message) => {
    expect(() => checkCharacterModel(bytes, id)).toThrow(message);
  });

  it("lets a JSON chunk that fills the file exactly pass the length check", () => {
    // JSON length = file length − 20: the length check passes and the (now truncated-looking)
    // JSON is parsed as it stands, trailing binary bytes included, so the parser decides.
    const exact = patched(good, 12, good.length - 20);
    expect(() => checkCharacterModel(exact, "moonbud")).toThrow(SyntaxError);
  });
});

describe("preflightCharacter", () => {
  afterEach(() => vi.unstubAllGlobals());

  it("passes a character without a package without any request", async () => {
    const fetch = vi.fn();
    vi.stubGlobal("fetch", fetch);
    await expect(preflightCharacter("cat")).resolves.toBeUndefined();
    expect(fetch).not.toHaveBeenCalled();
  });

  it("downloads and checks the model, with a time-out", async () => {
    const fetch = vi.fn(async () => new Response(glb()));
    vi.stubGlobal("fetch", fetch);
    await expect(preflightCharacter("moonbud")).resolves.toBeUndefined();
    expect(fetch).toHaveBeenCalledWith("/characters/moonbud/moonbud.glb", { signal: expect.any(AbortSignal) });
  });

  it("refuses a failure status, a broken model and passes on the platform's error", async () => {
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => new Response("", { status: 404 })),
    );
    await expect(preflightCharacter("moonbud")).rejects.toThrow("角色资源尚未准备好，已保留当前角色");
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => new Response(glb({ meshes: [] }))),
    );
    await expect(preflightCharacter("moonbud")).rejects.toThrow("角色缺少骨骼或网格");
    const timeout = new DOMException("The operation timed out.", "TimeoutError");
    vi.stubGlobal(
      "fetch",
      vi.fn(async () => Promise.reject(timeout)),
    );
    await expect(preflightCharacter("moonbud")).rejects.toBe(timeout);
  });
});
