// Checks a character's model before the back end is asked to make it active, so that a broken or
// incomplete download is refused in the page and the current character stays.

import { packageFor, validateCharacterPackage } from "./manifest";

const MODEL_TIMEOUT_MS = 15_000;
const GLTF_MAGIC = 0x46546c67; // "glTF"
const CHUNK_JSON = 0x4e4f534a; // "JSON"

interface GltfJson {
  animations?: { name?: unknown }[];
  skins?: unknown[];
  meshes?: unknown[];
}

/** Checks the bytes of a binary glTF model against the character's package. */
export function checkCharacterModel(bytes: ArrayBuffer | Uint8Array, characterId: string): void {
  const pkg = packageFor(characterId);
  if (!pkg) throw new Error("未知角色包");
  const data = bytes instanceof Uint8Array ? bytes : new Uint8Array(bytes);
  const view = new DataView(data.buffer, data.byteOffset, data.byteLength);
  const size = data.byteLength;
  if (
    size < 20 ||
    view.getUint32(0, true) !== GLTF_MAGIC ||
    view.getUint32(4, true) !== 2 ||
    view.getUint32(8, true) !== size ||
    view.getUint32(16, true) !== CHUNK_JSON
  ) {
    throw new Error("角色模型文件损坏，已保留当前角色");
  }
  const jsonLength = view.getUint32(12, true);
  if (jsonLength > size - 20) throw new Error("角色模型不完整");
  const text = new TextDecoder("utf-8").decode(data.subarray(20, 20 + jsonLength));
  const gltf = (JSON.parse(text) ?? {}) as GltfJson;
  const animations = Array.isArray(gltf?.animations) ? gltf.animations : [];
  validateCharacterPackage(
    pkg,
    animations.map((animation) => String(animation?.name ?? "")),
  );
  if (
    !Array.isArray(gltf.skins) ||
    gltf.skins.length === 0 ||
    !Array.isArray(gltf.meshes) ||
    gltf.meshes.length === 0
  ) {
    throw new Error("角色缺少骨骼或网格");
  }
}

/** Completes when the character may be made active; two-dimensional characters always may. */
export async function preflightCharacter(characterId: string): Promise<void> {
  const pkg = packageFor(characterId);
  if (!pkg) return;
  const reply = await fetch(pkg.model, { signal: AbortSignal.timeout(MODEL_TIMEOUT_MS) });
  if (!reply.ok) throw new Error("角色资源尚未准备好，已保留当前角色");
  checkCharacterModel(await reply.arrayBuffer(), characterId);
}
