// Scene, camera, lights, clips and the frame loop of the 3-D character. The loop draws only while
// the page is visible and the window shown, at 30 frames a second while something moves and 20
// when idle, and under reduced motion only single frames on input and size changes.
import * as THREE from "three";
import type { GLTF } from "three/examples/jsm/loaders/GLTFLoader.js";
import type { CharacterPackage } from "../characters/manifest";
import { clipForMotion } from "../characters/manifest";
import { restingActivity, type PetActivity } from "../client/wire";
import { CompanionBehavior, type Intent, type Motion } from "./CompanionBehavior";

export const CONTEXT_LOST_TEXT = "图形上下文中断，正在等待恢复";

export interface Presentation {
  activity: PetActivity;
  sleeping: boolean;
  reduceMotion: boolean;
  skin: string | undefined;
}

export type ReadyCallback = (generation: number, ticket: number) => Promise<unknown>;
export type FailureCallback = (message: string) => void;

const FADE_SECONDS = 0.18;
const RETIRE_SECONDS = 0.25;

/** Releases geometries, materials, textures (and their image bitmaps) and skeletons of a scene. */
export function releaseSceneResources(root: THREE.Object3D): void {
  root.traverse((object) => {
    const mesh = object as THREE.Mesh & { skeleton?: THREE.Skeleton };
    mesh.geometry?.dispose();
    const materials = Array.isArray(mesh.material) ? mesh.material : mesh.material ? [mesh.material] : [];
    for (const material of materials) {
      for (const value of Object.values(material)) {
        if (value instanceof THREE.Texture) {
          const image = value.image as { close?: () => void } | undefined;
          if (typeof ImageBitmap !== "undefined" && image instanceof ImageBitmap) image.close();
          value.dispose();
        }
      }
      material.dispose();
    }
    mesh.skeleton?.dispose();
  });
}

export class CompanionRenderer {
  private readonly behavior = new CompanionBehavior();
  private readonly renderer: THREE.WebGLRenderer;
  private readonly scene = new THREE.Scene();
  private readonly camera = new THREE.PerspectiveCamera(34, 1, 0.1, 40);
  private readonly mixer: THREE.AnimationMixer;
  private readonly actions = new Map<string, THREE.AnimationAction>();
  private current: THREE.AnimationAction | null = null;
  private playing: Motion | null = null;
  private retiring: Array<{ action: THREE.AnimationAction; remaining: number }> = [];
  private input: Presentation = { activity: restingActivity, sleeping: false, reduceMotion: false, skin: "skin.lilac" };
  private frame = 0;
  private timer: number | undefined;
  private disposed = false;
  private suspended = false;
  private contextLost = false;
  private previousTime: number | null = null;
  private idleSeconds = 0;
  private playJumped = false;
  private frames = 0;
  private confirmedKey = "";
  private appliedSkin: string | null = null;
  private readonly shadow: THREE.Mesh;
  private readonly ball: THREE.Mesh;
  private elapsed = 0;
  private readonly resizeObserver: ResizeObserver | null;
  private readonly model: THREE.Object3D;

  constructor(
    private readonly host: HTMLElement,
    private readonly pkg: CharacterPackage,
    gltf: GLTF,
    private readonly onReady: ReadyCallback,
    private readonly onFailure: FailureCallback,
  ) {
    this.renderer = new THREE.WebGLRenderer({ alpha: true, antialias: true, powerPreference: "low-power" });
    this.renderer.setPixelRatio(Math.min(window.devicePixelRatio || 1, 1.5));
    this.renderer.setClearColor(0x000000, 0);
    this.renderer.outputColorSpace = THREE.SRGBColorSpace;
    this.renderer.toneMapping = THREE.ACESFilmicToneMapping;
    this.renderer.toneMappingExposure = 1.15;
    host.appendChild(this.renderer.domElement);
    this.renderer.domElement.addEventListener("webglcontextlost", this.onContextLost);
    this.renderer.domElement.addEventListener("webglcontextrestored", this.onContextRestored);

    this.camera.position.set(2.7, 2.1, 5.3);
    this.camera.lookAt(0, 1, 0);
    this.scene.add(new THREE.HemisphereLight(0xfff6e7, 0x9aada1, 2.5));
    const key = new THREE.DirectionalLight(0xfff4dd, 3);
    key.position.set(-3, 5, 5);
    const rim = new THREE.DirectionalLight(0xc7e3d6, 1.6);
    rim.position.set(3, 3, -3);
    this.scene.add(key, rim);

    this.model = gltf.scene;
    this.scene.add(this.model);
    this.ball = new THREE.Mesh(
      new THREE.SphereGeometry(0.08, 12, 8),
      new THREE.MeshStandardMaterial({ color: 0xe5bd66, emissive: 0xd4a741, emissiveIntensity: 0.15, roughness: 0.55 }),
    );
    this.ball.visible = false;
    this.model.add(this.ball);

    const gradient = document.createElement("canvas");
    gradient.width = gradient.height = 64;
    const g = gradient.getContext("2d");
    if (g) {
      const fill = g.createRadialGradient(32, 32, 1, 32, 32, 31);
      fill.addColorStop(0, "rgba(48,67,54,.22)");
      fill.addColorStop(1, "rgba(48,67,54,0)");
      g.fillStyle = fill;
      g.fillRect(0, 0, 64, 64);
    }
    this.shadow = new THREE.Mesh(
      new THREE.PlaneGeometry(2.1, 2.1),
      new THREE.MeshBasicMaterial({ map: new THREE.CanvasTexture(gradient), transparent: true, depthWrite: false }),
    );
    this.shadow.rotation.x = -Math.PI / 2;
    this.shadow.position.y = 0.012;
    this.scene.add(this.shadow);

    this.mixer = new THREE.AnimationMixer(this.model);
    for (const clip of gltf.animations) this.actions.set(clip.name, this.mixer.clipAction(clip));
    this.mixer.addEventListener("finished", (event) => {
      if (event.action !== this.current) return;
      this.behavior.complete(this.behavior.motion);
      this.syncAction();
    });

    this.resizeObserver = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(() => this.resize());
    this.resizeObserver?.observe(host);
    document.addEventListener("visibilitychange", this.onVisibility);
    this.resize();
    this.schedule();
  }

  setPresentation(input: Presentation): void {
    if (input.reduceMotion && !this.input.reduceMotion) {
      this.mixer.stopAllAction();
      this.retiring = [];
      this.current = null;
      this.playing = null;
      this.behavior.reset();
    }
    if (this.input.activity.active === true && input.activity.active !== true) this.idleSeconds = 0;
    this.input = input;
    this.updateSuspended();
    if (!this.suspended && this.frame === 0 && this.timer === undefined) this.schedule();
  }

  dispose(): void {
    this.disposed = true;
    this.cancel();
    this.resizeObserver?.disconnect();
    document.removeEventListener("visibilitychange", this.onVisibility);
    const canvas = this.renderer.domElement;
    canvas.removeEventListener("webglcontextlost", this.onContextLost);
    canvas.removeEventListener("webglcontextrestored", this.onContextRestored);
    this.mixer.stopAllAction();
    this.mixer.uncacheRoot(this.model);
    releaseSceneResources(this.model);
    releaseSceneResources(this.shadow);
    this.renderer.dispose();
    this.renderer.forceContextLoss();
    canvas.remove();
  }

  private readonly onVisibility = () => this.updateSuspended();

  private readonly onContextLost = (event: Event) => {
    // Without this the browser would not give the context back.
    event.preventDefault();
    this.contextLost = true;
    this.updateSuspended();
    this.onFailure(CONTEXT_LOST_TEXT);
  };

  private readonly onContextRestored = () => {
    this.contextLost = false;
    this.onFailure("");
    this.updateSuspended();
  };

  private updateSuspended(): void {
    const suspended = this.contextLost || document.hidden || this.input.activity.visible === false;
    if (suspended === this.suspended) return;
    this.suspended = suspended;
    // The state and the exact count of frames at each change, so that a reader of the element can
    // tell when drawing stopped without waiting for the next 30th frame.
    this.host.dataset.suspended = String(suspended);
    this.host.dataset.frames = String(this.frames);
    this.cancel();
    this.previousTime = null;
    this.idleSeconds = 0;
    this.confirmedKey = "";
    this.behavior.reset();
    this.playing = null;
    if (!suspended) this.schedule();
  }

  private cancel(): void {
    if (this.frame !== 0) cancelAnimationFrame(this.frame);
    if (this.timer !== undefined) window.clearTimeout(this.timer);
    this.frame = 0;
    this.timer = undefined;
  }

  private schedule(): void {
    if (this.disposed || this.suspended) return;
    this.frame = requestAnimationFrame(this.onFrame);
  }

  private readonly onFrame = (now: number) => {
    this.frame = 0;
    if (this.disposed || this.suspended) return;
    const step = this.previousTime === null ? 0 : Math.min(0.1, Math.max(0, (now - this.previousTime) / 1000));
    this.previousTime = now;
    this.draw(step);
    if (this.input.reduceMotion) return;
    const rate = this.input.activity.active === true || this.behavior.oneShot() ? 30 : 20;
    this.timer = window.setTimeout(
      () => {
        this.timer = undefined;
        this.schedule();
      },
      Math.max(0, 1000 / rate - 5),
    );
  };

  private intent(step: number): Intent {
    const { activity, sleeping, reduceMotion } = this.input;
    if (reduceMotion) return "idle";
    if (activity.dragging === true) return "held";
    if (activity.preparing === true) return "idle";
    if (activity.active === true) {
      this.idleSeconds = 0;
      if (activity.activity === "play") {
        if (!this.playJumped) {
          this.playJumped = true;
          return "jump";
        }
        return this.behavior.motion === "jump" ? "jump" : "play";
      }
      this.playJumped = false;
      return activity.activity === "run" ? "run" : activity.activity === "walk" ? "walk" : "idle";
    }
    this.playJumped = false;
    if (sleeping) return "sleep";
    this.idleSeconds += step;
    const a = this.idleSeconds % 100;
    return a < 20 ? "idle" : a < 35 ? "crouch" : a < 80 ? "lie" : "idle";
  }

  private draw(step: number): void {
    const { activity, reduceMotion } = this.input;
    this.behavior.request(this.intent(step));
    if (reduceMotion) this.behavior.reset();
    this.syncAction();
    this.applySkin();
    const motion = this.behavior.motion;
    if (this.current && (motion === "walk" || motion === "run")) {
      const speed = typeof activity.speed === "number" ? activity.speed : null;
      this.current.timeScale = speed === null ? 1 : Math.min(1.7, Math.max(0, speed / this.pkg.nominalSpeed[motion]));
    }
    const target = activity.active === true ? (Number(activity.facing) >= 0 ? 1.45 : -0.95) : 0;
    this.model.rotation.y += (target - this.model.rotation.y) * (1 - Math.exp(-7 * step));
    this.mixer.update(reduceMotion ? 0 : step);
    this.elapsed += step;
    this.ball.visible = !reduceMotion && (motion === "play" || (motion === "jump" && activity.activity === "play"));
    const t = this.elapsed;
    this.ball.position.set(-0.3 + 0.17 * Math.sin(2 * t), 0.085 + 0.03 * Math.abs(Math.sin(2 * t)), 1.15);
    this.retiring = this.retiring.filter((entry) => {
      entry.remaining -= step;
      if (entry.remaining > 0) return true;
      if (entry.action !== this.current) entry.action.stop();
      return false;
    });
    this.confirmPreparation();
    this.renderer.render(this.scene, this.camera);
    this.frames += 1;
    if (this.frames % 30 === 0 || this.frames === 1) {
      this.host.dataset.frames = String(this.frames);
      this.host.dataset.motion = this.behavior.motion;
      this.host.dataset.drawCalls = String(this.renderer.info.render.calls);
    }
  }

  private confirmPreparation(): void {
    const { activity, reduceMotion } = this.input;
    if (activity.preparing !== true || reduceMotion || !this.behavior.standing()) return;
    const generation = Number(activity.generation);
    const ticket = Number(activity.ticket);
    const key = `${generation}:${ticket}`;
    if (key === this.confirmedKey) return;
    this.confirmedKey = key;
    this.onReady(generation, ticket).catch(() => {
      // Asked again on the next frame.
      if (this.confirmedKey === key) this.confirmedKey = "";
    });
  }

  private syncAction(): void {
    for (let i = 0; i < 6 && this.behavior.oneShot() && !(this.behavior.motion in this.pkg.clips); i += 1) {
      this.behavior.complete(this.behavior.motion);
    }
    const motion = this.behavior.motion;
    if (motion === this.playing) return;
    const action = this.actions.get(clipForMotion(this.pkg, motion));
    if (!action) return;
    const previous = this.current;
    if (previous && previous !== action) {
      previous.fadeOut(FADE_SECONDS);
      this.retiring.push({ action: previous, remaining: RETIRE_SECONDS });
    }
    this.retiring = this.retiring.filter((entry) => entry.action !== action);
    action.reset();
    action.setEffectiveWeight(1);
    action.setEffectiveTimeScale(1);
    const once = this.behavior.oneShot();
    action.setLoop(once ? THREE.LoopOnce : THREE.LoopRepeat, once ? 1 : Infinity);
    action.clampWhenFinished = once;
    if (previous) action.fadeIn(FADE_SECONDS);
    action.play();
    this.current = action;
    this.playing = motion;
  }

  private applySkin(): void {
    const skin = this.input.skin ?? "skin.lilac";
    if (skin === this.appliedSkin) return;
    this.appliedSkin = skin;
    const colour = this.pkg.colors[skin] ?? this.pkg.colors["skin.lilac"];
    if (!colour) return;
    this.model.traverse((object) => {
      const mesh = object as THREE.Mesh;
      const materials = Array.isArray(mesh.material) ? mesh.material : mesh.material ? [mesh.material] : [];
      for (const material of materials) {
        if (material.name === "Mooncream" && "color" in material) (material.color as THREE.Color).set(colour);
      }
    });
  }

  private resize(): void {
    const { width, height } = this.host.getBoundingClientRect();
    if (width === 0 || height === 0 || this.disposed) return;
    this.renderer.setSize(width, height, false);
    this.camera.aspect = width / height;
    this.camera.updateProjectionMatrix();
    if (this.input.reduceMotion && !this.suspended) this.draw(0);
  }
}
