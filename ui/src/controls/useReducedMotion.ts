import { useSyncExternalStore } from "react";

const systemQuery = "(prefers-reduced-motion: reduce)";

function systemPrefersReducedMotion(): boolean {
  return typeof window.matchMedia === "function" && window.matchMedia(systemQuery).matches;
}

export function isMotionReduced(): boolean {
  return document.documentElement.classList.contains("reduce-motion") || systemPrefersReducedMotion();
}

function subscribe(onChange: () => void): () => void {
  // The root's class carries the user's own setting; the media query carries
  // the system's. Either one changing must re-evaluate the answer.
  const observer = new MutationObserver(onChange);
  observer.observe(document.documentElement, { attributes: true, attributeFilter: ["class"] });
  const media = typeof window.matchMedia === "function" ? window.matchMedia(systemQuery) : null;
  media?.addEventListener("change", onChange);
  return () => {
    observer.disconnect();
    media?.removeEventListener("change", onChange);
  };
}

export function useReducedMotion(): boolean {
  return useSyncExternalStore(subscribe, isMotionReduced, () => false);
}
