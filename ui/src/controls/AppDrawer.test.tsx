import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { StrictMode, useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { AppDrawer } from "./AppDrawer";
import { installDialogPolyfill } from "./testing/dialogPolyfill";

installDialogPolyfill();

interface OwnerProps {
  busy?: boolean;
  dirty?: boolean;
  onAfterClose?: () => void;
  onSubmit?: () => void;
}

function Owner({ busy = false, dirty = false, onAfterClose, onSubmit }: OwnerProps) {
  const [open, setOpen] = useState(false);
  const [innerOpen, setInnerOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => setOpen(true)}>
        打开
      </button>
      <button type="button" onClick={() => setOpen(false)}>
        外部关闭
      </button>
      <AppDrawer
        open={open}
        title="薪资设置"
        busy={busy}
        dirty={dirty}
        onClose={() => setOpen(false)}
        onAfterClose={onAfterClose}
        footer={
          <button type="submit" form="f">
            保存
          </button>
        }
      >
        <form
          id="f"
          onSubmit={(e) => {
            e.preventDefault();
            onSubmit?.();
          }}
        >
          <p>表单内容</p>
          <button type="button" onClick={() => setInnerOpen(true)}>
            打开内层
          </button>
        </form>
      </AppDrawer>
      <AppDrawer open={innerOpen} title="内层" onClose={() => setInnerOpen(false)}>
        <p>内层内容</p>
      </AppDrawer>
    </>
  );
}

const outer = () => document.querySelector<HTMLDialogElement>("dialog.app-drawer")!;
const phase = () => outer().getAttribute("data-phase");
const inOuter = () => within(outer());
const frame = () => act(() => vi.advanceTimersByTime(17));

function setSystemReducedMotion(reduce: boolean) {
  window.matchMedia = ((query: string) => ({
    matches: reduce && query === "(prefers-reduced-motion: reduce)",
    media: query,
    addEventListener() {},
    removeEventListener() {},
  })) as unknown as typeof window.matchMedia;
}

beforeEach(() => {
  vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "requestAnimationFrame", "cancelAnimationFrame"] });
  setSystemReducedMotion(false);
  document.documentElement.className = "";
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe("AppDrawer phases", () => {
  it("opens over two animation frames and closes after the 180 ms transition, keeping its content until closed", () => {
    const onSubmit = vi.fn();
    render(<Owner onSubmit={onSubmit} />);
    expect(phase()).toBe("closed");
    expect(screen.queryByText("表单内容")).toBeNull();

    fireEvent.click(screen.getByText("打开"));
    expect(phase()).toBe("opening");
    expect(outer().open).toBe(true);
    frame();
    expect(phase()).toBe("opening");
    frame();
    expect(phase()).toBe("open");
    expect(outer().getAttribute("aria-busy")).toBe("false");

    fireEvent.click(screen.getByRole("button", { name: "关闭薪资设置", hidden: true }));
    expect(phase()).toBe("closing");
    expect(outer().hasAttribute("inert")).toBe(true);
    // The content is still shown during the transition, but it no longer reacts.
    fireEvent.submit(document.getElementById("f")!);
    expect(onSubmit).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(179));
    expect(screen.getByText("表单内容")).toBeTruthy();
    act(() => vi.advanceTimersByTime(1));
    expect(phase()).toBe("closed");
    expect(outer().open).toBe(false);
    expect(screen.queryByText("表单内容")).toBeNull();
    expect(screen.queryByText("保存")).toBeNull();
  });

  it.each([
    ["the user's setting", () => document.documentElement.classList.add("reduce-motion")],
    ["the system preference", () => setSystemReducedMotion(true)],
  ])("skips every wait when motion is reduced by %s", (_name, reduce) => {
    reduce();
    const onAfterClose = vi.fn();
    render(<Owner onAfterClose={onAfterClose} />);
    fireEvent.click(screen.getByText("打开"));
    expect(phase()).toBe("open");
    fireEvent.click(screen.getByText("外部关闭"));
    expect(phase()).toBe("closed");
    expect(outer().open).toBe(false);
    expect(onAfterClose).toHaveBeenCalledTimes(1);
  });

  it("opens when it is mounted open, also under strict mode's double mount", () => {
    render(
      <StrictMode>
        <AppDrawer open title="筛选装扮" onClose={() => {}}>
          <p>筛选内容</p>
        </AppDrawer>
      </StrictMode>,
    );
    frame();
    frame();
    expect(phase()).toBe("open");
    expect(outer().open).toBe(true);
    expect(screen.getByText("筛选内容")).toBeTruthy();
  });

  it("returns to open at once when opened again while closing, without closing the dialog in between", () => {
    const onAfterClose = vi.fn();
    render(<Owner onAfterClose={onAfterClose} />);
    fireEvent.click(screen.getByText("打开"));
    frame();
    frame();
    fireEvent.click(screen.getByText("外部关闭"));
    expect(phase()).toBe("closing");
    fireEvent.click(screen.getByText("打开"));
    expect(phase()).toBe("open");
    act(() => vi.advanceTimersByTime(500));
    expect(phase()).toBe("open");
    expect(outer().open).toBe(true);
    expect(onAfterClose).not.toHaveBeenCalled();
  });
});

describe("AppDrawer close requests", () => {
  const openNow = () => {
    document.documentElement.classList.add("reduce-motion");
    fireEvent.click(screen.getByText("打开"));
    expect(phase()).toBe("open");
  };

  it("asks before discarding unsaved changes; Escape in the question only closes the question", () => {
    render(<Owner dirty />);
    openNow();
    fireEvent.keyDown(outer(), { key: "Escape" });
    const confirm = document.querySelector<HTMLDialogElement>(".app-confirm-dialog")!;
    expect(confirm.open).toBe(true);
    expect(document.activeElement?.textContent).toBe("继续编辑");

    fireEvent.keyDown(document.activeElement!, { key: "Escape" });
    expect(confirm.open).toBe(false);
    expect(phase()).toBe("open");

    fireEvent.click(inOuter().getByRole("button", { name: "取消", hidden: true }));
    expect(confirm.open).toBe(true);
    fireEvent.click(inOuter().getByRole("button", { name: "放弃修改", hidden: true }));
    expect(confirm.open).toBe(false);
    expect(phase()).toBe("closed");
  });

  it("closes without a question when nothing is unsaved, and suppresses the Escape default", () => {
    render(<Owner />);
    openNow();
    const escape = new KeyboardEvent("keydown", { key: "Escape", bubbles: true, cancelable: true });
    act(() => {
      outer().dispatchEvent(escape);
    });
    expect(escape.defaultPrevented).toBe(true);
    expect(phase()).toBe("closed");
  });

  it("treats a dialog the browser closed by itself as a close request", () => {
    render(<Owner dirty />);
    openNow();
    act(() => outer().close());
    expect(outer().open).toBe(true);
    expect(phase()).toBe("open");
    expect(inOuter().getByRole("button", { name: "放弃修改", hidden: true }).closest("dialog")!.open).toBe(true);
  });

  it("ignores every way of closing while busy", () => {
    const { rerender } = render(<Owner dirty />);
    openNow();
    // Open the question first, then turn busy: discarding must not close it.
    fireEvent.keyDown(outer(), { key: "Escape" });
    rerender(<Owner dirty busy />);
    const discard = inOuter().getByRole("button", { name: "放弃修改", hidden: true }) as HTMLButtonElement;
    expect(discard.disabled).toBe(true);
    fireEvent.click(discard);
    fireEvent.keyDown(outer(), { key: "Escape" });
    fireEvent.click(screen.getByRole("button", { name: "关闭薪资设置", hidden: true }));
    fireEvent.click(inOuter().getByRole("button", { name: "取消", hidden: true }));
    expect(phase()).toBe("open");
    expect(outer().getAttribute("aria-busy")).toBe("true");
  });
});

describe("AppDrawer focus return", () => {
  beforeEach(() => document.documentElement.classList.add("reduce-motion"));

  it("returns the focus to the button that opened it", () => {
    render(<Owner />);
    const opener = screen.getByText("打开");
    opener.focus();
    fireEvent.click(opener);
    screen.getByRole("button", { name: "关闭薪资设置", hidden: true }).focus();
    fireEvent.click(screen.getByText("外部关闭"));
    expect(document.activeElement).toBe(opener);
  });

  it("returns the focus into the drawer below when a drawer opened from it closes", () => {
    render(<Owner />);
    fireEvent.click(screen.getByText("打开"));
    const innerOpener = screen.getByText("打开内层");
    innerOpener.focus();
    fireEvent.click(innerOpener);
    const inner = document.querySelectorAll<HTMLDialogElement>("dialog.app-drawer")[1]!;
    expect(inner.open).toBe(true);
    screen.getByText("内层内容").closest<HTMLElement>(".app-drawer-content")!.focus();
    fireEvent.keyDown(inner, { key: "Escape" });
    expect(inner.open).toBe(false);
    expect(outer().contains(document.activeElement)).toBe(true);
  });

  it("moves the focus nowhere when the opener is hidden", () => {
    render(<Owner />);
    const opener = screen.getByText("打开");
    opener.focus();
    fireEvent.click(opener);
    const close = screen.getByRole("button", { name: "关闭薪资设置", hidden: true });
    close.focus();
    opener.hidden = true;
    fireEvent.click(close);
    expect(phase()).toBe("closed");
    expect(document.activeElement).not.toBe(opener);
  });
});
