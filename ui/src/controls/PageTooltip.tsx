// A control's tooltip drawn by the page rather than by the system. A system tooltip floats above
// everything in the window and stays until the pointer moves: after a click that opened a dialog
// or a drawer it stayed drawn over what the user had asked to see, and it kept the text it came up
// with. The page's lies under any dialog the page opens and is hidden while one is open, follows its
// text as it changes, and shows under a resting pointer after half a second and at once for
// keyboard focus. Every control that opens a dialog or a drawer takes its tooltip from here.
import { cloneElement, useId } from "react";
import type { ReactElement } from "react";
import "./PageTooltip.css";

export interface PageTooltipProps {
  text: string;
  /** The control: a single element, which the tooltip describes unless its name already says it. */
  children: ReactElement<{ "aria-describedby"?: string; "aria-label"?: string }>;
  /** Before the control (to its left), or under it, aligned to its end. */
  placement?: "start" | "below";
}

export function PageTooltip({ text, children, placement = "start" }: PageTooltipProps) {
  const id = useId();
  // A tooltip that only repeats the control's name is for the eye: read out, it would be said twice.
  const repeatsName = children.props["aria-label"] === text;
  return (
    <span className="page-tooltip-anchor">
      {repeatsName ? children : cloneElement(children, { "aria-describedby": id })}
      <span
        id={id}
        role={repeatsName ? undefined : "tooltip"}
        aria-hidden={repeatsName || undefined}
        className={`page-tooltip ${placement}`}
      >
        {text}
      </span>
    </span>
  );
}
