// The main window's pages, one entry per section: its label and icon in the side bar and the page
// component. The shell renders `pages[section].Page` with one `PageContext`; each entry hands its
// page the props that page takes. A section whose page is not built yet shows the placeholder.
//
// Adding a page: write it in its own folder (it imports no other page), then replace the
// section's `placeholder(...)` here with `Page: (context) => <MyPage ... />`. A page is mounted
// afresh whenever the section changes.
import type { ComponentType } from "react";
import { ClosetStudio } from "../closet/ClosetStudio";
import type { CatalogEntry, Snapshot } from "../client/wire";
import type { IconName } from "../controls";
import { DailyTasksPage } from "../daily/DailyTasksPage";
import { DashboardPage } from "../dashboard/DashboardPage";
import type { ClosetMode, NavigationState, Section } from "./navigation";
import type { PetVisibility } from "./usePetVisibility";

/** Everything the shell offers a page; each registry entry picks what its page needs. */
export interface PageContext {
  /** The held snapshot, masked while the privacy protection is locked. */
  snapshot: Snapshot;
  /** The same with `clock` and `countdownSeconds` moved on every second. */
  ticking: Snapshot;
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

export const pages = {
  dashboard: {
    label: "活跃概览",
    icon: "overview",
    Page: ({ ticking, navigate, onUpdate }) => (
      <DashboardPage snapshot={ticking} navigate={navigate} onUpdate={onUpdate} />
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
  dress: {
    label: "桌宠装扮",
    icon: "sparkle",
    Page: ({ snapshot, catalog, navigation, setClosetMode, onUpdate }) => (
      <ClosetStudio
        snapshot={snapshot}
        catalog={catalog}
        mode={navigation.closetMode}
        onMode={setClosetMode}
        onUpdate={onUpdate}
      />
    ),
  },
  routine: placeholder("日常作息", "calendar"),
  settings: placeholder("应用设置", "settings"),
} satisfies Record<Section, PageEntry>;

export const sectionLabel = (section: Section): string => pages[section].label;
