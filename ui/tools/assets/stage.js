// Runs inside headless Chromium. Renders the moonbud model with exactly the companion view's
// renderer, camera and lights, so that a poster shown before the 3-D view is ready matches the first
// drawn frame. Also draws contact sheets and the application icon sizes.
import * as THREE from "three";
import { GLTFLoader } from "three/addons/loaders/GLTFLoader.js";

const SIZE = 600;

let renderer;
let scene;
let camera;
let model;
let mixer;
let clips;
let mooncream;

function groundShadow() {
  const canvas = document.createElement("canvas");
  canvas.width = 64;
  canvas.height = 64;
  const ctx = canvas.getContext("2d");
  const g = ctx.createRadialGradient(32, 32, 1, 32, 32, 31);
  g.addColorStop(0, "rgba(48,67,54,.22)");
  g.addColorStop(1, "rgba(48,67,54,0)");
  ctx.fillStyle = g;
  ctx.fillRect(0, 0, 64, 64);
  const texture = new THREE.CanvasTexture(canvas);
  const plane = new THREE.Mesh(
    new THREE.PlaneGeometry(2.1, 2.1),
    new THREE.MeshBasicMaterial({ map: texture, transparent: true, depthWrite: false }),
  );
  plane.rotation.x = -Math.PI / 2;
  plane.position.y = 0.012;
  return plane;
}

export async function setup(modelUrl) {
  renderer = new THREE.WebGLRenderer({ alpha: true, antialias: true, powerPreference: "low-power" });
  renderer.setPixelRatio(Math.min(window.devicePixelRatio || 1, 1.5));
  renderer.setClearColor(0x000000, 0);
  renderer.outputColorSpace = THREE.SRGBColorSpace;
  renderer.toneMapping = THREE.ACESFilmicToneMapping;
  renderer.toneMappingExposure = 1.15;
  renderer.setSize(SIZE, SIZE, false);
  renderer.domElement.id = "stage";
  renderer.domElement.style.cssText = `width:${SIZE}px;height:${SIZE}px;display:block`;
  document.body.appendChild(renderer.domElement);

  scene = new THREE.Scene();
  camera = new THREE.PerspectiveCamera(34, 1, 0.1, 40);
  scene.add(new THREE.HemisphereLight(0xfff6e7, 0x9aada1, 2.5));
  const key = new THREE.DirectionalLight(0xfff4dd, 3);
  key.position.set(-3, 5, 5);
  scene.add(key);
  const rim = new THREE.DirectionalLight(0xc7e3d6, 1.6);
  rim.position.set(3, 3, -3);
  scene.add(rim);
  scene.add(groundShadow());

  const gltf = await new GLTFLoader().loadAsync(modelUrl);
  model = gltf.scene;
  clips = gltf.animations;
  scene.add(model);
  model.traverse((o) => {
    if (o.isMesh) {
      for (const m of Array.isArray(o.material) ? o.material : [o.material]) {
        if (m.name === "Mooncream") mooncream = m;
      }
    }
  });
  // The toy ball of the play motion, at the place the view puts it.
  const ball = new THREE.Mesh(
    new THREE.SphereGeometry(0.08, 12, 8),
    new THREE.MeshStandardMaterial({ color: 0xe5bd66, emissive: 0xd4a741, emissiveIntensity: 0.15, roughness: 0.55 }),
  );
  ball.name = "toyBall";
  ball.position.set(-0.3, 0.1, 1.15);
  ball.visible = false;
  model.add(ball);
  mixer = new THREE.AnimationMixer(model);
  return { clips: clips.map((c) => [c.name, c.duration]) };
}

const VIEWS = {
  poster: { position: [2.7, 2.1, 5.3], target: [0, 1, 0] },
  front: { position: [0, 1.25, 6.05], target: [0, 0.85, 0] },
  back: { position: [0, 1.25, -6.05], target: [0, 0.85, 0] },
  side: { position: [6.05, 1.25, 0], target: [0, 0.85, 0] },
  // Same direction as the poster, closer, for the contact sheets.
  close: { position: [1.89, 1.52, 3.71], target: [0, 0.75, 0] },
};

/** Poses the model (clip at time t) in a skin colour and draws one frame from a named view. */
export function draw({ color, view = "poster", clip = "idle", time = 0, ball = false, facing = 0 }) {
  const v = VIEWS[view];
  camera.position.set(...v.position);
  camera.lookAt(...v.target);
  camera.updateProjectionMatrix();
  mooncream.color.set(color);
  model.rotation.y = facing;
  model.getObjectByName("toyBall").visible = ball;
  mixer.stopAllAction();
  const action = mixer.clipAction(clips.find((c) => c.name === clip));
  action.reset().play();
  mixer.setTime(time);
  renderer.render(scene, camera);
}

/** Draws tiles of clips at chosen times plus the still images into one sheet on a 2-D canvas. */
export async function contactSheet({ stills, rows, color, tile = 200, title }) {
  const columns = Math.max(stills.length, ...rows.map((r) => r.times.length));
  const labelH = 22;
  const sheet = document.createElement("canvas");
  sheet.width = columns * tile;
  sheet.height = 34 + (rows.length + (stills.length ? 1 : 0)) * (tile + labelH);
  sheet.id = "sheet";
  const ctx = sheet.getContext("2d");
  ctx.fillStyle = "#f3efe8";
  ctx.fillRect(0, 0, sheet.width, sheet.height);
  ctx.font = "14px sans-serif";
  ctx.fillStyle = "#3d3a35";
  ctx.fillText(title, 8, 22);
  let y = 34;
  const cell = (x, yy, label) => {
    ctx.fillStyle = (x / tile) % 2 ? "#e6e0d6" : "#ebe6de";
    ctx.fillRect(x, yy, tile, tile + labelH);
    ctx.fillStyle = "#3d3a35";
    ctx.fillText(label, x + 6, yy + 16);
  };
  if (stills.length) {
    for (let i = 0; i < stills.length; i++) {
      const img = new Image();
      img.src = stills[i];
      await img.decode();
      cell(i * tile, y, stills[i].split("/").pop());
      ctx.drawImage(img, i * tile, y + labelH, tile, tile);
    }
    y += tile + labelH;
  }
  for (const row of rows) {
    for (let i = 0; i < row.times.length; i++) {
      draw({ color, view: "close", clip: row.clip, time: row.times[i], ball: row.clip === "play" });
      cell(i * tile, y, `${row.clip} ${row.times[i].toFixed(2)} s`);
      ctx.drawImage(renderer.domElement, i * tile, y + labelH, tile, tile);
    }
    y += tile + labelH;
  }
  document.body.appendChild(sheet);
  renderer.domElement.style.display = "none";
  return [sheet.width, sheet.height];
}

export function dropSheet() {
  document.getElementById("sheet")?.remove();
  renderer.domElement.style.display = "block";
}

/** Rasterises an SVG text at a square size and returns the PNG as base64. */
export async function rasterSvg(svgText, size) {
  const img = new Image();
  img.src = `data:image/svg+xml;base64,${btoa(svgText)}`;
  await img.decode();
  const c = document.createElement("canvas");
  c.width = size;
  c.height = size;
  const ctx = c.getContext("2d");
  ctx.imageSmoothingQuality = "high";
  ctx.drawImage(img, 0, 0, size, size);
  return c.toDataURL("image/png").split(",")[1];
}
