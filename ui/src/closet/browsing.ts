// The closet's browsing state and how each control changes it.
import { defaultClosetFilters, type ClosetFilters, type FilterField } from "./catalogue";
import type { ClosetMode } from "../app/navigation";
import type { CatalogKind } from "./model";

export type { ClosetMode };

export interface Browsing {
  kind: CatalogKind;
  filters: ClosetFilters;
  search: string;
  page: number;
  drawerOpen: boolean;
  pending: ClosetFilters;
}

export type BrowsingEvent =
  | { type: "mode"; mode: ClosetMode }
  | { type: "tab"; kind: CatalogKind }
  | { type: "search"; text: string }
  | { type: "owned"; on: boolean }
  | { type: "slot"; slot: string }
  | { type: "clear-chip"; field: FilterField }
  | { type: "clear-all" }
  | { type: "open-drawer" }
  | { type: "edit-pending"; filters: ClosetFilters }
  | { type: "reset-pending" }
  | { type: "apply" }
  | { type: "close-drawer" }
  | { type: "page"; page: number }
  | { type: "show-character" };

/** The filters a mode opens with: the wardrobe lists what the user owns. */
export function modeFilters(mode: ClosetMode): ClosetFilters {
  return { ...defaultClosetFilters(), ownership: mode === "wardrobe" ? "owned" : "all" };
}

export function initialBrowsing(mode: ClosetMode): Browsing {
  return {
    kind: "single",
    filters: modeFilters(mode),
    search: "",
    page: 1,
    drawerOpen: false,
    pending: defaultClosetFilters(),
  };
}

export function browse(state: Browsing, event: BrowsingEvent): Browsing {
  const firstPage = { ...state, page: 1 };
  switch (event.type) {
    case "mode":
      return { ...firstPage, filters: modeFilters(event.mode), search: "" };
    case "tab":
      return { ...firstPage, kind: event.kind, filters: { ...state.filters, slot: "all" } };
    case "search":
      return { ...firstPage, search: event.text };
    case "owned":
      return { ...firstPage, filters: { ...state.filters, ownership: event.on ? "owned" : "all" } };
    case "slot":
      return { ...firstPage, filters: { ...state.filters, slot: event.slot } };
    case "clear-chip":
      return { ...firstPage, filters: { ...state.filters, [event.field]: "all" } };
    case "clear-all":
      return { ...firstPage, filters: defaultClosetFilters(), search: "" };
    case "open-drawer":
      return { ...state, drawerOpen: true, pending: { ...state.filters } };
    case "edit-pending":
      return { ...state, pending: { ...event.filters } };
    case "reset-pending":
      return { ...state, pending: { ...defaultClosetFilters(), slot: state.filters.slot } };
    case "apply":
      return { ...firstPage, filters: { ...state.pending }, drawerOpen: false };
    case "close-drawer":
      return { ...state, drawerOpen: false, pending: defaultClosetFilters() };
    case "page":
      return state.page === event.page ? state : { ...state, page: event.page };
    case "show-character":
      return { ...firstPage, kind: "character", filters: defaultClosetFilters(), search: "" };
  }
}

/** The key's new position in a row of `count`, or null for a key the row does not use. */
export function rovingIndex(key: string, index: number, count: number, wrap: boolean): number | null {
  if (key === "Home") return 0;
  if (key === "End") return count - 1;
  const step = key === "ArrowRight" ? 1 : key === "ArrowLeft" ? -1 : 0;
  if (step === 0) return null;
  const next = index + step;
  if (wrap) return (next + count) % count;
  return Math.min(count - 1, Math.max(0, next));
}
