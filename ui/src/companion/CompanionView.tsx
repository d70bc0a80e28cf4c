// The 3-D companion view: loads the character's model, renders it through CompanionRenderer and
// takes part in the desktop shell's presenter protocol (register, heartbeat, ready, unregister).
// Whenever the model cannot be shown, the package's still poster stays with a short status line.
import { useEffect, useRef, useState } from "react";
import { GLTFLoader, type GLTF } from "three/examples/jsm/loaders/GLTFLoader.js";
import { packageFor, validateCharacterPackage, type CharacterPackage } from "../characters/manifest";
import { invoke, isDesktop } from "../client";
import { restingActivity, type PetActivity } from "../client/wire";
import { CompanionRenderer, releaseSceneResources, type Presentation } from "./CompanionRenderer";
import "./CompanionView.css";

export interface CompanionViewProps {
  characterId: string;
  activity?: PetActivity;
  sleeping?: boolean;
  reduceMotion?: boolean;
  skin?: string;
  label?: string;
}

export const HEARTBEAT_MS = 1_000;
export const RESTORE_FAILED_TEXT = "动作连接恢复失败，请重新切换角色";
const GENERIC_FAILURE_TEXT = "3D 角色暂时无法显示";

class Aborted extends Error {
  constructor() {
    super("aborted");
    this.name = "AbortError";
  }
}

/** Fetches, parses and checks a character's model; an aborted load releases what it parsed. */
export async function loadCharacterModel(pkg: CharacterPackage, signal: AbortSignal): Promise<GLTF> {
  const reply = await fetch(pkg.model, { signal });
  if (!reply.ok) throw new Error(`角色资源加载失败 (${reply.status})`);
  const bytes = await reply.arrayBuffer();
  const gltf = await new GLTFLoader().parseAsync(bytes, pkg.model.slice(0, pkg.model.lastIndexOf("/") + 1));
  if (signal.aborted) {
    releaseSceneResources(gltf.scene);
    throw new Aborted();
  }
  try {
    validateCharacterPackage(
      pkg,
      gltf.animations.map((clip) => clip.name),
    );
  } catch (error) {
    releaseSceneResources(gltf.scene);
    throw error;
  }
  return gltf;
}

const failureText = (error: unknown) =>
  error instanceof Error ? error.message : typeof error === "string" && error !== "" ? error : GENERIC_FAILURE_TEXT;

export default function CompanionView({
  characterId,
  activity = restingActivity,
  sleeping = false,
  reduceMotion = false,
  skin,
  label,
}: CompanionViewProps) {
  const pkg = packageFor(characterId);
  const host = useRef<HTMLDivElement | null>(null);
  const renderer = useRef<CompanionRenderer | null>(null);
  const [status, setStatus] = useState("");
  const [ready, setReady] = useState(false);
  const latest = useRef<Presentation>({ activity, sleeping, reduceMotion, skin });
  latest.current = { activity, sleeping, reduceMotion, skin };

  useEffect(() => {
    setReady(false);
    setStatus("");
    const element = host.current;
    if (!pkg || !element) return;
    const abort = new AbortController();
    const signal = abort.signal;
    let generation: number | null = null;
    let heartbeat = true;

    const timer = window.setInterval(() => {
      if (heartbeat && generation !== null && renderer.current) {
        invoke("companion_heartbeat", { generation }).catch(() => undefined);
      }
    }, HEARTBEAT_MS);

    const unregister = (held: number) =>
      void invoke("unregister_companion", { generation: held }).catch(() => undefined);

    const register = async () => {
      if (!isDesktop()) return;
      const next = Number(await invoke("register_companion", { movementScale: pkg.movementScale }));
      if (signal.aborted) {
        unregister(next);
        return;
      }
      generation = next;
    };

    const fail = (error: unknown) => {
      if (signal.aborted) return;
      renderer.current?.dispose();
      renderer.current = null;
      setReady(false);
      setStatus(failureText(error));
    };

    const onReady = (gen: number, ticket: number) =>
      isDesktop() ? invoke("companion_ready", { generation: gen, ticket }) : Promise.resolve(null);

    const onFailure = (message: string) => {
      if (signal.aborted) return;
      if (message !== "") {
        heartbeat = false;
        setStatus(message);
        if (generation !== null) unregister(generation);
        generation = null;
        return;
      }
      heartbeat = true;
      setStatus("");
      register().catch(() => !signal.aborted && setStatus(RESTORE_FAILED_TEXT));
    };

    (async () => {
      const gltf = await loadCharacterModel(pkg, signal);
      if (signal.aborted) {
        releaseSceneResources(gltf.scene);
        return;
      }
      try {
        renderer.current = new CompanionRenderer(element, pkg, gltf, onReady, onFailure);
      } catch (error) {
        releaseSceneResources(gltf.scene);
        throw error;
      }
      renderer.current.setPresentation(latest.current);
      await register();
      if (!signal.aborted) setReady(true);
    })().catch(fail);

    return () => {
      abort.abort();
      window.clearInterval(timer);
      renderer.current?.dispose();
      renderer.current = null;
      if (generation !== null && isDesktop()) unregister(generation);
      generation = null;
    };
  }, [pkg]);

  useEffect(() => {
    renderer.current?.setPresentation({ activity, sleeping, reduceMotion, skin });
  }, [activity, sleeping, reduceMotion, skin]);

  const still = !ready || status !== "";
  return (
    // While the still shows, the canvas is see-through: a lost context would otherwise show the
    // browser's own broken-graphics mark beside the poster.
    <div className="companion-view" role="img" aria-label={label} data-still={still ? "true" : undefined}>
      <div className="companion-canvas" ref={host} />
      {still && <img className="companion-poster" alt="" src={pkg?.poster} draggable={false} />}
      {status !== "" && (
        <p className="companion-status" role="status" title={status}>
          3D 暂不可用 · 显示静态角色
        </p>
      )}
    </div>
  );
}
