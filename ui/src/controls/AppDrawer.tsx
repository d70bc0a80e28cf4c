import { useCallback, useEffect, useId, useLayoutEffect, useRef, useState } from "react";
import type { KeyboardEvent, ReactNode, SyntheticEvent } from "react";
import { AppIcon } from "./AppIcon";
import { ConfirmDialog } from "./ConfirmDialog";
import { useTabCycle } from "./focus";
import { useReducedMotion } from "./useReducedMotion";
import "./AppDrawer.css";

export type DrawerPhase = "closed" | "opening" | "open" | "closing";

// Equal to the style sheet's closing transition of a drawer.
export const drawerCloseMs = 180;

export interface AppDrawerProps {
  open: boolean;
  title: string;
  children?: ReactNode;
  footer?: ReactNode;
  onClose: () => void;
  onAfterClose?: () => void;
  className?: string;
  busy?: boolean;
  dirty?: boolean;
}

// Where the focus goes back to when a drawer hides, kept per dialog so that a
// drawer opened from inside another drawer can inherit the outer drawer's target.
const returnTargets = new WeakMap<Element, HTMLElement>();

function isShown(element: HTMLElement): boolean {
  if (!element.isConnected || element.closest("[hidden], [inert]")) return false;
  if (typeof element.checkVisibility === "function") return element.checkVisibility();
  return true;
}

function lastOpenDialogOutside(self: HTMLDialogElement): HTMLDialogElement | null {
  const dialogs = Array.from(document.querySelectorAll<HTMLDialogElement>("dialog[open]")).filter(
    (dialog) => dialog !== self && !self.contains(dialog),
  );
  return dialogs.at(-1) ?? null;
}

interface ShownContent {
  title: string;
  children: ReactNode;
  footer: ReactNode;
  dirty: boolean;
}

export function AppDrawer({
  open,
  title,
  children,
  footer,
  onClose,
  onAfterClose,
  className,
  busy = false,
  dirty = false,
}: AppDrawerProps) {
  const reduced = useReducedMotion();
  const dialogRef = useRef<HTMLDialogElement>(null);
  useTabCycle(dialogRef);
  const headingId = useId();
  const [phase, setPhaseState] = useState<DrawerPhase>("closed");
  const [confirmOpen, setConfirmOpen] = useState(false);
  const phaseRef = useRef<DrawerPhase>("closed");
  const lastRequest = useRef<{ open: boolean; reduced: boolean } | null>(null);
  const cancelPending = useRef<(() => void) | null>(null);
  const afterCloseRef = useRef(onAfterClose);
  afterCloseRef.current = onAfterClose;

  // While the drawer closes it keeps showing what the user saw when it was last
  // open, so the closing transition never flashes an emptied form.
  const shownRef = useRef<ShownContent>({ title, children, footer, dirty });
  if (open) shownRef.current = { title, children, footer, dirty };
  const shown = open ? { title, children, footer, dirty } : shownRef.current;

  const setPhase = useCallback((next: DrawerPhase) => {
    phaseRef.current = next;
    dialogRef.current?.setAttribute("data-phase", next);
    setPhaseState(next);
  }, []);

  const showDialog = useCallback(() => {
    const dialog = dialogRef.current;
    if (!dialog) return;
    const focused = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    if (focused && focused !== document.body) {
      const outer = focused.closest<HTMLDialogElement>("dialog.app-drawer[open]");
      const inherited = outer && outer !== dialog ? returnTargets.get(outer) : undefined;
      returnTargets.set(dialog, inherited ?? focused);
    } else {
      returnTargets.delete(dialog);
    }
    if (!dialog.open) dialog.showModal();
  }, []);

  const hideDialog = useCallback(() => {
    const dialog = dialogRef.current;
    if (!dialog) return;
    const noted = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const below = lastOpenDialogOutside(dialog);
    if (dialog.open) dialog.close();
    if (below) {
      if (noted && below.contains(noted)) noted.focus({ preventScroll: true });
      else if (!below.contains(document.activeElement)) below.focus({ preventScroll: true });
    } else {
      const target = returnTargets.get(dialog);
      if (target && isShown(target)) target.focus({ preventScroll: true });
    }
    setConfirmOpen(false);
    afterCloseRef.current?.();
  }, []);

  useLayoutEffect(() => {
    const previous = lastRequest.current;
    if (previous && previous.open === open && previous.reduced === reduced) return;
    lastRequest.current = { open, reduced };
    cancelPending.current?.();
    cancelPending.current = null;

    if (open) {
      if (phaseRef.current === "closed") {
        setPhase("opening");
        showDialog();
      }
      if (reduced || phaseRef.current !== "opening") {
        setPhase("open");
        return;
      }
      // Two frames let the browser paint the hidden state first, so the entry
      // transition has somewhere to start from.
      let frame = requestAnimationFrame(() => {
        frame = requestAnimationFrame(() => {
          cancelPending.current = null;
          setPhase("open");
        });
      });
      cancelPending.current = () => cancelAnimationFrame(frame);
      return;
    }

    if (phaseRef.current === "closed") return;
    setPhase("closing");
    const finish = () => {
      cancelPending.current = null;
      hideDialog();
      setPhase("closed");
    };
    if (reduced) {
      finish();
      return;
    }
    const timer = setTimeout(finish, drawerCloseMs);
    cancelPending.current = () => clearTimeout(timer);
  }, [open, reduced, setPhase, showDialog, hideDialog]);

  useLayoutEffect(
    () => () => {
      // Leaving the page drops pending steps and closes without moving focus.
      // The machine forgets its last request, so that a drawer mounted again
      // (as React's strict mode does on purpose) starts over from closed.
      cancelPending.current?.();
      cancelPending.current = null;
      lastRequest.current = null;
      phaseRef.current = "closed";
      if (dialogRef.current?.open) dialogRef.current.close();
    },
    [],
  );

  // From the moment the owner opens it, the drawer counts as open for its
  // controls, so that the dialog's initial focus can land on the close button.
  const notOpen = !open || phase === "closing";

  const requestClose = () => {
    if (busy || notOpen) return;
    if (dirty) setConfirmOpen(true);
    else onClose();
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDialogElement>) => {
    if (event.key !== "Escape") return;
    event.preventDefault();
    requestClose();
  };
  const onCancelEvent = (event: SyntheticEvent<HTMLDialogElement>) => {
    event.preventDefault();
    if (event.target === event.currentTarget) requestClose();
  };
  // The browser may close a modal dialog on Escape by itself (it ignores a
  // suppressed cancel when Escape repeats without other user input). The
  // owner still decides: show the dialog again and treat it as a close request.
  const onCloseEvent = (event: SyntheticEvent<HTMLDialogElement>) => {
    const dialog = dialogRef.current;
    if (event.target !== event.currentTarget || !dialog || dialog.open) return;
    if (phaseRef.current !== "opening" && phaseRef.current !== "open") return;
    dialog.showModal();
    requestClose();
  };
  const swallowWhileNotOpen = (event: SyntheticEvent) => {
    if (!notOpen) return;
    event.preventDefault();
    event.stopPropagation();
  };

  const discard = () => {
    setConfirmOpen(false);
    if (!busy && !notOpen) onClose();
  };

  // The confirmation and close listeners stay registered even while the
  // dialog is hidden; this keeps the confirmation from lingering.
  useEffect(() => {
    if (notOpen && confirmOpen) setConfirmOpen(false);
  }, [notOpen, confirmOpen]);

  const rendered = phase !== "closed";
  const classes = className ? `app-drawer ${className}` : "app-drawer";

  return (
    <dialog
      ref={dialogRef}
      className={classes}
      data-phase={phase}
      aria-labelledby={headingId}
      aria-busy={busy || notOpen || phase === "closed"}
      inert={notOpen}
      tabIndex={-1}
      onKeyDown={onKeyDown}
      onCancel={onCancelEvent}
      onClose={onCloseEvent}
      onClickCapture={swallowWhileNotOpen}
      onSubmitCapture={swallowWhileNotOpen}
    >
      <header className="app-drawer-header">
        <h2 id={headingId}>{shown.title}</h2>
        <button
          type="button"
          className="drawer-close"
          aria-label={`关闭${shown.title}`}
          title="关闭"
          disabled={busy || notOpen}
          onClick={requestClose}
        >
          <AppIcon name="close" />
        </button>
      </header>
      <div className="app-drawer-content" role="region" aria-labelledby={headingId} tabIndex={-1}>
        {rendered ? shown.children : null}
      </div>
      {rendered && shown.footer !== undefined && shown.footer !== null ? (
        <footer className="app-drawer-footer">
          <button type="button" className="button secondary" disabled={busy || notOpen} onClick={requestClose}>
            取消
          </button>
          {shown.footer}
        </footer>
      ) : null}
      <ConfirmDialog
        open={confirmOpen && !notOpen}
        title="还有未保存的修改"
        confirmLabel="放弃修改"
        cancelLabel="继续编辑"
        busy={busy}
        onConfirm={discard}
        onCancel={() => setConfirmOpen(false)}
      >
        关闭后，这次修改不会保存。
      </ConfirmDialog>
    </dialog>
  );
}
