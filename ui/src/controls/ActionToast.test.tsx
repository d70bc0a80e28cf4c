import { act, cleanup, render, renderHook, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ActionToast, useActionFeedback } from "./ActionToast";
import { installDialogPolyfill } from "./testing/dialogPolyfill";

installDialogPolyfill();

beforeEach(() => vi.useFakeTimers());
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const advance = (ms: number) => act(() => vi.advanceTimersByTime(ms));

describe("useActionFeedback timing", () => {
  it("hides after 4 s; a second message replaces the first and the first timer does not clear it", () => {
    const { result } = renderHook(() => useActionFeedback());
    act(() => result.current.show("提醒已添加"));
    expect(result.current.feedback).toMatchObject({ message: "提醒已添加", tone: "success" });
    advance(3000);
    act(() => result.current.show("提醒已更新", "info"));
    const second = result.current.feedback!;
    expect(second).toMatchObject({ message: "提醒已更新", tone: "info" });
    advance(1500); // past the first message's 4 s
    expect(result.current.feedback).toBe(second);
    advance(2499);
    expect(result.current.feedback).toBe(second);
    advance(1);
    expect(result.current.feedback).toBeNull();
  });

  it("gives every message a new id; an empty message and clear remove the toast", () => {
    const { result } = renderHook(() => useActionFeedback());
    act(() => result.current.show("一"));
    const first = result.current.feedback!.id;
    act(() => result.current.show("一"));
    expect(result.current.feedback!.id).toBeGreaterThan(first);
    act(() => result.current.show(""));
    expect(result.current.feedback).toBeNull();
    act(() => result.current.show("二"));
    act(() => result.current.clear());
    expect(result.current.feedback).toBeNull();
  });

  it("never shows beside an error, and a message given during the error shows for what is left of its time", () => {
    const { result, rerender } = renderHook(({ error }) => useActionFeedback(error), {
      initialProps: { error: "" },
    });
    act(() => result.current.show("已保存"));
    rerender({ error: "保存失败" });
    expect(result.current.feedback).toBeNull();
    rerender({ error: "" });
    expect(result.current.feedback).toBeNull(); // cleared, not merely hidden

    rerender({ error: "保存失败" });
    act(() => result.current.show("已完成"));
    expect(result.current.feedback).toBeNull();
    advance(1000);
    rerender({ error: "" });
    expect(result.current.feedback).toMatchObject({ message: "已完成" });
    advance(2999);
    expect(result.current.feedback).not.toBeNull();
    advance(1);
    expect(result.current.feedback).toBeNull();
  });

  it("cancels its timer when the page goes away", () => {
    const { result, unmount } = renderHook(() => useActionFeedback());
    act(() => result.current.show("再见"));
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });
});

function Page() {
  const { feedback, show, clear } = useActionFeedback();
  const [drawerOpen, setDrawerOpen] = useState(false);
  return (
    <>
      <button type="button" onClick={() => show("健康关怀已开启")}>
        提示
      </button>
      <button type="button" onClick={() => setDrawerOpen((v) => !v)}>
        切换
      </button>
      {drawerOpen ? (
        <dialog open className="app-drawer">
          <button type="button">抽屉里的按钮</button>
        </dialog>
      ) : null}
      <ActionToast feedback={feedback} onDismiss={clear} />
    </>
  );
}

describe("ActionToast hosting", () => {
  it("sits inside the open dialog and moves back to the page when the dialog goes", async () => {
    render(<Page />);
    act(() => screen.getByText("切换").click());
    act(() => screen.getByText("抽屉里的按钮").focus());
    act(() => screen.getByText("提示").click());
    const toast = () => document.querySelector(".action-toast")!;
    expect(toast().parentElement).toBe(document.querySelector("dialog"));
    expect(toast().classList.contains("success")).toBe(true);
    expect(screen.getByRole("status").getAttribute("aria-live")).toBe("polite");

    // The host is chosen again from a mutation observer, which reports asynchronously.
    await act(async () => screen.getByText("切换").click());
    expect(toast().parentElement).toBe(document.body);

    act(() => screen.getByRole("button", { name: "关闭提示" }).click());
    expect(document.querySelector(".action-toast")).toBeNull();
  });
});

describe("ActionToast in a window with several", () => {
  // A page with a toast of its own and a card inside it with another, as the preferences page has.
  function PageWithCard() {
    const page = useActionFeedback();
    const card = useActionFeedback();
    return (
      <>
        <button type="button" onClick={() => page.show("动态效果已开启。")}>
          page
        </button>
        <button type="button" onClick={() => card.show("闲置活动已开启")}>
          card
        </button>
        <ActionToast feedback={page.feedback} onDismiss={page.clear} />
        <ActionToast feedback={card.feedback} onDismiss={card.clear} />
      </>
    );
  }
  const shown = () => [...document.querySelectorAll(".action-toast [role=status]")].map((el) => el.textContent);

  it("shows one toast at a time: the newest dismisses the one shown before, for good", () => {
    render(<PageWithCard />);
    act(() => screen.getByRole("button", { name: "page" }).click());
    expect(shown()).toEqual(["动态效果已开启。"]);
    act(() => screen.getByRole("button", { name: "card" }).click());
    expect(shown()).toEqual(["闲置活动已开启"]);
    act(() => screen.getByRole("button", { name: "关闭提示" }).click());
    expect(shown()).toEqual([]);
    act(() => screen.getByRole("button", { name: "page" }).click());
    expect(shown()).toEqual(["动态效果已开启。"]);
  });
});
