// Checks the committed moonbud package and application icons:
//  - the generator is deterministic and the committed model is its output, byte for byte;
//  - the model's structure (scene, nodes, skin and joint order, mesh, materials, clips, 30 fps keys);
//  - it loads with three's GLTFLoader; loops close; one-shots end in the pose that follows them;
//    paws stay on the ground, the eyes close in sleep and the play swat reaches the ball;
//  - posters are 600 x 600 RGBA with transparent corners and a drawn centre, and re-render the same;
//  - the icons have the listed sizes.
// It writes contact sheets to tools/assets/out/ for people to look at.
//
//   node tools/assets/check.mjs               full check (needs Debian's chromium)
//   node tools/assets/check.mjs --no-browser  model, files and sizes only
import { existsSync } from "node:fs";
import { mkdir, mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import * as THREE from "three";
import {
  CLIP_DURATIONS,
  FPS,
  JOINT_NAMES,
  LOOP_CLIPS,
  MATERIALS,
  exportMoonbudGlb,
  readGlb,
} from "./moonbud-model.mjs";
import { ICO_SIZES, ICON_DIR, PACKAGE_DIR, UI, generateIcons, generateModel, generatePosters } from "./generate.mjs";
import { decodeRgba, pngHeader, readIco } from "./png.mjs";

const noBrowser = process.argv.includes("--no-browser");
const pkg = join(UI, PACKAGE_DIR);
const icons = join(UI, ICON_DIR);
const OUT = join(UI, "tools/assets/out");

let passed = 0;
let failed = 0;
function check(name, ok, detail = "") {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? "ok  " : "FAIL"} ${name}${!ok && detail ? ` — ${detail}` : ""}`);
}
async function step(name, fn) {
  try {
    await fn();
  } catch (e) {
    check(name, false, e.stack || String(e));
  }
}

const POSTERS = [
  "poster.png",
  "poster-peach.png",
  "poster-mint.png",
  "poster-night.png",
  "front.png",
  "back.png",
  "side.png",
];

// Motion that follows each one-shot: its last key must equal that motion's first key.
const ONE_SHOT_END = {
  crouchDown: "crouch",
  standFromCrouch: "idle",
  lieDown: "lie",
  standUp: "idle",
  sleepIn: "sleep",
  wake: "lie",
  stretch: "idle",
  jump: "idle",
  stop: "idle",
  turnLeft: "idle",
  turnRight: "idle",
};
// Motion each one-shot follows: its first key must equal that motion's first key.
const ONE_SHOT_START = {
  crouchDown: "idle",
  standFromCrouch: "crouch",
  lieDown: "idle",
  standUp: "lie",
  sleepIn: "lie",
  wake: "sleep",
  stretch: "idle",
  jump: "idle",
  stop: "walk",
  turnLeft: "idle",
  turnRight: "idle",
};

function accessor(json, bin, index) {
  const a = json.accessors[index];
  const view = json.bufferViews[a.bufferView];
  const width = { SCALAR: 1, VEC2: 2, VEC3: 3, VEC4: 4, MAT4: 16 }[a.type];
  const Ctor = { 5126: Float32Array, 5123: Uint16Array, 5121: Uint8Array, 5125: Uint32Array }[a.componentType];
  const stride = view.byteStride || width * Ctor.BYTES_PER_ELEMENT;
  const base = (view.byteOffset || 0) + (a.byteOffset || 0);
  const out = new Float64Array(a.count * width);
  const dv = new DataView(bin.buffer, bin.byteOffset, bin.byteLength);
  for (let i = 0; i < a.count; i++) {
    for (let k = 0; k < width; k++) {
      const at = base + i * stride + k * Ctor.BYTES_PER_ELEMENT;
      out[i * width + k] =
        Ctor === Float32Array
          ? dv.getFloat32(at, true)
          : Ctor === Uint16Array
            ? dv.getUint16(at, true)
            : Ctor === Uint32Array
              ? dv.getUint32(at, true)
              : dv.getUint8(at);
    }
  }
  return { values: out, width, def: a };
}

/** First and last key of every channel of a clip, as joint/path -> values. */
function channelEnds(json, bin, anim) {
  const ends = {};
  for (const ch of anim.channels) {
    const s = anim.samplers[ch.sampler];
    const out = accessor(json, bin, s.output);
    const n = out.values.length / out.width;
    const key = `${json.nodes[ch.target.node].name}.${ch.target.path}`;
    ends[key] = {
      first: Array.from(out.values.subarray(0, out.width)),
      last: Array.from(out.values.subarray((n - 1) * out.width, n * out.width)),
      rotation: ch.target.path === "rotation",
    };
  }
  return ends;
}

// Largest difference of two keys; quaternions q and -q are the same rotation.
function keyDistance(a, b, rotation) {
  const d = (s) => Math.max(...a.map((v, i) => Math.abs(v - s * b[i])));
  return rotation ? Math.min(d(1), d(-1)) : d(1);
}

async function checkModel() {
  const bytes = new Uint8Array(await readFile(join(pkg, "moonbud.glb")));

  await step("generator determinism", async () => {
    const a = await exportMoonbudGlb();
    const b = await exportMoonbudGlb();
    check("two generator runs give identical bytes", Buffer.compare(Buffer.from(a), Buffer.from(b)) === 0);
    check(
      "committed moonbud.glb equals the generator output",
      Buffer.compare(Buffer.from(a), Buffer.from(bytes)) === 0,
      "run: node tools/assets/generate.mjs",
    );
  });

  const dv = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  check(
    "GLB header: magic, version 2, total length, JSON chunk first",
    dv.getUint32(0, true) === 0x46546c67 &&
      dv.getUint32(4, true) === 2 &&
      dv.getUint32(8, true) === bytes.length &&
      dv.getUint32(16, true) === 0x4e4f534a,
  );
  const { json, bin } = readGlb(bytes);
  check("second chunk is BIN", dv.getUint32(20 + dv.getUint32(12, true) + 4, true) === 0x004e4942);

  const names = json.nodes.map((n) => n.name);
  const byName = Object.fromEntries(json.nodes.map((n, i) => [n.name, i]));
  const kids = (n) => (json.nodes[byName[n]].children || []).map((i) => json.nodes[i].name);
  check(
    'one scene named "Scene" holding MoonbudRig',
    json.scenes.length === 1 &&
      json.scenes[0].name === "Scene" &&
      json.scenes[0].nodes.length === 1 &&
      names[json.scenes[0].nodes[0]] === "MoonbudRig",
  );
  check(
    "14 nodes with the rig tree",
    json.nodes.length === 14 &&
      JSON.stringify(kids("MoonbudRig").sort()) === JSON.stringify(["MoonbudSkin", "root"]) &&
      JSON.stringify(kids("root")) === JSON.stringify(["body", "frontL", "backL", "frontR", "backR"]) &&
      JSON.stringify(kids("body")) === JSON.stringify(["head", "tail"]) &&
      JSON.stringify(kids("head")) === JSON.stringify(["earL", "eyeL", "earR", "eyeR"]),
    names.join(","),
  );
  const skin = json.skins?.[0];
  check(
    'one skin "MoonbudRig" with the 12 joints in order and inverse bind matrices',
    json.skins?.length === 1 &&
      skin.name === "MoonbudRig" &&
      JSON.stringify(skin.joints.map((i) => names[i])) === JSON.stringify(JOINT_NAMES) &&
      json.accessors[skin.inverseBindMatrices].count === 12 &&
      json.nodes[byName.MoonbudSkin].skin === 0,
  );

  const prims = json.meshes?.[0]?.primitives || [];
  const attrs = ["POSITION", "NORMAL", "TEXCOORD_0", "COLOR_0", "JOINTS_0", "WEIGHTS_0"];
  check(
    "one mesh of three triangle primitives, one per material, with all attributes",
    json.meshes.length === 1 &&
      prims.length === 3 &&
      prims.every((p, i) => (p.mode ?? 4) === 4 && p.material === i && attrs.every((a) => a in p.attributes)),
  );
  check(
    "COLOR_0 is three floats",
    prims.every((p) => {
      const a = json.accessors[p.attributes.COLOR_0];
      return a.type === "VEC3" && a.componentType === 5126;
    }),
  );
  check("no textures, images or morph targets", !json.textures && !json.images && prims.every((p) => !p.targets));
  const matOk = Object.entries(MATERIALS).every(([name, m], i) => {
    const j = json.materials[i];
    const color = j.pbrMetallicRoughness.baseColorFactor || [1, 1, 1, 1];
    return (
      j.name === name &&
      j.doubleSided === true &&
      j.pbrMetallicRoughness.metallicFactor === 0 &&
      Math.abs(j.pbrMetallicRoughness.roughnessFactor - m.roughness) < 1e-6 &&
      m.color.every((c, k) => Math.abs(color[k] - c) < 1e-6)
    );
  });
  check(
    "materials Mooncream, Details, Jade: colours, roughness, double-sided, no metal",
    json.materials.length === 3 && matOk,
    JSON.stringify(json.materials),
  );

  const anims = json.animations || [];
  check(
    "19 animations named like the clips, in order",
    JSON.stringify(anims.map((a) => a.name)) === JSON.stringify(Object.keys(CLIP_DURATIONS)),
  );
  for (const anim of anims) {
    const paths = new Set(anim.channels.map((c) => `${names[c.target.node]}.${c.target.path}`));
    const all = JOINT_NAMES.every((j) => ["translation", "rotation", "scale"].every((p) => paths.has(`${j}.${p}`)));
    const times = accessor(json, bin, anim.samplers[0].input).values;
    const duration = times[times.length - 1];
    const on30 = Array.from(times).every((t, i) => Math.abs(t - i / FPS) < 1e-5);
    const sameInput = anim.samplers.every(
      (s) => s.input === anim.samplers[0].input || accessor(json, bin, s.input).values.length === times.length,
    );
    check(
      `${anim.name}: 36 channels over all joints, keyed at 30 fps, ${duration.toFixed(3)} s vs ${CLIP_DURATIONS[anim.name]} s`,
      anim.channels.length === 36 &&
        all &&
        on30 &&
        sameInput &&
        times[0] === 0 &&
        Math.abs(duration - CLIP_DURATIONS[anim.name]) <= 1 / FPS + 1e-6,
    );
  }

  const ends = Object.fromEntries(anims.map((a) => [a.name, channelEnds(json, bin, a)]));
  for (const loop of LOOP_CLIPS) {
    const worst = Math.max(...Object.values(ends[loop]).map((c) => keyDistance(c.first, c.last, c.rotation)));
    check(`loop ${loop} ends in its starting pose (largest difference ${worst.toExponential(1)})`, worst < 1e-5);
  }
  for (const [shot, next] of Object.entries(ONE_SHOT_END)) {
    const worst = Math.max(
      ...Object.entries(ends[shot]).map(([k, c]) => keyDistance(c.last, ends[next][k].first, c.rotation)),
    );
    check(
      `one-shot ${shot} ends in the first pose of ${next} (largest difference ${worst.toExponential(1)})`,
      worst < 1e-4,
    );
  }
  for (const [shot, before] of Object.entries(ONE_SHOT_START)) {
    const worst = Math.max(
      ...Object.entries(ends[shot]).map(([k, c]) => keyDistance(c.first, ends[before][k].first, c.rotation)),
    );
    check(
      `one-shot ${shot} starts in the first pose of ${before} (largest difference ${worst.toExponential(1)})`,
      worst < 1e-4,
    );
  }

  await checkLoaded(bytes);
}

/** Loads the model with three's GLTFLoader and samples the skinned surface through the clips. */
async function checkLoaded(bytes) {
  const { GLTFLoader } = await import("three/examples/jsm/loaders/GLTFLoader.js");
  const ab = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  const gltf = await new GLTFLoader().parseAsync(ab, "");
  const clips = gltf.animations;
  check(
    "GLTFLoader: the 19 clip names",
    JSON.stringify(clips.map((c) => c.name)) === JSON.stringify(Object.keys(CLIP_DURATIONS)),
  );
  // The loader turns each primitive into its own skinned mesh sharing one skeleton.
  const meshes = [];
  gltf.scene.traverse((o) => {
    if (o.isSkinnedMesh) meshes.push(o);
  });
  const mats = meshes.map((m) => `${m.material.name}:${m.material.side === THREE.DoubleSide}`);
  check(
    "GLTFLoader: skinned primitives with the three double-sided materials",
    JSON.stringify(mats) === JSON.stringify(["Mooncream:true", "Details:true", "Jade:true"]),
    mats.join(","),
  );
  check(
    "GLTFLoader: skeleton bones in joint order",
    meshes.length > 0 &&
      meshes.every((m) => JSON.stringify(m.skeleton.bones.map((b) => b.name)) === JSON.stringify(JOINT_NAMES)),
  );
  if (!meshes.length) return;

  const v = new THREE.Vector3();
  const mixer = new THREE.AnimationMixer(gltf.scene);
  // Played once and held like the view's one-shots, so that the last key is reachable.
  const play = (clip, t) => {
    mixer.stopAllAction();
    mixer.clipAction(clip).reset().setLoop(THREE.LoopOnce, 1).play().clampWhenFinished = true;
    mixer.setTime(t);
  };
  // Bounds of the skinned surface at time t; with `joint`, also the points bound to that joint.
  const sample = (clip, t, joint) => {
    play(clip, t);
    gltf.scene.updateMatrixWorld(true);
    const box = new THREE.Box3();
    const points = [];
    for (const mesh of meshes) {
      mesh.skeleton.update();
      const pos = mesh.geometry.getAttribute("position");
      const skinIndex = mesh.geometry.getAttribute("skinIndex");
      for (let i = 0; i < pos.count; i++) {
        mesh.getVertexPosition(i, v);
        v.applyMatrix4(mesh.matrixWorld);
        box.expandByPoint(v);
        if (joint !== undefined && skinIndex.getX(i) === joint) points.push(v.clone());
      }
    }
    return { box, points };
  };
  const byName = Object.fromEntries(clips.map((c) => [c.name, c]));

  const rest = sample(byName.idle, 0).box;
  const size = rest.getSize(new THREE.Vector3());
  check(
    `rest pose: feet on y = 0, facing +z, within the suggested bounds (h ${size.y.toFixed(2)}, l ${size.z.toFixed(2)}, w ${size.x.toFixed(2)}, front ${rest.max.z.toFixed(2)})`,
    Math.abs(rest.min.y) < 0.005 &&
      size.y >= 1.4 &&
      size.y <= 1.75 &&
      size.z >= 1.55 &&
      size.z <= 1.85 &&
      size.x <= 1.0 &&
      rest.max.z >= 0.75 &&
      rest.max.z <= 0.95 &&
      rest.max.z > -rest.min.z - 0.2 &&
      Math.abs(rest.min.x + rest.max.x) < 0.01,
  );

  // Nothing sinks into the ground, and the grounded motions keep touching it.
  const grounded = new Set([
    "idle",
    "walk",
    "crouch",
    "lie",
    "sleep",
    "play",
    "crouchDown",
    "standFromCrouch",
    "lieDown",
    "standUp",
    "sleepIn",
    "wake",
    "stretch",
    "stop",
    "turnLeft",
    "turnRight",
  ]);
  for (const clip of clips) {
    let lowest = Infinity;
    let highestLow = -Infinity;
    const frames = Math.round(clip.duration * FPS);
    for (let f = 0; f <= frames; f += 3) {
      const y = sample(clip, Math.min(clip.duration, f / FPS)).box.min.y;
      lowest = Math.min(lowest, y);
      highestLow = Math.max(highestLow, y);
    }
    const touches = !grounded.has(clip.name) || highestLow < 0.04;
    check(
      `${clip.name}: stays above the ground (lowest ${lowest.toFixed(3)})${grounded.has(clip.name) ? ` and on it (${highestLow.toFixed(3)})` : ""}`,
      lowest > -0.03 && touches,
    );
  }

  // Eyes are closed by scaling the eye joints through the whole sleep clip.
  const eyeScale = (clip, t) => {
    play(clip, t);
    return gltf.scene.getObjectByName("eyeL").scale.y;
  };
  const sleepEyes = Array.from({ length: 11 }, (_, i) => eyeScale(byName.sleep, (byName.sleep.duration * i) / 10));
  check(
    "sleep: eyes closed by scaling throughout",
    sleepEyes.every((s) => s < 0.2) &&
      eyeScale(byName.sleepIn, byName.sleepIn.duration) < 0.2 &&
      eyeScale(byName.idle, 0) > 0.99,
    `sleep ${sleepEyes.map((s) => s.toFixed(2))}, sleepIn end ${eyeScale(byName.sleepIn, byName.sleepIn.duration)}, idle ${eyeScale(byName.idle, 0)}`,
  );

  // The play swat reaches the toy ball, which the view keeps near (-0.3, 0.1, 1.15).
  const frontR = JOINT_NAMES.indexOf("frontR");
  const ball = new THREE.Vector3(-0.3, 0.1, 1.15);
  let nearest = Infinity;
  for (let f = 0; f <= Math.round(byName.play.duration * FPS); f += 2) {
    const { points } = sample(byName.play, f / FPS, frontR);
    for (const p of points) nearest = Math.min(nearest, p.distanceTo(ball));
  }
  check(`play: the right front paw bats at the ball (nearest ${nearest.toFixed(3)} from its centre)`, nearest < 0.2);
}

async function checkImages() {
  for (const file of POSTERS) {
    await step(file, async () => {
      const png = await readFile(join(pkg, file));
      const h = pngHeader(png);
      const { data, width } = decodeRgba(png);
      const alpha = (x, y) => data[(y * width + x) * 4 + 3];
      let corners = 0;
      for (const [x0, y0] of [
        [0, 0],
        [590, 0],
        [0, 590],
        [590, 590],
      ]) {
        for (let y = y0; y < y0 + 10; y++) for (let x = x0; x < x0 + 10; x++) corners += alpha(x, y);
      }
      let centre = 0;
      for (let y = 200; y < 400; y++) for (let x = 200; x < 400; x++) if (alpha(x, y) > 200) centre++;
      check(
        `${file}: 600 x 600 RGBA, transparent corners, drawn centre (${centre} opaque px)`,
        h.width === 600 && h.height === 600 && h.bitDepth === 8 && h.colorType === 6 && corners === 0 && centre > 5000,
      );
    });
  }
  const license = await readFile(join(pkg, "THREE-LICENSE.txt"), "utf8");
  check(
    "THREE-LICENSE.txt is the installed three licence",
    license === (await readFile(join(UI, "node_modules/three/LICENSE"), "utf8")),
  );

  for (const [file, size] of [
    ["32x32.png", 32],
    ["128x128.png", 128],
  ]) {
    const h = pngHeader(await readFile(join(icons, file)));
    check(`icons/${file} is ${size} x ${size} RGBA`, h.width === size && h.height === size && h.colorType === 6);
  }
  const ico = readIco(await readFile(join(icons, "icon.ico")));
  check(
    `icons/icon.ico holds 32-bit ${ICO_SIZES.join(", ")} px images`,
    JSON.stringify(ico.map((i) => i.size)) === JSON.stringify(ICO_SIZES) &&
      ico.every((i) => i.bits === 32 && i.width === i.size && i.height === i.size && i.colorType === 6),
  );
}

/** Largest channel difference and share of differing pixels between two RGBA PNGs. */
function imageDifference(a, b) {
  const x = decodeRgba(a);
  const y = decodeRgba(b);
  if (x.width !== y.width || x.height !== y.height) return { max: 255, share: 1 };
  let max = 0;
  let differing = 0;
  for (let i = 0; i < x.data.length; i += 4) {
    let d = 0;
    for (let k = 0; k < 4; k++) d = Math.max(d, Math.abs(x.data[i + k] - y.data[i + k]));
    max = Math.max(max, d);
    if (d > 8) differing++;
  }
  return { max, share: differing / (x.data.length / 4) };
}

async function checkRegenerated() {
  const tmp = await mkdtemp(join(tmpdir(), "moonbud-"));
  try {
    await generateModel(tmp);
    await generatePosters(tmp);
    await generateIcons(tmp);
    // Rendering goes through SwiftShader; identical bytes are expected on one machine, and small
    // rasterisation differences elsewhere are tolerated.
    const files = [...POSTERS.map((f) => [PACKAGE_DIR, f]), [ICON_DIR, "32x32.png"], [ICON_DIR, "128x128.png"]];
    for (const [dir, file] of files) {
      const committed = await readFile(join(UI, dir, file));
      const fresh = await readFile(join(tmp, dir, file));
      if (Buffer.compare(committed, fresh) === 0) {
        check(`${file} re-renders identically`, true);
      } else {
        const d = imageDifference(committed, fresh);
        check(
          `${file} re-renders alike (largest difference ${d.max}, ${(d.share * 100).toFixed(2)} % of pixels)`,
          d.share < 0.005,
          "run: node tools/assets/generate.mjs",
        );
      }
    }
    const ico = await readFile(join(tmp, ICON_DIR, "icon.ico"));
    check(
      "icon.ico re-renders with the same sizes",
      JSON.stringify(readIco(ico).map((i) => i.size)) === JSON.stringify(ICO_SIZES),
    );

    const { renderContactSheets } = await import("./render.mjs");
    const durations = Object.fromEntries(
      Object.keys(CLIP_DURATIONS).map((c) => [c, Math.round(CLIP_DURATIONS[c] * FPS) / FPS]),
    );
    const sheets = await renderContactSheets(pkg, durations);
    await mkdir(OUT, { recursive: true });
    for (const [file, png] of Object.entries(sheets)) await writeFile(join(OUT, file), png);
    console.log(`contact sheets written to ${OUT}`);
  } finally {
    await rm(tmp, { recursive: true, force: true });
  }
}

/**
 * Runs the pages' own model check (the one the character switch uses) on the committed model, and
 * compares the pages' package record with what the generator and renderer use. The TypeScript
 * sources are transpiled on the fly into a temporary folder.
 */
async function checkWithPageModules() {
  const dir = join(UI, "src/characters");
  if (!existsSync(join(dir, "preflight.ts")) || !existsSync(join(dir, "manifest.ts"))) {
    console.log("skip pages' checkCharacterModel: src/characters/preflight.ts not present");
    return;
  }
  const ts = (await import("typescript")).default;
  const tmp = await mkdtemp(join(tmpdir(), "moonbud-pages-"));
  try {
    for (const name of ["manifest", "preflight"]) {
      const source = await readFile(join(dir, `${name}.ts`), "utf8");
      const { outputText } = ts.transpileModule(source, {
        compilerOptions: { module: ts.ModuleKind.ESNext, target: ts.ScriptTarget.ES2022 },
      });
      await writeFile(join(tmp, `${name}.mjs`), outputText.replace(/from "\.\/manifest"/g, 'from "./manifest.mjs"'));
    }
    const { checkCharacterModel } = await import(join(tmp, "preflight.mjs"));
    const { characterPackages } = await import(join(tmp, "manifest.mjs"));
    const bytes = new Uint8Array(await readFile(join(pkg, "moonbud.glb")));
    let error = null;
    try {
      checkCharacterModel(bytes, "moonbud");
    } catch (e) {
      error = e;
    }
    check("the pages' checkCharacterModel accepts moonbud.glb", error === null, String(error));
    const record = characterPackages.moonbud;
    const { SKINS } = await import("./render.mjs");
    check(
      "the pages' package record names the generated clips and poster colours",
      JSON.stringify(Object.values(record.clips)) === JSON.stringify(Object.keys(CLIP_DURATIONS)) &&
        Object.entries(SKINS).every(([skin, s]) => record.colors[skin]?.toLowerCase() === s.color) &&
        record.model === "/characters/moonbud/moonbud.glb" &&
        record.poster === "/characters/moonbud/poster.png",
    );
  } finally {
    await rm(tmp, { recursive: true, force: true });
  }
}

await step("model", checkModel);
await step("pages' model check", checkWithPageModules);
await step("images", checkImages);
if (!noBrowser) {
  if (existsSync(process.env.CHROMIUM_PATH || "/usr/bin/chromium")) await step("regenerate", checkRegenerated);
  else check("chromium present for the render check", false, "install chromium or pass --no-browser");
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
