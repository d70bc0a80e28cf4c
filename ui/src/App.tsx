// The root of every window: sets the window kind on the document, loads the snapshot (every 10
// seconds, on state_changed and on focus) and shows the loading screen until the first one arrives.
// The windows' own views are placeholders until their pages are built.
import { lazy, Suspense, useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { loadCompanionView } from "./characters/lazy";
import { client, isDesktop } from "./client";
import type { Snapshot } from "./client/types";
import { errorText, formatCountdown } from "./format";
import { PetArt, type Equipment } from "./pet";
import { windowKind as pageWindowKind, type WindowKind } from "./windowKind";
import { NativePet } from "./petwindow/NativePet";
import { HoverWindow } from "./hover/NativeHover";
import "./App.css";

const CompanionView = lazy(loadCompanionView);

const SNAPSHOT_POLL_MS = 10_000;

export function LoadingScreen({ kind, error, onRetry }: { kind: WindowKind; error: string | null; onRetry: () => void }) {
  return (
    <div className={kind === "main" ? "loading-screen" : "loading-screen compact-loading"}>
      <span className="loading-mark" aria-hidden="true">
        ✧
      </span>
      <h1>{error === null ? "小伙伴正在醒来…" : "暂时没能打开小手帐"}</h1>
      {error !== null && (
        <>
          <p role="alert">{error}</p>
          <button type="button" className="button secondary" onClick={onRetry}>
            再试一次
          </button>
        </>
      )}
      {!isDesktop() && <p>这是浏览器预览。请从桌面应用打开，以使用本地数据与桌宠窗口。</p>}
    </div>
  );
}

function useSnapshot() {
  const [snapshot, setSnapshot] = useState<Snapshot | null>(null);
  const [error, setError] = useState<string | null>(null);
  const running = useRef(false);
  const again = useRef(false);
  const mounted = useRef(true);

  // Loads run one at a time; a request that comes while one runs costs one more pass at most.
  const load = useCallback(async () => {
    if (running.current) {
      again.current = true;
      return;
    }
    running.current = true;
    try {
      do {
        again.current = false;
        try {
          const next = await client.getSnapshot();
          if (!mounted.current) return;
          setSnapshot(next);
          setError(null);
        } catch (reason) {
          if (mounted.current) setError(errorText(reason));
        }
      } while (again.current && mounted.current);
    } finally {
      running.current = false;
    }
  }, []);

  useEffect(() => {
    mounted.current = true;
    void load();
    const timer = window.setInterval(() => void load(), SNAPSHOT_POLL_MS);
    const onFocus = () => void load();
    window.addEventListener("focus", onFocus);
    let unlisten: (() => void) | null = null;
    let cancelled = false;
    void client.onStateChanged(() => void load()).then((stop) => {
      if (cancelled) stop();
      else unlisten = stop;
    });
    const stopPrivacy = client.onPrivacyChanged(() => void load());
    return () => {
      mounted.current = false;
      cancelled = true;
      window.clearInterval(timer);
      window.removeEventListener("focus", onFocus);
      unlisten?.();
      void stopPrivacy.then((stop) => stop(), () => undefined);
    };
  }, [load]);

  return { snapshot, error, load };
}

function PlaceholderView({ kind, snapshot }: { kind: WindowKind; snapshot: Snapshot }) {
  const character = typeof snapshot.activeCharacterId === "string" ? snapshot.activeCharacterId : "tolv";
  const equipment = (snapshot.equipment ?? undefined) as Equipment | undefined;
  if (kind === "pet") {
    return (
      <main className="window-placeholder pet-placeholder">
        {character === "moonbud" ? (
          <Suspense fallback={<PetArt characterId={character} equipment={equipment} />}>
            <CompanionView characterId={character} />
          </Suspense>
        ) : (
          <PetArt characterId={character} equipment={equipment} />
        )}
      </main>
    );
  }
  if (kind === "hover" || kind === "reminder") {
    return <main className={`window-placeholder ${kind}-placeholder`}>{formatCountdown(snapshot)}</main>;
  }
  return (
    <main className={snapshot.adopted ? "app-shell window-placeholder" : "first-launch window-placeholder"}>
      <h1>{snapshot.adopted ? "活跃概览" : "领养你的小伙伴"}</h1>
      {snapshot.adopted && <p className="countdown">{formatCountdown(snapshot)}</p>}
    </main>
  );
}

export default function App({ kind = pageWindowKind }: { kind?: WindowKind }) {
  // Before any data arrives, so the window's layout applies from the first paint.
  useLayoutEffect(() => {
    document.documentElement.dataset.window = kind;
  }, [kind]);
  const { snapshot, error, load } = useSnapshot();
  if (snapshot === null) return <LoadingScreen kind={kind} error={error} onRetry={() => void load()} />;
  if (kind === "pet") return <NativePet snapshot={snapshot} />;
  if (kind === "hover") return <HoverWindow snapshot={snapshot} />;
  return <PlaceholderView kind={kind} snapshot={snapshot} />;
}
