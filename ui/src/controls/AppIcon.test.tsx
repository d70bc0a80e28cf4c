import { cleanup, render } from "@testing-library/react";
import { afterEach, expect, it } from "vitest";
import { AppIcon, iconNames } from "./AppIcon";

afterEach(cleanup);

it("knows the 25 icons and draws each with line elements only", () => {
  expect(iconNames).toHaveLength(25);
  for (const name of iconNames) {
    const { container } = render(<AppIcon name={name} size={24} className="nav-icon" />);
    const svg = container.querySelector("svg")!;
    expect(svg.getAttribute("class")).toBe("app-icon nav-icon");
    expect(svg.getAttribute("data-icon")).toBe(name);
    expect(svg.querySelectorAll("path, rect, circle").length).toBeGreaterThan(0);
    cleanup();
  }
});

it("draws an empty 18 pixel icon for a name outside the set", () => {
  const { container } = render(<AppIcon name="toString" />);
  const svg = container.querySelector("svg")!;
  expect(svg.childElementCount).toBe(0);
  expect(svg.getAttribute("width")).toBe("18");
  expect(svg.getAttribute("aria-hidden")).toBe("true");
});
