// Which way the focus last moved, as a mark on the root element for the style sheet.
//
// The radio groups draw their keyboard focus on a face beside a hidden button. WebKit stops matching
// :focus-visible on the button as soon as an arrow key moves the focus (and the check) to the next
// button of the group, so a group chosen by arrow keys showed no focus at all. The page therefore
// keeps its own note: any key press marks the root `data-focus-source="keyboard"`, a pointer press
// marks it "pointer", and those faces show the ring for plain :focus while the mark says keyboard,
// which in every engine means what :focus-visible means for them.
export type FocusSource = "keyboard" | "pointer";

export function trackFocusSource(doc: Document = document): () => void {
  const root = doc.documentElement;
  const mark = (source: FocusSource) => {
    // Writing the attribute restyles the document, so it is written only when it changes.
    if (root.dataset.focusSource !== source) root.dataset.focusSource = source;
  };
  const onKey = (event: KeyboardEvent) => {
    if (!event.metaKey && !event.ctrlKey && !event.altKey) mark("keyboard");
  };
  const onPointer = () => mark("pointer");
  // Capture, so that no handler of the page that stops an event keeps it from the note.
  doc.addEventListener("keydown", onKey, true);
  doc.addEventListener("pointerdown", onPointer, true);
  return () => {
    doc.removeEventListener("keydown", onKey, true);
    doc.removeEventListener("pointerdown", onPointer, true);
  };
}
