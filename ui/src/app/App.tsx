// The root of every window: it sets the window kind on the document, keeps the snapshot fresh and
// picks the view; in the main window it holds the current section, follows the navigate event and
// shows the side bar. The root does not tick: the texts that move between loads (the clock and the
// countdowns) keep their own clocks in small components (clock/), so a page renders when its data
// changes and a hidden window renders nothing at all.
import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import type { MouseEvent } from "react";
import { client, isDesktop } from "../client";
import type { Equipment, Snapshot } from "../client/wire";
import { AppIcon, refocusIfLost } from "../controls";
import { errorText } from "../format";
import { NativeHover } from "../hover/NativeHover";
import { AdoptionOnboarding } from "../onboarding/AdoptionOnboarding";
import { NativePet } from "../petwindow/NativePet";
import { PetArt } from "../pet";
import { usePrivacy } from "../privacy/PrivacyProvider";
import { TaskReminder } from "../reminderwindow/TaskReminder";
import { windowKind as pageWindowKind, type WindowKind } from "../windowKind";
import {
  EDITOR_OPEN_TEXT,
  initialNavigation,
  mainSections,
  nextNavigation,
  preferenceSections,
  type ClosetMode,
  type NavigationState,
  type Section,
} from "./navigation";
import { pages } from "./pages";
import { useAppData } from "./useAppData";
import { usePetVisibility } from "./usePetVisibility";
import "./App.css";

export function LoadingScreen({ kind, error, onRetry }: { kind: WindowKind; error: string; onRetry: () => void }) {
  return (
    <div className={kind === "main" ? "loading-screen" : "loading-screen compact-loading"}>
      <span className="loading-mark" aria-hidden="true">
        ✧
      </span>
      <h1>{error === "" ? "小伙伴正在醒来…" : "暂时没能打开小手帐"}</h1>
      {error !== "" && (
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

function ErrorBar({ text, onRetry }: { text: string; onRetry: () => void }) {
  return (
    <div className="global-error" role="alert">
      <span>{text}</span>
      <button type="button" onClick={onRetry}>
        重试
      </button>
    </div>
  );
}

/** The small windows' pages; each renders when its snapshot changes, not when the root does. */
const SmallWindow = memo(function SmallWindow({
  kind,
  snapshot,
  onUpdate,
}: {
  kind: WindowKind;
  snapshot: Snapshot;
  onUpdate: (snapshot: Snapshot) => void;
}) {
  if (kind === "pet") return <NativePet snapshot={snapshot} />;
  if (kind === "hover") return <NativeHover snapshot={snapshot} />;
  return <TaskReminder snapshot={snapshot} onUpdate={onUpdate} />;
});

function NavList({
  label,
  sections,
  section,
  onNavigate,
}: {
  label: string;
  sections: readonly Section[];
  section: Section;
  onNavigate: (id: string) => void;
}) {
  return (
    <nav aria-label={label}>
      {sections.map((id) => (
        <button
          key={id}
          type="button"
          className={id === section ? "active" : undefined}
          aria-current={id === section ? "page" : undefined}
          onClick={() => onNavigate(id)}
        >
          <AppIcon name={pages[id].icon} />
          <span>{pages[id].label}</span>
        </button>
      ))}
    </nav>
  );
}

/** The main window's side bar: the pet's identity and the two navigation lists. */
const Sidebar = memo(function Sidebar({
  petName,
  statusText,
  characterId,
  equipment,
  section,
  navigate,
}: {
  petName: string;
  statusText: string;
  characterId: string;
  equipment: Equipment;
  section: Section;
  navigate: (section: string) => void;
}) {
  return (
    <aside className="sidebar">
      <a
        href="#dashboard"
        className="app-brand sidebar-pet-identity"
        aria-label={`${petName}，返回活跃概览`}
        onClick={(event: MouseEvent) => {
          event.preventDefault();
          navigate("dashboard");
        }}
      >
        <span className="sidebar-pet-avatar" aria-hidden="true">
          <PetArt characterId={characterId} equipment={equipment} label={petName} detail="compact" />
        </span>
        <span className="sidebar-pet-copy">
          <strong className="sidebar-pet-name" title={petName}>
            {petName}
          </strong>
          <span className="sidebar-pet-status" title={statusText}>
            <span>{statusText}</span>
          </span>
        </span>
      </a>
      <NavList label="主导航" sections={mainSections} section={section} onNavigate={navigate} />
      <div className="sidebar-bottom">
        <NavList label="偏好设置" sections={preferenceSections} section={section} onNavigate={navigate} />
      </div>
    </aside>
  );
});

export function App({ kind = pageWindowKind }: { kind?: WindowKind }) {
  const privacy = usePrivacy();
  const { snapshot, catalog, error, refresh, update } = useAppData();
  const [nav, setNav] = useState<NavigationState>(initialNavigation);
  const [shellError, setShellError] = useState("");
  const isMain = kind === "main";
  const pet = usePetVisibility(isMain);
  const content = useRef<HTMLElement>(null);
  const requestUnlock = privacy.requestUnlock;
  const setClosetMode = useCallback((mode: ClosetMode) => setNav((state) => ({ ...state, closetMode: mode })), []);

  // Before any data arrives, so the window's layout applies from the first paint.
  useLayoutEffect(() => {
    document.documentElement.dataset.window = kind;
  }, [kind]);

  const reduceMotion = snapshot?.settings.reduceMotion === true;
  useEffect(() => {
    document.documentElement.classList.toggle("reduce-motion", reduceMotion);
  }, [reduceMotion]);

  const navigate = useCallback(
    (text: string) => {
      if (!isMain) return;
      if (text === "privacy") {
        requestUnlock();
        return;
      }
      if (document.querySelector("dialog[open]")) {
        setShellError(EDITOR_OPEN_TEXT);
        return;
      }
      setNav((state) => nextNavigation(state, text));
    },
    [isMain, requestUnlock],
  );

  useEffect(() => {
    let stop: (() => void) | null = null;
    let gone = false;
    client.onNavigate(navigate).then(
      (unlisten) => (gone ? unlisten() : (stop = unlisten)),
      (reason: unknown) => {
        if (!gone) setShellError(errorText(reason));
      },
    );
    return () => {
      gone = true;
      stop?.();
    };
  }, [navigate]);

  // A new section starts at its top, without a smooth scroll. When it was opened from a control of
  // the page it replaces (a link of the dashboard, the onboarding's last button), that control is
  // gone and the focus with it: the content area takes the focus, so that the next Tab goes on in
  // the new page. The first page the window shows leaves the focus where it is.
  const loaded = snapshot !== null;
  const adopted = snapshot?.adopted === true;
  const shownPage = useRef<{ section: string; adopted: boolean } | null>(null);
  useLayoutEffect(() => {
    if (!loaded) return;
    const before = shownPage.current;
    shownPage.current = { section: nav.section, adopted };
    const area = content.current;
    if (!area) return;
    if (typeof area.scrollTo === "function") area.scrollTo({ top: 0, behavior: "instant" });
    else area.scrollTop = 0;
    if (before !== null && (before.section !== nav.section || before.adopted !== adopted)) refocusIfLost(area);
  }, [nav.section, adopted, loaded]);

  if (snapshot === null) return <LoadingScreen kind={kind} error={error} onRetry={refresh} />;
  if (kind === "pet" || kind === "hover" || kind === "reminder") {
    return <SmallWindow kind={kind} snapshot={snapshot} onUpdate={update} />;
  }

  if (!snapshot.adopted) {
    return (
      <main className="first-launch">
        {error !== "" && <ErrorBar text={error} onRetry={refresh} />}
        <AdoptionOnboarding
          snapshot={snapshot}
          onUpdate={(next) => {
            update(next);
            navigate("dashboard");
          }}
        />
      </main>
    );
  }

  const { label, Page } = pages[nav.section];
  const barText = error || shellError || pet.error;
  const { petName } = snapshot.settings;

  return (
    <div className="app-shell">
      <Sidebar
        petName={petName}
        statusText={snapshot.statusText}
        characterId={snapshot.activeCharacterId}
        equipment={snapshot.equipment}
        section={nav.section}
        navigate={navigate}
      />
      <main className="app-main" ref={content} tabIndex={-1} aria-label={`${label}内容`}>
        {barText !== "" && (
          <ErrorBar
            text={barText}
            onRetry={() => {
              setShellError("");
              refresh();
              pet.refresh();
            }}
          />
        )}
        <Page
          key={nav.section}
          snapshot={snapshot}
          catalog={catalog}
          onUpdate={update}
          navigate={navigate}
          navigation={nav}
          setClosetMode={setClosetMode}
          pet={pet}
        />
      </main>
    </div>
  );
}

export default App;
