// Page flips with the mouse wheel over a paged list. A touchpad sends a stream of small deltas and a
// mouse a few large ones; both should flip one page per gesture, so travel is summed per gesture, a
// flip needs a fixed distance, and a short cool-down swallows the tail of a fling instead of letting
// it scroll the surrounding area.

export const wheelFlipDistance = 48;
export const wheelGestureGapMs = 180;
export const wheelCoolDownMs = 320;
const pixelsPerLine = 16;
const fallbackPageHeight = 400;

export interface WheelInput {
  deltaX?: number;
  deltaY?: number;
  deltaMode?: number;
  ctrlKey?: boolean;
  metaKey?: boolean;
}

export interface WheelContext {
  page: number;
  totalPages: number;
  /** Milliseconds on a monotonic clock. */
  now: number;
  pageHeight?: number;
}

export interface WheelResult {
  target: number | null;
  cancel: boolean;
}

const pass: WheelResult = { target: null, cancel: false };
const swallow: WheelResult = { target: null, cancel: true };

export class WheelPager {
  private lastTime = -Infinity;
  private lastDirection = 0;
  private distance = 0;
  private flipped = false;
  private coolDownEnd = -Infinity;

  reset(): void {
    this.lastTime = -Infinity;
    this.lastDirection = 0;
    this.distance = 0;
    this.flipped = false;
    this.coolDownEnd = -Infinity;
  }

  handle(event: WheelInput, { page, totalPages, now, pageHeight }: WheelContext): WheelResult {
    const dx = event.deltaX ?? 0;
    const dy = event.deltaY ?? 0;
    // A zoom gesture, or anything unreadable, is not ours.
    if (event.ctrlKey || event.metaKey || ![dx, dy, now, page, totalPages].every(Number.isFinite)) {
      this.reset();
      return pass;
    }
    const raw = Math.abs(dx) > Math.abs(dy) ? dx : dy;
    if (raw === 0) return pass;
    let delta = raw;
    if (event.deltaMode === 1) delta *= pixelsPerLine;
    else if (event.deltaMode === 2) delta *= Math.max(1, pageHeight || fallbackPageHeight);

    const direction = Math.sign(delta);
    const gap = now - this.lastTime;
    if (gap >= wheelGestureGapMs || gap < 0 || direction !== this.lastDirection) {
      this.distance = 0;
      this.flipped = false;
    }
    this.lastTime = now;
    this.lastDirection = direction;

    const pages = Math.max(1, Math.floor(totalPages));
    const target = Math.min(pages, Math.max(1, Math.floor(page))) + direction;
    // At either end the surrounding area scrolls as usual.
    if (target < 1 || target > pages) {
      this.distance = 0;
      return pass;
    }
    if (this.flipped || now < this.coolDownEnd) return swallow;
    this.distance += Math.abs(delta);
    if (this.distance < wheelFlipDistance) return swallow;
    this.flipped = true;
    this.distance = 0;
    this.coolDownEnd = now + wheelCoolDownMs;
    return { target, cancel: true };
  }
}

const textRoles = new Set(["textbox", "combobox", "slider", "dialog"]);

/** Whether a wheel over this target belongs to a field, a dialog or a block that scrolls itself. */
export function wheelBelongsElsewhere(target: Element): boolean {
  for (let node: Element | null = target; node !== null; node = node.parentElement) {
    const tag = node.tagName.toLowerCase();
    if (tag === "input" || tag === "select" || tag === "textarea" || tag === "dialog") return true;
    if (textRoles.has(node.getAttribute("role") ?? "")) return true;
    if (node.hasAttribute("data-wheel-scroll")) return true;
    const editable = node.getAttribute("contenteditable");
    if (editable !== null && editable !== "false") return true;
  }
  return false;
}
