// Procedural model of the 3-D character "moonbud": a small, round, four-legged creature with a big
// head, soft ears, a fluffy tail and a jade sprout. Everything here is plain arithmetic on fixed
// numbers (no randomness, no clock), so two runs build the same scene and the same keyframes, and
// the exported file has the same bytes.
import * as THREE from "three";
import { mergeGeometries } from "three/examples/jsm/utils/BufferGeometryUtils.js";

export const FPS = 30;

// Skin joint order is part of the package format: the skinning indices and the animation channels
// refer to it.
export const JOINT_NAMES = [
  "root",
  "body",
  "head",
  "earL",
  "eyeL",
  "earR",
  "eyeR",
  "tail",
  "frontL",
  "backL",
  "frontR",
  "backR",
];

const JOINT_PARENT = {
  root: null,
  body: "root",
  head: "body",
  earL: "head",
  eyeL: "head",
  earR: "head",
  eyeR: "head",
  tail: "body",
  frontL: "root",
  backL: "root",
  frontR: "root",
  backR: "root",
};

// Node order under the root joint follows the package description: body first, then the legs.
const JOINT_CHILD_ORDER = {
  root: ["body", "frontL", "backL", "frontR", "backR"],
  body: ["head", "tail"],
  head: ["earL", "eyeL", "earR", "eyeR"],
};

// Joint positions in model space at rest (standing, facing +z, feet on y = 0).
const HIP_Y = 0.44;
const JOINT_REST = {
  root: [0, 0, 0],
  body: [0, 0.6, -0.02],
  head: [0, 0.88, 0.3],
  earL: [0.19, 1.34, 0.38],
  earR: [-0.19, 1.34, 0.38],
  eyeL: [0.145, 1.13, 0.772],
  eyeR: [-0.145, 1.13, 0.772],
  tail: [0, 0.66, -0.46],
  frontL: [0.19, HIP_Y, 0.25],
  backL: [0.19, HIP_Y, -0.27],
  frontR: [-0.19, HIP_Y, 0.25],
  backR: [-0.19, HIP_Y, -0.27],
};
const LEGS = ["frontL", "backL", "frontR", "backR"];

// Clip names and lengths in seconds. Each clip is keyed at every 1/30 s; its length is the whole
// number of frames closest to the nominal length.
export const CLIP_DURATIONS = {
  idle: 4,
  walk: 1.1,
  run: 0.667,
  crouchDown: 0.667,
  crouch: 4,
  standFromCrouch: 0.667,
  lieDown: 0.867,
  lie: 4,
  standUp: 0.9,
  sleepIn: 1.4,
  sleep: 5,
  wake: 1.2,
  stretch: 1.8,
  jump: 1.3,
  play: 3,
  held: 3,
  turnLeft: 0.5,
  turnRight: 0.5,
  stop: 0.467,
};
export const LOOP_CLIPS = ["idle", "walk", "run", "crouch", "lie", "sleep", "play", "held"];

export const MATERIALS = {
  Mooncream: { color: [0.87, 0.78, 0.61], roughness: 0.65 },
  Details: { color: [1, 1, 1], roughness: 0.5 },
  Jade: { color: [0.2, 0.48, 0.37], roughness: 0.65 },
};

// ---------------------------------------------------------------------------------------------
// Geometry

/**
 * One rigid piece of the body: a unit shape placed by scale, rotation and position, bound with full
 * weight to one joint, coloured per vertex by `color` (a constant or a function of the unit normal).
 */
function piece(geometry, { material, joint, at, size = [1, 1, 1], rot = [0, 0, 0], color = [1, 1, 1] }) {
  const g = geometry.index ? geometry : geometry;
  const m = new THREE.Matrix4().compose(
    new THREE.Vector3(...at),
    new THREE.Quaternion().setFromEuler(new THREE.Euler(rot[0], rot[1], rot[2], "YXZ")),
    new THREE.Vector3(...size),
  );
  // Colours may depend on the direction the surface faces before it is placed (belly lighter than
  // the back, for example), so they are computed from the unit shape's normals.
  const normals = g.getAttribute("normal");
  const count = g.getAttribute("position").count;
  const colors = new Float32Array(count * 3);
  const n = new THREE.Vector3();
  for (let i = 0; i < count; i++) {
    n.fromBufferAttribute(normals, i);
    const c = typeof color === "function" ? color(n) : color;
    colors[i * 3] = c[0];
    colors[i * 3 + 1] = c[1];
    colors[i * 3 + 2] = c[2];
  }
  g.setAttribute("color", new THREE.BufferAttribute(colors, 3));
  g.applyMatrix4(m);
  const j = JOINT_NAMES.indexOf(joint);
  if (j < 0) throw new Error(`unknown joint ${joint}`);
  const skinIndex = new Uint16Array(count * 4);
  const skinWeight = new Float32Array(count * 4);
  for (let i = 0; i < count; i++) {
    skinIndex[i * 4] = j;
    skinWeight[i * 4] = 1;
  }
  g.setAttribute("skinIndex", new THREE.BufferAttribute(skinIndex, 4));
  g.setAttribute("skinWeight", new THREE.BufferAttribute(skinWeight, 4));
  g.userData.material = material;
  return g;
}

const sphere = (w = 32, h = 24) => new THREE.SphereGeometry(1, w, h);
const add = (a, b) => [a[0] + b[0], a[1] + b[1], a[2] + b[2]];

// Soft top-to-bottom shading of the fur: the colour multiplies the skin colour, so the back is a
// little darker and the belly keeps the full skin colour.
const fur = (n) => {
  const k = 0.9 + 0.1 * (1 - n.y) * 0.5;
  return [k, k, k];
};

function buildPieces() {
  const pieces = [];
  const P = (geometry, opts) => pieces.push(piece(geometry, opts));
  const cream = [1, 0.985, 0.955];
  const eyeDark = [0.11, 0.085, 0.1];
  const pink = [1, 0.72, 0.74];

  // Body: a soft egg, a little wider at the chest.
  P(sphere(40, 28), {
    material: "Mooncream",
    joint: "body",
    at: [0, 0.6, -0.04],
    size: [0.38, 0.35, 0.47],
    color: fur,
  });
  // Chest fluff and belly patch in cream.
  P(sphere(), { material: "Details", joint: "body", at: [0, 0.64, 0.3], size: [0.24, 0.24, 0.14], color: cream });
  // Head: wide and round, with a cream muzzle, a nose, a small mouth and pink cheeks.
  P(sphere(40, 30), { material: "Mooncream", joint: "head", at: [0, 1.1, 0.44], size: [0.4, 0.355, 0.37], color: fur });
  P(sphere(), { material: "Details", joint: "head", at: [0, 1.015, 0.745], size: [0.16, 0.11, 0.11], color: cream });
  P(sphere(16, 12), {
    material: "Details",
    joint: "head",
    at: [0, 1.07, 0.852],
    size: [0.045, 0.032, 0.03],
    color: [0.32, 0.19, 0.2],
  });
  P(sphere(12, 8), {
    material: "Details",
    joint: "head",
    at: [0.028, 0.99, 0.848],
    size: [0.032, 0.008, 0.012],
    rot: [0, 0, 0.45],
    color: [0.35, 0.22, 0.22],
  });
  P(sphere(12, 8), {
    material: "Details",
    joint: "head",
    at: [-0.028, 0.99, 0.848],
    size: [0.032, 0.008, 0.012],
    rot: [0, 0, -0.45],
    color: [0.35, 0.22, 0.22],
  });
  for (const side of [1, -1]) {
    P(sphere(16, 12), {
      material: "Details",
      joint: "head",
      at: [0.255 * side, 1.02, 0.707],
      size: [0.065, 0.038, 0.02],
      rot: [0, 0.6 * side, 0],
      color: pink,
    });
  }
  // Eyes: dark, tall ovals with a light catch; their joints close them by scaling.
  for (const [joint, side] of [
    ["eyeL", 1],
    ["eyeR", -1],
  ]) {
    const e = JOINT_REST[joint];
    P(sphere(20, 16), {
      material: "Details",
      joint,
      at: e,
      size: [0.058, 0.078, 0.034],
      rot: [0, 0.3 * side, 0],
      color: eyeDark,
    });
    P(sphere(10, 8), {
      material: "Details",
      joint,
      at: add(e, [0.018 * side, 0.03, 0.03]),
      size: [0.02, 0.022, 0.012],
      color: [1, 1, 1],
    });
  }
  // Ears: long soft leaves leaning outwards, pink inside.
  for (const [joint, side] of [
    ["earL", 1],
    ["earR", -1],
  ]) {
    const e = JOINT_REST[joint];
    P(sphere(24, 18), {
      material: "Mooncream",
      joint,
      at: add(e, [0.06 * side, 0.15, -0.01]),
      size: [0.11, 0.21, 0.065],
      rot: [-0.15, 0, -0.38 * side],
      color: fur,
    });
    P(sphere(16, 12), {
      material: "Details",
      joint,
      at: add(e, [0.055 * side, 0.14, 0.03]),
      size: [0.065, 0.15, 0.03],
      rot: [-0.15, 0, -0.38 * side],
      color: pink,
    });
  }
  // Legs: short round columns with soft paws.
  for (const leg of LEGS) {
    const h = JOINT_REST[leg];
    const front = leg.startsWith("front");
    P(new THREE.CapsuleGeometry(0.115, 0.32, 8, 20, 2), {
      material: "Mooncream",
      joint: leg,
      at: [h[0], 0.275, h[2]],
      color: fur,
    });
    P(sphere(20, 14), {
      material: "Mooncream",
      joint: leg,
      at: [h[0], 0.066, h[2] + 0.035],
      size: [0.13, 0.066, 0.15],
      color: [0.97, 0.97, 0.97],
    });
    if (front) {
      // Toe marks: three tiny cream beans at the front of each front paw.
      for (const dx of [-0.045, 0, 0.045]) {
        P(sphere(8, 6), {
          material: "Details",
          joint: leg,
          at: [h[0] + dx, 0.05, h[2] + 0.172],
          size: [0.02, 0.02, 0.012],
          color: cream,
        });
      }
    }
  }
  // Tail: a fluffy plume raised behind, with a cream tip.
  const t = JOINT_REST.tail;
  P(sphere(28, 20), {
    material: "Mooncream",
    joint: "tail",
    at: add(t, [0, 0.13, -0.17]),
    size: [0.13, 0.13, 0.27],
    rot: [0.75, 0, 0],
    color: fur,
  });
  P(sphere(20, 14), {
    material: "Details",
    joint: "tail",
    at: add(t, [0, 0.29, -0.31]),
    size: [0.1, 0.1, 0.12],
    rot: [0.75, 0, 0],
    color: cream,
  });
  // Jade sprout on top of the head: a stem and two leaves.
  P(new THREE.CylinderGeometry(0.016, 0.022, 0.14, 10, 1), {
    material: "Jade",
    joint: "head",
    at: [0, 1.49, 0.43],
    rot: [0.1, 0, 0],
    color: [0.85, 0.85, 0.85],
  });
  for (const side of [1, -1]) {
    P(sphere(20, 12), {
      material: "Jade",
      joint: "head",
      at: [0.075 * side, 1.57, 0.44],
      size: [0.085, 0.022, 0.05],
      rot: [0, 0.2 * side, 0.45 * side],
      color: (n) => (n.y > 0 ? [1, 1, 1] : [0.8, 0.8, 0.8]),
    });
  }
  // Jade crescent moon on the forehead.
  P(new THREE.TorusGeometry(0.062, 0.016, 10, 28, Math.PI * 1.15), {
    material: "Jade",
    joint: "head",
    at: [0, 1.295, 0.752],
    size: [1, 1, 0.7],
    rot: [-0.45, 0, Math.PI * 1.35],
    color: [1, 1, 1],
  });
  return pieces;
}

function buildGeometry() {
  const pieces = buildPieces();
  const perMaterial = ["Mooncream", "Details", "Jade"].map((name) => {
    const list = pieces.filter((g) => g.userData.material === name);
    for (const g of list) g.userData = {};
    return mergeGeometries(list, false);
  });
  const geometry = mergeGeometries(perMaterial, true);
  geometry.computeBoundingBox();
  geometry.computeBoundingSphere();
  return geometry;
}

// ---------------------------------------------------------------------------------------------
// Poses
//
// A pose gives, for each joint, an offset from its rest position, a rotation (Euler angles in YXZ
// order) and a scale. Signs in model space: rotation about x with a positive angle tips the nose
// of the head down and swings a foot backwards; about y with a positive angle turns towards +x (the
// creature's left).

function emptyPose() {
  const p = {};
  for (const j of JOINT_NAMES) p[j] = { t: [0, 0, 0], r: [0, 0, 0], s: [1, 1, 1] };
  return p;
}

function clonePose(p) {
  const q = {};
  for (const j of JOINT_NAMES) q[j] = { t: [...p[j].t], r: [...p[j].r], s: [...p[j].s] };
  return q;
}

const lerp = (a, b, w) => a + (b - a) * w;
const clamp01 = (x) => Math.min(1, Math.max(0, x));
const smooth = (x) => {
  const u = clamp01(x);
  return u * u * (3 - 2 * u);
};
// A smooth hump: 0 outside [a, b], 1 in its middle, rising and falling over `edge` seconds.
const hump = (t, a, b, edge) => smooth((t - a) / edge) * smooth((b - t) / edge);
const TAU = Math.PI * 2;

function blend(a, b, w) {
  const p = emptyPose();
  for (const j of JOINT_NAMES) {
    for (const k of ["t", "r", "s"]) {
      for (let i = 0; i < 3; i++) p[j][k][i] = lerp(a[j][k][i], b[j][k][i], w);
    }
  }
  return p;
}

/** Adds offsets and rotations and multiplies scales of `delta` (a partial pose) into `p`. */
function apply(p, delta) {
  for (const [j, d] of Object.entries(delta)) {
    if (d.t) for (let i = 0; i < 3; i++) p[j].t[i] += d.t[i];
    if (d.r) for (let i = 0; i < 3; i++) p[j].r[i] += d.r[i];
    if (d.s) for (let i = 0; i < 3; i++) p[j].s[i] *= d.s[i];
  }
  return p;
}

// Keeps each paw on or above the ground: a paw would sink when its leg swings while the hip is
// lowered, so the hip is raised just enough. The points are the sole, heel and toe of the paw
// relative to the hip at rest.
const PAW_POINTS = [
  [0, -HIP_Y, 0.035],
  [0, -HIP_Y + 0.05, -0.115],
  [0, -HIP_Y + 0.05, 0.185],
  [0, -HIP_Y + 0.09, 0.035],
];
function groundLegs(p) {
  const e = new THREE.Euler();
  const v = new THREE.Vector3();
  for (const leg of LEGS) {
    const j = p[leg];
    e.set(j.r[0], j.r[1], j.r[2], "YXZ");
    let lowest = Infinity;
    for (const pt of PAW_POINTS) {
      v.set(pt[0] * j.s[0], pt[1] * j.s[1], pt[2] * j.s[2]).applyEuler(e);
      lowest = Math.min(lowest, v.y);
    }
    const minOffset = -HIP_Y - lowest - p.root.t[1];
    if (j.t[1] < minOffset) j.t[1] = minOffset;
  }
  return p;
}

const breathe = (t, period, amount = 1) => {
  const b = Math.sin((TAU * t) / period);
  return { body: { s: [1 + 0.014 * b * amount, 1 + 0.022 * b * amount, 1 + 0.01 * b * amount] } };
};

// Standing at rest.
const standPose = () => emptyPose();

// Crouched: legs shortened, body low, head up and alert, tail low.
function crouchPose() {
  const p = emptyPose();
  const squash = 0.7;
  for (const leg of LEGS) apply(p, { [leg]: { t: [0, -HIP_Y * (1 - squash), 0], s: [1.1, squash, 1.1] } });
  apply(p, {
    body: { t: [0, -0.14, 0], r: [0.04, 0, 0] },
    head: { r: [-0.08, 0, 0] },
    earL: { r: [0.12, 0, 0] },
    earR: { r: [0.12, 0, 0] },
    tail: { r: [-0.45, 0, 0] },
  });
  return p;
}

// Lying: body on the ground, front legs stretched forward, hind legs tucked back.
function liePose() {
  const p = emptyPose();
  apply(p, {
    body: { t: [0, -0.245, 0] },
    head: { t: [0, 0, 0.02], r: [0.06, 0, 0] },
    frontL: { t: [0, -0.3, 0], r: [-1.45, 0, 0.08] },
    frontR: { t: [0, -0.3, 0], r: [-1.45, 0, -0.08] },
    backL: { t: [0.02, -0.3, 0], r: [1.35, 0, -0.12] },
    backR: { t: [-0.02, -0.3, 0], r: [1.35, 0, 0.12] },
    tail: { r: [-0.55, 0.65, 0] },
    earL: { r: [-0.1, 0, -0.08] },
    earR: { r: [-0.1, 0, 0.08] },
  });
  return groundLegs(p);
}

// Asleep: lying with the head laid down on the front paws, eyes shut, ears folded back.
function sleepPose() {
  const p = liePose();
  apply(p, {
    body: { r: [0.08, 0, 0] },
    head: { t: [0, -0.13, 0.07], r: [0.3, 0.06, 0.18] },
    eyeL: { s: [1, 0.1, 1] },
    eyeR: { s: [1, 0.1, 1] },
    earL: { r: [-0.35, 0, -0.2] },
    earR: { r: [-0.35, 0, 0.2] },
    tail: { r: [-0.1, 0.35, 0] },
  });
  return p;
}

// Playful bow towards the ball: front low, rump up, head turned to the ball on the right.
function playPose() {
  const p = emptyPose();
  apply(p, {
    root: { t: [0, 0, 0.15] },
    body: { t: [0, -0.05, 0], r: [0.16, 0, 0] },
    head: { r: [0.05, -0.32, -0.08] },
    frontL: { t: [0, -0.09, 0.02], s: [1.04, 0.8, 1.04], r: [-0.2, 0, 0] },
    frontR: { t: [0, -0.09, 0.02], s: [1.04, 0.8, 1.04], r: [-0.2, 0, 0] },
    tail: { r: [0.45, 0, 0] },
    earL: { r: [0.15, 0, 0] },
    earR: { r: [0.15, 0, 0] },
  });
  return p;
}

// Dangling while the pet is dragged: lifted, legs hanging, tail down, looking up.
function heldPose() {
  const p = emptyPose();
  apply(p, {
    root: { t: [0, 0.1, 0] },
    body: { r: [-0.12, 0, 0], s: [0.97, 1.05, 0.97] },
    head: { r: [-0.22, 0, 0] },
    frontL: { r: [-0.18, 0, 0.06], s: [1, 1.06, 1] },
    frontR: { r: [-0.18, 0, -0.06], s: [1, 1.06, 1] },
    backL: { r: [0.22, 0, 0.05], s: [1, 1.06, 1] },
    backR: { r: [0.22, 0, -0.05], s: [1, 1.06, 1] },
    tail: { r: [-1.0, 0, 0] },
    earL: { r: [-0.1, 0, -0.3] },
    earR: { r: [-0.1, 0, 0.3] },
  });
  return p;
}

// ---- Loops: every periodic term has a whole number of periods in the clip, and the clip's last
// key equals its first.

function idle(t, d) {
  const w = TAU / d;
  const p = apply(emptyPose(), breathe(t, d / 2));
  const blink = 1 - 0.9 * hump(t, 2.52, 2.66, 0.05);
  apply(p, {
    head: { r: [0.03 * Math.sin(w * t * 2) * Math.sin(w * t), 0.1 * Math.sin(w * t), 0.05 * Math.sin(w * t)] },
    earL: { r: [0, 0, -0.22 * hump(t, 1.2, 1.45, 0.08)] },
    earR: { r: [0, 0, 0.1 * Math.sin(w * t)] },
    eyeL: { s: [1, blink, 1] },
    eyeR: { s: [1, blink, 1] },
    tail: { r: [0.06 * Math.sin(w * t), 0.22 * Math.sin(w * t * 2), 0] },
  });
  return p;
}

function walk(t, d) {
  const ph = (TAU * t) / d;
  const A = 0.42;
  const p = emptyPose();
  const legPhase = { frontL: 0, backR: 0, frontR: Math.PI, backL: Math.PI };
  for (const leg of LEGS) {
    const a = ph + legPhase[leg];
    // The foot swings forward while the sine falls; lift it during that part of the stride.
    const lift = 0.05 * Math.max(0, -Math.cos(a)) ** 1.5;
    apply(p, { [leg]: { r: [A * Math.sin(a), 0, 0], t: [0, lift, 0] } });
  }
  apply(p, {
    body: { t: [0, 0.018 * Math.cos(2 * ph), 0], r: [0, 0, 0.035 * Math.sin(ph)] },
    head: { r: [-0.03 * Math.cos(2 * ph), 0.06 * Math.sin(ph), -0.03 * Math.sin(ph)] },
    earL: { r: [-0.08 + 0.08 * Math.sin(2 * ph + 0.8), 0, 0] },
    earR: { r: [-0.08 + 0.08 * Math.sin(2 * ph + 0.8), 0, 0] },
    tail: { r: [0.05 * Math.cos(2 * ph), 0.28 * Math.sin(ph), 0] },
  });
  return groundLegs(p);
}

function run(t, d) {
  const ph = (TAU * t) / d;
  const p = emptyPose();
  const A = 0.72;
  // A bounding gait: the front pair and the hind pair move nearly together, half a stride apart.
  const legPhase = { frontL: 0, frontR: 0.35, backL: Math.PI, backR: Math.PI + 0.35 };
  for (const leg of LEGS) {
    const a = ph + legPhase[leg];
    const lift = 0.08 * Math.max(0, -Math.cos(a)) ** 1.5;
    apply(p, { [leg]: { r: [A * Math.sin(a), 0, 0], t: [0, lift, 0] } });
  }
  apply(p, {
    root: { t: [0, 0.05 * (1 + Math.sin(2 * ph - 0.6)) * 0.5, 0] },
    body: {
      t: [0, 0.02 * Math.cos(2 * ph), 0.03],
      r: [0.12 * Math.sin(ph + 0.9), 0, 0],
      s: [1, 1 - 0.03 * Math.cos(2 * ph), 1 + 0.04 * Math.cos(2 * ph)],
    },
    head: { r: [-0.12 * Math.sin(ph + 0.9) + 0.05, 0, 0] },
    earL: { r: [-0.45 + 0.1 * Math.sin(2 * ph), 0, -0.1] },
    earR: { r: [-0.45 + 0.1 * Math.sin(2 * ph), 0, 0.1] },
    tail: { r: [-0.25 + 0.18 * Math.sin(ph), 0.1 * Math.sin(ph), 0] },
  });
  return groundLegs(p);
}

function crouch(t, d) {
  const w = TAU / d;
  const p = apply(crouchPose(), breathe(t, d / 2, 0.8));
  apply(p, {
    head: { r: [0, 0.25 * Math.sin(w * t), 0.04 * Math.sin(w * t)] },
    earL: { r: [0, 0, -0.18 * hump(t, 2.2, 2.5, 0.08)] },
    tail: { r: [0, 0.25 * Math.sin(w * t * 2), 0] },
  });
  return p;
}

function lie(t, d) {
  const w = TAU / d;
  const p = apply(liePose(), breathe(t, d / 2, 0.9));
  const blink = 1 - 0.9 * hump(t, 1.5, 1.64, 0.05);
  apply(p, {
    head: { r: [0.04 * Math.sin(w * t), 0.18 * Math.sin(w * t), 0.05 * Math.sin(w * t)] },
    eyeL: { s: [1, blink, 1] },
    eyeR: { s: [1, blink, 1] },
    tail: { r: [0, 0.18 * Math.sin(w * t * 2), 0] },
  });
  return p;
}

function sleep(t, d) {
  const w = TAU / d;
  const p = apply(sleepPose(), breathe(t, d / 2, 1.4));
  apply(p, {
    head: { t: [0, 0.008 * Math.sin(w * t * 2), 0] },
    earR: { r: [0, 0, 0.2 * hump(t, 3.1, 3.4, 0.1)] },
    tail: { r: [0, 0.05 * Math.sin(w * t), 0] },
  });
  return p;
}

function play(t, d) {
  const p = playPose();
  // Two swats at the ball with the right front paw, the second quicker.
  const swat = hump(t, 0.45, 0.95, 0.2) + hump(t, 1.85, 2.2, 0.14);
  const w = TAU / d;
  apply(p, {
    frontR: {
      r: [-0.85 * swat, 0, -0.22 * swat],
      s: [1, 1 + 0.6 * swat, 1],
      t: [-0.03 * swat, 0.1 * swat, 0.12 * swat],
    },
    body: { r: [0.05 * swat, 0, -0.06 * swat] },
    head: { r: [0.06 * Math.sin(w * t * 2), 0.08 * Math.sin(w * t), 0.06 * swat] },
    tail: { r: [0, 0.55 * Math.sin(w * t * 4), 0] },
    earL: { r: [0, 0, -0.1 * Math.sin(w * t * 2)] },
    earR: { r: [0, 0, 0.1 * Math.sin(w * t * 2)] },
    root: { t: [0, 0.035 * hump(t, 1.25, 1.55, 0.12), 0] },
  });
  return groundLegs(p);
}

function held(t, d) {
  const w = TAU / d;
  const p = heldPose();
  const sway = Math.sin(w * t);
  apply(p, {
    root: { r: [0, 0, 0.05 * sway] },
    frontL: { r: [0.12 * Math.sin(w * t + 0.5), 0, 0] },
    frontR: { r: [0.12 * Math.sin(w * t + 1.2), 0, 0] },
    backL: { r: [0.14 * Math.sin(w * t + 2.2), 0, 0] },
    backR: { r: [0.14 * Math.sin(w * t + 2.9), 0, 0] },
    tail: { r: [0, 0.3 * Math.sin(w * t + 0.7), 0] },
    head: { r: [0, 0.08 * Math.sin(w * t * 2), -0.06 * sway] },
    eyeL: { s: [1, 1 - 0.85 * hump(t, 1.9, 2.04, 0.05), 1] },
    eyeR: { s: [1, 1 - 0.85 * hump(t, 1.9, 2.04, 0.05), 1] },
  });
  return p;
}

// ---- One-shots: each starts in the pose of the motion before it and ends in the pose of the
// motion after it (the first key of that loop).

const poseAtStart = (loop) => loop(0, frameDuration(loop.name));

function crouchDown(t, d) {
  return groundLegs(blend(standPose(), poseAtStart(crouch), smooth(t / d)));
}

function standFromCrouch(t, d) {
  const u = t / d;
  const p = blend(poseAtStart(crouch), standPose(), smooth(u));
  apply(p, { body: { t: [0, 0.025 * Math.sin(Math.PI * u), 0] } });
  return groundLegs(p);
}

function lieDown(t, d) {
  const u = t / d;
  const from = standPose();
  const to = poseAtStart(lie);
  // The legs fold ahead of the body so the paws never sink below the ground.
  const p = blend(from, to, smooth(u * 1.1 - 0.1));
  for (const leg of LEGS) {
    const k = smooth(u * 1.35);
    for (let i = 0; i < 3; i++) {
      p[leg].r[i] = lerp(from[leg].r[i], to[leg].r[i], k);
      p[leg].t[i] = lerp(from[leg].t[i], to[leg].t[i], k);
    }
  }
  apply(p, { head: { r: [0.12 * Math.sin(Math.PI * u), 0, 0] } });
  return groundLegs(p);
}

function standUp(t, d) {
  const u = t / d;
  const from = poseAtStart(lie);
  const to = standPose();
  // Front end first, then the hind legs push up.
  const p = blend(from, to, smooth(u));
  for (const leg of ["frontL", "frontR"]) {
    const k = smooth(u * 1.5);
    for (let i = 0; i < 3; i++) p[leg].r[i] = lerp(from[leg].r[i], to[leg].r[i], k);
  }
  for (const leg of ["backL", "backR"]) {
    const k = smooth(u * 1.4 - 0.35);
    for (let i = 0; i < 3; i++) p[leg].r[i] = lerp(from[leg].r[i], to[leg].r[i], k);
  }
  apply(p, { body: { r: [-0.12 * Math.sin(Math.PI * Math.min(1, u * 1.3)), 0, 0] } });
  return groundLegs(p);
}

function sleepIn(t, d) {
  const u = t / d;
  const p = blend(poseAtStart(lie), poseAtStart(sleep), smooth(u));
  // Eyelids droop, open once more, then close.
  const droop = Math.min(1, lerp(1, 0.2, smooth((u - 0.1) / 0.4)) + 0.5 * hump(u, 0.5, 0.62, 0.05));
  p.eyeL.s[1] = lerp(droop, poseAtStart(sleep).eyeL.s[1], smooth((u - 0.65) / 0.3));
  p.eyeR.s[1] = p.eyeL.s[1];
  return p;
}

function wake(t, d) {
  const u = t / d;
  const p = blend(poseAtStart(sleep), poseAtStart(lie), smooth(u / 0.8));
  // A yawn: head lifted back, then a shake of the ears.
  const yawn = hump(u, 0.2, 0.62, 0.14);
  apply(p, {
    head: { r: [-0.32 * yawn, 0, 0] },
    earL: { r: [0, 0, -0.25 * Math.sin(TAU * 3 * u) * hump(u, 0.65, 0.95, 0.06)] },
    earR: { r: [0, 0, 0.25 * Math.sin(TAU * 3 * u) * hump(u, 0.65, 0.95, 0.06)] },
  });
  const ly = poseAtStart(lie).eyeL.s[1];
  const eyeOpen = lerp(poseAtStart(sleep).eyeL.s[1], ly, smooth((u - 0.08) / 0.2));
  // Eyes open, then squeeze half shut during the yawn.
  p.eyeL.s[1] = eyeOpen * (1 - 0.6 * yawn);
  p.eyeR.s[1] = p.eyeL.s[1];
  return groundLegs(p);
}

function stretch(t, d) {
  const u = t / d;
  const p = emptyPose();
  // First a bow with the front legs reaching forward, then the hind legs stretched back.
  const bow = hump(u, 0.05, 0.5, 0.16);
  const back = hump(u, 0.5, 0.9, 0.12);
  apply(p, {
    body: { t: [0, -0.06 * bow, -0.02 * bow], r: [0.24 * bow - 0.06 * back, 0, 0], s: [1, 1, 1 + 0.06 * bow] },
    frontL: { r: [-0.7 * bow, 0, 0], t: [0, -0.12 * bow, 0.04 * bow] },
    frontR: { r: [-0.7 * bow, 0, 0], t: [0, -0.12 * bow, 0.04 * bow] },
    backL: { r: [0.55 * back, 0, 0] },
    head: { r: [-0.25 * bow + 0.1 * back, 0, 0] },
    eyeL: { s: [1, 1 - 0.85 * bow, 1] },
    eyeR: { s: [1, 1 - 0.85 * bow, 1] },
    tail: { r: [0.5 * bow, 0.2 * Math.sin(TAU * 2 * u) * back, 0] },
    earL: { r: [-0.3 * bow, 0, 0] },
    earR: { r: [-0.3 * bow, 0, 0] },
  });
  return groundLegs(p);
}

function jump(t, d) {
  const u = t / d;
  const p = emptyPose();
  const gather = hump(u, 0.02, 0.3, 0.12); // crouch before the take-off
  const air = clamp01((u - 0.3) / 0.34); // 0..1 while off the ground
  const height = air > 0 && air < 1 ? 4 * air * (1 - air) : 0;
  const land = hump(u, 0.62, 0.82, 0.06); // squash on landing
  const tuck = Math.sin(Math.PI * air);
  const squash = 1 - 0.22 * gather - 0.18 * land;
  for (const leg of LEGS) {
    const fore = leg.startsWith("front");
    apply(p, {
      [leg]: { s: [1, squash, 1], t: [0, -HIP_Y * (1 - squash), 0], r: [(fore ? -0.55 : 0.55) * tuck, 0, 0] },
    });
  }
  apply(p, {
    root: { t: [0, 0.42 * height, 0] },
    body: { t: [0, -0.1 * gather - 0.08 * land, 0], r: [-0.15 * tuck, 0, 0], s: [1, 1 + 0.05 * tuck, 1] },
    head: { r: [0.1 * gather - 0.12 * tuck, 0, 0] },
    earL: { r: [-0.4 * tuck + 0.15 * land, 0, 0] },
    earR: { r: [-0.4 * tuck + 0.15 * land, 0, 0] },
    tail: { r: [0.4 * tuck - 0.2 * gather, 0, 0] },
  });
  return groundLegs(p);
}

function turn(sign) {
  return (t, d) => {
    const u = t / d;
    const p = emptyPose();
    const twist = Math.sin(Math.PI * u);
    apply(p, {
      root: { r: [0, 0.32 * sign * twist, 0] },
      body: { r: [0, 0, -0.05 * sign * twist] },
      head: { r: [0, 0.25 * sign * twist, 0] },
      tail: { r: [0, -0.35 * sign * twist, 0] },
      // A quick step of the front paws.
      frontL: { r: [-0.3 * hump(u, 0.1, 0.5, 0.15), 0, 0] },
      frontR: { r: [-0.3 * hump(u, 0.45, 0.9, 0.15), 0, 0] },
    });
    return groundLegs(p);
  };
}

function stop(t, d) {
  const u = t / d;
  const p = blend(poseAtStart(walk), standPose(), smooth(u / 0.6));
  const lurch = Math.sin(Math.PI * u) * (1 - u);
  apply(p, {
    body: { t: [0, 0, 0.03 * lurch], r: [0.07 * lurch, 0, 0] },
    head: { r: [0.1 * lurch, 0, 0] },
    earL: { r: [0.2 * lurch, 0, 0] },
    earR: { r: [0.2 * lurch, 0, 0] },
    tail: { r: [0, 0.2 * Math.sin(TAU * u) * (1 - u), 0] },
  });
  return groundLegs(p);
}

const CLIP_POSES = {
  idle,
  walk,
  run,
  crouchDown,
  crouch,
  standFromCrouch,
  lieDown,
  lie,
  standUp,
  sleepIn,
  sleep,
  wake,
  stretch,
  jump,
  play,
  held,
  turnLeft: turn(1),
  turnRight: turn(-1),
  stop,
};

export function frameCount(name) {
  return Math.round(CLIP_DURATIONS[name] * FPS);
}
function frameDuration(name) {
  return frameCount(name) / FPS;
}

/** The pose of a clip at time t (seconds), before it is turned into keyframes. */
export function clipPose(name, t) {
  const fn = CLIP_POSES[name];
  return clonePose(fn(t, frameDuration(name)));
}

// Keyframe values are rounded to six decimals so that the bytes do not depend on the last bits of
// the platform's sine and cosine.
const q6 = (x) => {
  const r = Math.round(x * 1e6) / 1e6;
  return r === 0 ? 0 : r; // no negative zero
};

function buildClip(name) {
  const n = frameCount(name);
  const times = [];
  for (let i = 0; i <= n; i++) times.push(i / FPS);
  const tracks = [];
  const values = {};
  for (const j of JOINT_NAMES) values[j] = { p: [], q: [], s: [] };
  const e = new THREE.Euler();
  const q = new THREE.Quaternion();
  const prev = {};
  for (let i = 0; i <= n; i++) {
    const pose = clipPose(name, times[i]);
    for (const j of JOINT_NAMES) {
      const rest = localRest(j);
      const jp = pose[j];
      values[j].p.push(q6(rest[0] + jp.t[0]), q6(rest[1] + jp.t[1]), q6(rest[2] + jp.t[2]));
      e.set(jp.r[0], jp.r[1], jp.r[2], "YXZ");
      q.setFromEuler(e);
      // Keep consecutive quaternions on the same hemisphere so interpolation takes the short way.
      if (prev[j] && prev[j].dot(q) < 0) q.set(-q.x, -q.y, -q.z, -q.w);
      prev[j] = q.clone();
      values[j].q.push(q6(q.x), q6(q.y), q6(q.z), q6(q.w));
      values[j].s.push(q6(jp.s[0]), q6(jp.s[1]), q6(jp.s[2]));
    }
  }
  for (const j of JOINT_NAMES) {
    tracks.push(new THREE.VectorKeyframeTrack(`${j}.position`, times, values[j].p));
    tracks.push(new THREE.QuaternionKeyframeTrack(`${j}.quaternion`, times, values[j].q));
    tracks.push(new THREE.VectorKeyframeTrack(`${j}.scale`, times, values[j].s));
  }
  return new THREE.AnimationClip(name, n / FPS, tracks);
}

function localRest(joint) {
  const parent = JOINT_PARENT[joint];
  const w = JOINT_REST[joint];
  if (!parent) return [...w];
  const pw = JOINT_REST[parent];
  return [w[0] - pw[0], w[1] - pw[1], w[2] - pw[2]];
}

// ---------------------------------------------------------------------------------------------
// Scene

export function buildMoonbud() {
  const scene = new THREE.Scene();
  scene.name = "Scene";
  const rig = new THREE.Group();
  rig.name = "MoonbudRig";
  scene.add(rig);

  const bones = {};
  for (const j of JOINT_NAMES) {
    const b = new THREE.Bone();
    b.name = j;
    b.position.set(...localRest(j));
    bones[j] = b;
  }
  const materials = Object.entries(MATERIALS).map(([name, m]) => {
    const mat = new THREE.MeshStandardMaterial({
      name,
      color: new THREE.Color().setRGB(...m.color, THREE.LinearSRGBColorSpace),
      roughness: m.roughness,
      metalness: 0,
      side: THREE.DoubleSide,
      vertexColors: true,
    });
    return mat;
  });
  const mesh = new THREE.SkinnedMesh(buildGeometry(), materials);
  mesh.name = "MoonbudSkin";
  rig.add(mesh);
  rig.add(bones.root);
  for (const [parent, children] of Object.entries(JOINT_CHILD_ORDER)) {
    for (const c of children) bones[parent].add(bones[c]);
  }
  scene.updateMatrixWorld(true);
  const skeleton = new THREE.Skeleton(JOINT_NAMES.map((j) => bones[j]));
  mesh.bind(skeleton, new THREE.Matrix4());
  const clips = Object.keys(CLIP_DURATIONS).map(buildClip);
  return { scene, clips, mesh };
}

// ---------------------------------------------------------------------------------------------
// Export

// The exporter reads its blobs through FileReader, which Node lacks; this stands in for it.
function installFileReader() {
  if (globalThis.FileReader) return;
  globalThis.FileReader = class {
    readAsArrayBuffer(blob) {
      blob.arrayBuffer().then((buf) => {
        this.result = buf;
        this.onloadend?.();
      });
    }
    readAsDataURL(blob) {
      blob.arrayBuffer().then((buf) => {
        this.result = `data:${blob.type || "application/octet-stream"};base64,${Buffer.from(buf).toString("base64")}`;
        this.onloadend?.();
      });
    }
  };
}

const pad4 = (n) => (n + 3) & ~3;

/** Splits a GLB into its JSON object and binary chunk. */
export function readGlb(bytes) {
  const dv = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const jsonLength = dv.getUint32(12, true);
  const json = JSON.parse(new TextDecoder().decode(bytes.subarray(20, 20 + jsonLength)));
  const binOffset = 20 + jsonLength;
  const binLength = dv.getUint32(binOffset, true);
  const bin = bytes.subarray(binOffset + 8, binOffset + 8 + binLength);
  return { json, bin };
}

/** Builds a GLB container from a JSON object and a binary chunk (JSON padded with spaces). */
export function writeGlb(json, bin) {
  const text = new TextEncoder().encode(JSON.stringify(json));
  const jsonLength = pad4(text.length);
  const binLength = pad4(bin.length);
  const total = 12 + 8 + jsonLength + 8 + binLength;
  const out = new Uint8Array(total);
  const dv = new DataView(out.buffer);
  dv.setUint32(0, 0x46546c67, true);
  dv.setUint32(4, 2, true);
  dv.setUint32(8, total, true);
  dv.setUint32(12, jsonLength, true);
  dv.setUint32(16, 0x4e4f534a, true);
  out.set(text, 20);
  out.fill(0x20, 20 + text.length, 20 + jsonLength);
  const b = 20 + jsonLength;
  dv.setUint32(b, binLength, true);
  dv.setUint32(b + 4, 0x004e4942, true);
  out.set(bin, b + 8);
  return out;
}

export async function exportMoonbudGlb() {
  installFileReader();
  const { GLTFExporter } = await import("three/examples/jsm/exporters/GLTFExporter.js");
  const { scene, clips } = buildMoonbud();
  const exporter = new GLTFExporter();
  const result = await exporter.parseAsync(scene, { binary: true, animations: clips, onlyVisible: false });
  const { json, bin } = readGlb(new Uint8Array(result));
  // The exporter leaves the skin unnamed and stamps its own generator text; the package names the
  // skin after the rig.
  json.skins[0].name = "MoonbudRig";
  json.asset = { version: "2.0", generator: "tolvane moonbud generator" };
  return writeGlb(json, bin);
}
