// Connects a WheelPager to an element: wheel gestures over it flip its pages.
import { useEffect, useRef, type RefObject } from "react";
import { WheelPager, wheelBelongsElsewhere } from "./wheelPager";

export interface WheelPagingOptions {
  page: number;
  totalPages: number;
  disabled: boolean;
  /** Changes whenever the listed entries change for another reason than a flip. */
  resetKey: string;
  onPageChange: (page: number) => void;
}

export function useWheelPaging(element: RefObject<HTMLElement | null>, options: WheelPagingOptions): void {
  const pager = useRef(new WheelPager());
  const latest = useRef(options);
  latest.current = options;

  const { disabled, totalPages, resetKey } = options;
  useEffect(() => {
    pager.current.reset();
  }, [disabled, totalPages, resetKey]);

  useEffect(() => {
    const root = element.current;
    if (!root) return;
    const onWheel = (event: WheelEvent) => {
      const current = latest.current;
      const target = event.target;
      if (
        current.disabled ||
        event.defaultPrevented ||
        !event.cancelable ||
        !(target instanceof Element) ||
        !root.contains(target) ||
        wheelBelongsElsewhere(target)
      ) {
        pager.current.reset();
        return;
      }
      const result = pager.current.handle(event, {
        page: current.page,
        totalPages: current.totalPages,
        now: performance.now(),
        pageHeight: root.clientHeight,
      });
      if (result.cancel) event.preventDefault();
      if (result.target !== null) current.onPageChange(result.target);
    };
    // Not passive: a flip must be able to keep the page around the list from scrolling.
    root.addEventListener("wheel", onWheel, { passive: false });
    return () => root.removeEventListener("wheel", onWheel);
  }, [element]);
}
