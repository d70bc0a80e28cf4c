import { afterEach, describe, expect, it } from "vitest";
import { WheelPager, wheelBelongsElsewhere, type WheelInput } from "./wheelPager";

// One wheel event: the time, the event, the page shown then, and what the pager should answer
// ("flip N", "swallow" = cancelled without a flip, "pass" = left to the browser).
type Step = [now: number, event: WheelInput, page: number, answer: string];

const down = (deltaY: number, extra: WheelInput = {}): WheelInput => ({ deltaY, deltaMode: 0, ...extra });

const answer = ({ target, cancel }: { target: number | null; cancel: boolean }) =>
  target !== null ? `flip ${target}` : cancel ? "swallow" : "pass";

describe("WheelPager", () => {
  it.each<[string, Step[]]>([
    [
      "three small deltas flip once; the rest of the gesture flips nothing",
      [
        [0, down(20), 1, "swallow"],
        [30, down(20), 1, "swallow"],
        [60, down(20), 1, "flip 2"],
        [90, down(100), 2, "swallow"],
      ],
    ],
    [
      "a new gesture inside the cool-down is swallowed uncounted, then counts",
      [
        [0, down(60), 1, "flip 2"],
        [200, down(40), 2, "swallow"],
        [300, down(40), 2, "swallow"],
        [330, down(20), 2, "swallow"],
        [360, down(30), 2, "flip 3"],
      ],
    ],
    [
      "the first page going up and the last going down are left to the page",
      [
        [0, down(-60), 1, "pass"],
        [500, down(60), 3, "pass"],
      ],
    ],
    ["one notch in lines counts 48 px", [[0, down(3, { deltaMode: 1 }), 1, "flip 2"]]],
    ["one page without a height counts 400 px", [[0, down(1, { deltaMode: 2 }), 2, "flip 3"]]],
    ["the larger sideways delta decides", [[0, { deltaX: -50, deltaY: 10 }, 2, "flip 1"]]],
    [
      "a reversal starts a new gesture",
      [
        [0, down(40), 2, "swallow"],
        [30, down(-40), 2, "swallow"],
        [60, down(-10), 2, "flip 1"],
      ],
    ],
    [
      "Ctrl never flips and forgets the travel so far",
      [
        [0, down(40), 1, "swallow"],
        [20, down(40, { ctrlKey: true }), 1, "pass"],
        [40, down(20), 1, "swallow"],
        [60, down(20), 1, "swallow"],
      ],
    ],
    [
      "a zero or unreadable delta is left alone",
      [
        [0, down(30), 1, "swallow"],
        [20, down(0), 1, "pass"],
        [40, down(30), 1, "flip 2"],
        [80, down(Number.NaN), 2, "pass"],
      ],
    ],
  ])("%s", (_what, steps) => {
    const pager = new WheelPager();
    const answers = steps.map(([now, event, page]) => answer(pager.handle(event, { now, page, totalPages: 3 })));
    expect(answers).toEqual(steps.map((step) => step[3]));
  });
});

describe("wheelBelongsElsewhere", () => {
  afterEach(() => document.body.replaceChildren());

  it.each([
    ['<input type="search">', "input", true],
    ['<div role="dialog"><p>x</p></div>', "p", true],
    ["<div data-wheel-scroll><span>x</span></div>", "span", true],
    ['<div contenteditable="true"><b>x</b></div>', "b", true],
    ['<div contenteditable="false"><b>x</b></div>', "b", false],
    ['<article><button type="button">x</button></article>', "button", false],
  ])("%s", (html, selector, expected) => {
    document.body.innerHTML = html;
    expect(wheelBelongsElsewhere(document.body.querySelector(selector)!)).toBe(expected);
  });
});
