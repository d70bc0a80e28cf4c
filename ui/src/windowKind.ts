// The kind of window this page runs in, read once from the page's address: "main" when the
// "window" parameter is missing or empty, otherwise its value as it stands (an unknown kind shows
// the main view but keeps its own value in data-window, so no window layout applies to it).
export type WindowKind = string;

export function readWindowKind(search: string): WindowKind {
  const kind = new URLSearchParams(search).get("window");
  return kind ? kind : "main";
}

export const windowKind: WindowKind = typeof window === "undefined" ? "main" : readWindowKind(window.location.search);
