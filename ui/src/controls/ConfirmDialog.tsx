import { useId, useLayoutEffect, useRef } from "react";
import type { KeyboardEvent, ReactNode, SyntheticEvent } from "react";
import { useTabCycle } from "./focus";
import "./ConfirmDialog.css";

export interface ConfirmDialogProps {
  open: boolean;
  title: string;
  children: ReactNode;
  confirmLabel?: string;
  cancelLabel?: string;
  onConfirm: () => void;
  onCancel: () => void;
  busy?: boolean;
}

export function ConfirmDialog({
  open,
  title,
  children,
  confirmLabel = "确认",
  cancelLabel = "取消",
  onConfirm,
  onCancel,
  busy = false,
}: ConfirmDialogProps) {
  const dialogRef = useRef<HTMLDialogElement>(null);
  useTabCycle(dialogRef);
  const cancelRef = useRef<HTMLButtonElement>(null);
  const headingId = useId();

  useLayoutEffect(() => {
    const dialog = dialogRef.current;
    if (!dialog) return;
    if (open && !dialog.open) {
      dialog.showModal();
      // The safe answer takes the focus so that Enter never confirms by accident.
      cancelRef.current?.focus({ preventScroll: true });
    } else if (!open && dialog.open) {
      dialog.close();
    }
  }, [open]);

  useLayoutEffect(
    () => () => {
      if (dialogRef.current?.open) dialogRef.current.close();
    },
    [],
  );

  const openRef = useRef(open);
  openRef.current = open;

  const requestCancel = () => {
    if (!busy) onCancel();
  };

  // Escape never closes the dialog by itself: the owner decides. Stopping the
  // key here also keeps a drawer around this dialog from seeing it.
  const onKeyDown = (event: KeyboardEvent<HTMLDialogElement>) => {
    if (event.key !== "Escape") return;
    event.preventDefault();
    event.stopPropagation();
    requestCancel();
  };
  const onCancelEvent = (event: SyntheticEvent<HTMLDialogElement>) => {
    event.preventDefault();
    if (event.target === event.currentTarget) requestCancel();
  };

  // A dialog the browser closed by itself while the owner still holds it open
  // is shown again, and the close counts as a cancel.
  const onCloseEvent = (event: SyntheticEvent<HTMLDialogElement>) => {
    const dialog = dialogRef.current;
    if (event.target !== event.currentTarget || !dialog || dialog.open || !openRef.current) return;
    dialog.showModal();
    requestCancel();
  };

  return (
    <dialog
      ref={dialogRef}
      className="app-confirm-dialog"
      aria-labelledby={headingId}
      tabIndex={-1}
      onKeyDown={onKeyDown}
      onCancel={onCancelEvent}
      onClose={onCloseEvent}
    >
      <h2 id={headingId}>{title}</h2>
      <div className="confirm-copy">{children}</div>
      <footer className="dialog-actions">
        <button ref={cancelRef} type="button" className="button secondary" disabled={busy} onClick={onCancel}>
          {cancelLabel}
        </button>
        <button type="button" className="button primary" disabled={busy} onClick={onConfirm}>
          {confirmLabel}
        </button>
      </footer>
    </dialog>
  );
}
