// The main window's pages, one entry per section: its label and icon in the side bar and the page
// component. The shell renders `pages[section].Page` with one `PageContext`; each entry hands its
// page the props that page takes. A section whose page is not built yet shows the placeholder.
//
// Adding a page: write it in its own folder (it imports no other page), then replace the
// section's `placeholder(...)` here with `Page: (context) => <MyPage ... />`. A page is mounted
// afresh whenever the section changes.
import type { ComponentType } from "react";
import type { CatalogEntry, Snapshot } from "../client/wire";
import type { IconName } from "../controls";
import { DailyTasksPage } from "../daily/DailyTasksPage";
import { DashboardPage } from "../dashboard/DashboardPage";
import { PreferencesPage } from "../preferences/PreferencesPage";
import type { PreferenceScope } from "../preferences/routine";
import type { ClosetMode, NavigationState, Section } from "./navigation";
import type { PetVisibility } from "./usePetVisibility";

/** Everything the shell offers a page; each registry entry picks what its page needs. */
export interface PageContext {
  /** The held snapshot, masked while the privacy protection is locked. */
  snapshot: Snapshot;
  catalog: CatalogEntry[];
  /** Holds a snapshot that a write command returned. */
  onUpdate: (snapshot: Snapshot) => void;
  /** Opens another section (the navigation procedure of the shell). */
  navigate: (section: string) => void;
  navigation: NavigationState;
  setClosetMode: (mode: ClosetMode) => void;
  pet: PetVisibility;
}

export interface PageEntry {
  label: string;
  icon: IconName;
  Page: ComponentType<PageContext>;
}

export function SectionPlaceholder({ label }: { label: string }) {
  return (
    <section className="page-content section-placeholder" aria-label={label}>
      <div className="surface section-placeholder-card">
        <span aria-hidden="true">✧</span>
        <h1>{label}</h1>
        <p>这一页还在布置中，很快就能用上。</p>
      </div>
    </section>
  );
}

function placeholder(label: string, icon: IconName): PageEntry {
  return { label, icon, Page: () => <SectionPlaceholder label={label} /> };
}

// The two preference sections are one page in two scopes.
function preferences(label: string, icon: IconName, scope: PreferenceScope): PageEntry {
  return {
    label,
    icon,
    Page: ({ snapshot, onUpdate, pet }) => (
      <PreferencesPage
        scope={scope}
        snapshot={snapshot}
        onUpdate={onUpdate}
        petVisible={pet.visible}
        petBusy={pet.busy}
        onTogglePet={pet.toggle}
      />
    ),
  };
}

export const pages = {
  dashboard: {
    label: "活跃概览",
    icon: "overview",
    Page: ({ snapshot, navigate, onUpdate }) => (
      <DashboardPage snapshot={snapshot} navigate={navigate} onUpdate={onUpdate} />
    ),
  },
  "daily-tasks": {
    label: "日常陪伴",
    icon: "heart",
    Page: ({ snapshot, onUpdate, navigation, navigate }) => (
      <DailyTasksPage
        snapshot={snapshot}
        onUpdate={onUpdate}
        initialTab={navigation.dailyTab}
        navigationKey={navigation.navigationKey}
        navigationTarget={navigation.target}
        navigate={navigate}
      />
    ),
  },
  dress: placeholder("桌宠装扮", "sparkle"),
  routine: preferences("日常作息", "calendar", "routine"),
  settings: preferences("应用设置", "settings", "application"),
} satisfies Record<Section, PageEntry>;

export const sectionLabel = (section: Section): string => pages[section].label;
