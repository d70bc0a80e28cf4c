// The main window's pages, one entry per section: its label and icon in the side bar and the page
// component. The shell renders `pages[section].Page` with one `PageContext`; each entry hands its
// page the props that page takes.
//
// Adding a page: write it in its own folder (it imports no other page) and give its section an
// entry here, `Page: (context) => <MyPage ... />`. A page is mounted afresh whenever the section
// changes.
import type { ComponentType } from "react";
import { ClosetStudio } from "../closet/ClosetStudio";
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
  routine: preferences("日常作息", "calendar", "routine"),
  settings: preferences("应用设置", "settings", "application"),
} satisfies Record<Section, PageEntry>;

export const sectionLabel = (section: Section): string => pages[section].label;
