import { act, cleanup, render, screen } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import App from "./App";
import { FakeBridge } from "./client/testing/fakeBridge";
import { readWindowKind } from "./windowKind";

const privacy = { configured: true, unlocked: false, remainingSeconds: 0, epoch: 1, retryAfterSeconds: 0 };
const snapshot = (adopted: boolean) => ({
  data: { adopted, state: "working", countdownSeconds: 3725, progress: 10, settings: {} },
  privacy,
});

afterEach(() => {
  cleanup();
  FakeBridge.outsideShell();
  delete document.documentElement.dataset.window;
});

describe("the page entry", () => {
  it.each([
    ["", "main"],
    ["?window=", "main"],
    ["?window=pet", "pet"],
    ["?window=hover", "hover"],
    ["?window=x", "x"],
  ])("reads the window kind of %j as %s", (search, kind) => {
    expect(readWindowKind(search)).toBe(kind);
  });

  it("outside the shell keeps the loading screen with the refusal and the browser-preview line", async () => {
    render(<App kind="hover" />);
    expect(document.documentElement.dataset.window).toBe("hover");
    expect(await screen.findByRole("alert")).toHaveProperty("textContent", "请在禾朔桌宠客户端中使用。");
    expect(screen.getByRole("heading").textContent).toBe("暂时没能打开小手帐");
    expect(screen.getByRole("button", { name: "再试一次" }).className).toBe("button secondary");
    expect(screen.getByText("这是浏览器预览。请从桌面应用打开，以使用本地数据与桌宠窗口。")).toBeTruthy();
    expect(document.querySelector(".loading-screen.compact-loading")).not.toBeNull();
  });

  it("shows the waking pet until the first snapshot and reloads on state_changed", async () => {
    let adopted = false;
    const bridge = new FakeBridge({ get_snapshot: () => snapshot(adopted) }).install();
    render(<App kind="main" />);
    expect(screen.getByRole("heading").textContent).toBe("小伙伴正在醒来…");
    expect(screen.queryByText(/浏览器预览/)).toBeNull();
    expect(await screen.findByRole("heading", { name: "领养你的小伙伴" })).toBeTruthy();
    adopted = true;
    await vi.waitFor(() => expect(bridge.listens).toContain("state_changed"));
    await act(async () => bridge.emit("state_changed", 2));
    expect(await screen.findByRole("heading", { name: "活跃概览" })).toBeTruthy();
    expect(screen.getByText("01:02:05")).toBeTruthy();
  });
});
