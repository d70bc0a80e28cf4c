// Keeping the keyboard focus somewhere the user can see: after a step of a page removes or disables
// the control that held it, behind a modal dialog, and at the edges of a dialog's Tab cycle.
import { useEffect, type RefObject } from "react";
import { tabbable, type FocusableElement } from "tabbable";

/**
 * Whether the focus has fallen to the document: nothing holds it, or the control that held it was
 * removed or disabled (engines differ on which of the two a disabled control leaves behind).
 */
export function focusIsLost(doc: Document = document): boolean {
  const active = doc.activeElement;
  if (active === null || active === doc.body || active === doc.documentElement) return true;
  if (!active.isConnected) return true;
  return active.matches(":disabled");
}

/** Focuses `target` when the focus has fallen to the document; otherwise leaves it where it is. */
export function refocusIfLost(target: HTMLElement | null | undefined): void {
  if (target && focusIsLost(target.ownerDocument)) target.focus({ preventScroll: true });
}

/**
 * Focuses `target` now or, while an open modal dialog that does not hold it makes the rest of the
 * page inert, as soon as that dialog closes (the dialog's own focus return runs first and can only
 * land on its opener, which the same change may have removed). Returns a function that drops a
 * focus still waiting.
 */
export function focusWhenFree(target: HTMLElement): () => void {
  let cancel = () => {};
  const attempt = () => {
    if (!target.isConnected) return;
    target.focus({ preventScroll: true });
    if (target.ownerDocument.activeElement === target) return;
    const blocking = Array.from(target.ownerDocument.querySelectorAll<HTMLDialogElement>("dialog[open]")).filter(
      (dialog) => !dialog.contains(target),
    );
    const top = blocking.at(-1);
    if (!top) return;
    top.addEventListener("close", attempt, { once: true });
    cancel = () => top.removeEventListener("close", attempt);
  };
  attempt();
  return () => cancel();
}

/**
 * Keeps Tab inside the modal dialog `ref` holds: from its last control Tab goes to the first, and
 * Shift+Tab from the first (or from the dialog itself) to the last. Without this the browser lets
 * the focus leave the document at either edge, a stop where nothing on the page shows it. The key is
 * heard on the dialog element itself rather than through React's handlers, because a control that
 * another part of the page renders into the dialog (a toast) passes React's events to its own
 * owner. A key that belongs to a dialog opened inside this one is left to that dialog.
 */
export function useTabCycle(ref: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const dialog = ref.current;
    if (!dialog) return;
    const onKeyDown = (event: KeyboardEvent) => keepTabInside(event, dialog);
    dialog.addEventListener("keydown", onKeyDown);
    return () => dialog.removeEventListener("keydown", onKeyDown);
  }, [ref]);
}

function keepTabInside(event: KeyboardEvent, dialog: HTMLElement): void {
  // WebKitGTK names Shift+Tab "Unidentified" (the system sends it as a key of its own); its code
  // still says Tab.
  const tab = event.key === "Tab" || event.code === "Tab";
  if (!tab || event.altKey || event.ctrlKey || event.metaKey || event.defaultPrevented) return;
  const target = event.target instanceof Element ? event.target : null;
  if (target && target !== dialog && target.closest("dialog") !== dialog) return;
  const stops = tabbable(dialog);
  const first = stops[0];
  const last = stops.at(-1);
  if (!first || !last) return;
  const active = dialog.ownerDocument.activeElement;
  const atEdge = event.shiftKey ? active === dialog || sameStop(active, first) : sameStop(active, last);
  if (!atEdge) return;
  event.preventDefault();
  (event.shiftKey ? last : first).focus();
}

// A group of radio buttons is one Tab stop (the list holds its checked button, or all of them while
// none is checked): any of its buttons stands for the group.
function sameStop(active: Element | null, stop: FocusableElement): boolean {
  if (active === stop) return true;
  return (
    active instanceof HTMLInputElement &&
    stop instanceof HTMLInputElement &&
    active.type === "radio" &&
    stop.type === "radio" &&
    active.name !== "" &&
    active.name === stop.name &&
    active.form === stop.form
  );
}
