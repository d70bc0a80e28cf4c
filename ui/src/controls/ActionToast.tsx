import { useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";
import { AppIcon } from "./AppIcon";
import "./ActionToast.css";

export type ToastTone = "success" | "info";

export interface ToastFeedback {
  id: number;
  message: string;
  tone: ToastTone;
}

export const toastDurationMs = 4000;

export interface ActionFeedback {
  feedback: ToastFeedback | null;
  show: (message: string, tone?: ToastTone) => void;
  clear: () => void;
}

// One short message at a time. A page that reports an error never shows a
// success message beside it: the error hides the toast, and a message given
// while the error lasts only appears for what is left of its time once the
// error is gone.
export function useActionFeedback(errorText = ""): ActionFeedback {
  const [toast, setToast] = useState<ToastFeedback | null>(null);
  const counter = useRef(0);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);

  const stopTimer = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };

  const show = useCallback((message: string, tone: ToastTone = "success") => {
    stopTimer();
    counter.current += 1;
    if (!message) {
      setToast(null);
      return;
    }
    const id = counter.current;
    setToast({ id, message, tone });
    timer.current = setTimeout(() => {
      timer.current = null;
      setToast((current) => (current?.id === id ? null : current));
    }, toastDurationMs);
  }, []);

  const clear = useCallback(() => {
    stopTimer();
    counter.current += 1;
    setToast(null);
  }, []);

  const hasError = errorText !== "";
  useEffect(() => {
    if (hasError) clear();
  }, [hasError, clear]);

  useEffect(() => stopTimer, []);

  return { feedback: hasError ? null : toast, show, clear };
}

// The toast sits inside the dialog the user is looking at; in the body it would
// lie under the backdrop of a modal dialog.
function chooseToastHost(): HTMLElement {
  const focused = document.activeElement;
  const focusedDialog = focused?.closest<HTMLDialogElement>("dialog[open]");
  if (focusedDialog) return focusedDialog;
  const open = document.querySelectorAll<HTMLDialogElement>("dialog[open]");
  return open[open.length - 1] ?? document.body;
}

export interface ActionToastProps {
  feedback: ToastFeedback | null;
  onDismiss: () => void;
}

// One toast at a time in a window, however many pages and cards keep one: all of them sit at the
// same place at the top centre, so a toast that comes up dismisses any other still shown there.
const toastsShown = new Map<symbol, () => void>();

export function ActionToast({ feedback, onDismiss }: ActionToastProps) {
  const [host, setHost] = useState<HTMLElement | null>(null);
  const visible = feedback !== null;
  const self = useRef(Symbol("toast")).current;
  const dismiss = useRef(onDismiss);
  dismiss.current = onDismiss;
  const shownId = feedback?.id;

  useLayoutEffect(() => {
    if (shownId === undefined) return;
    for (const [other, dismissOther] of toastsShown) if (other !== self) dismissOther();
    toastsShown.set(self, () => dismiss.current());
    return () => {
      toastsShown.delete(self);
    };
  }, [shownId, self]);

  useLayoutEffect(() => {
    if (!visible) {
      setHost(null);
      return;
    }
    const rehost = () => setHost(chooseToastHost());
    rehost();
    // The document is watched only while a toast is shown.
    const observer = new MutationObserver(rehost);
    observer.observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ["open"] });
    document.addEventListener("focusin", rehost);
    document.addEventListener("focusout", rehost);
    return () => {
      observer.disconnect();
      document.removeEventListener("focusin", rehost);
      document.removeEventListener("focusout", rehost);
    };
  }, [visible]);

  if (!feedback || !host) return null;
  return createPortal(
    <div key={feedback.id} className={`action-toast ${feedback.tone}`}>
      <svg
        className="action-toast-icon"
        viewBox="0 0 20 20"
        width="20"
        height="20"
        fill="none"
        stroke="currentColor"
        strokeWidth={1.6}
        strokeLinecap="round"
        strokeLinejoin="round"
        aria-hidden="true"
        focusable="false"
      >
        <circle cx="10" cy="10" r="8" />
        {feedback.tone === "success" ? <path d="m6.4 10.3 2.4 2.4 4.8-5" /> : <path d="M10 9v5M10 6.2v.1" />}
      </svg>
      <p role="status" aria-live="polite" aria-atomic="true">
        {feedback.message}
      </p>
      <button type="button" aria-label="关闭提示" onClick={onDismiss}>
        <AppIcon name="close" size={16} />
      </button>
    </div>,
    host,
  );
}
