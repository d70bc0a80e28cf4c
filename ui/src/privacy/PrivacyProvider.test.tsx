import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { FakeBridge } from "../client/testing/fakeBridge";
import { installDialogPolyfill } from "../controls/testing/dialogPolyfill";
import { IncomePrivacyToggle } from "./IncomePrivacyToggle";
import { PrivacyProvider, privacySubmitError, usePrivacy, type DialogInputs } from "./PrivacyProvider";
import { waitLong } from "../testing/waitLong";

// Shared machines can be slow; a late render is not a failure.

const unlocked = (epoch: number, remainingSeconds = 300) => ({
  configured: true,
  unlocked: true,
  remainingSeconds,
  epoch,
  retryAfterSeconds: 0,
});
const locked = (epoch: number) => ({ ...unlocked(epoch), unlocked: false, remainingSeconds: 0 });
const inputs = (patch: Partial<DialogInputs>): DialogInputs => ({
  password: "",
  newPassword: "",
  confirmation: "",
  recovery: "",
  ...patch,
});

beforeAll(installDialogPolyfill);
afterEach(() => {
  cleanup();
  vi.useRealTimers();
  FakeBridge.outsideShell();
});

describe("the dialog's submit rules, first failure wins", () => {
  it.each([
    ["unlock", {}, "请输入密码。", "password"],
    ["change", { newPassword: "ab" }, "请输入当前密码。", "password"],
    [
      "change",
      { password: "old1", newPassword: "ab", confirmation: "ab" },
      "密码需为 4–10 位数字或英文字母。",
      "newPassword",
    ],
    ["setup", { password: "abc", confirmation: "abc" }, "密码需为 4–10 位数字或英文字母。", "password"],
    ["setup", { password: "ab c", confirmation: "ab c" }, "密码需为 4–10 位数字或英文字母。", "password"],
    ["setup", { password: "ａbcd", confirmation: "ａbcd" }, "密码需为 4–10 位数字或英文字母。", "password"],
    ["setup", { password: "abcd1234", confirmation: "abcd1235" }, "两次输入的密码不一致。", "confirmation"],
    ["recover", { recovery: "   ", newPassword: "abcd", confirmation: "abcd" }, "请输入保存的恢复码。", "recovery"],
  ] as const)("%s %j", (mode, patch, message, field) => {
    expect(privacySubmitError(mode, inputs(patch))).toEqual({ message, field });
  });

  it.each([
    ["unlock", { password: " x " }],
    ["setup", { password: "Abc123", confirmation: "Abc123" }],
    ["recover", { recovery: " CODE ", newPassword: "abcd", confirmation: "abcd" }],
  ] as const)("lets %s %j through", (mode, patch) => {
    expect(privacySubmitError(mode, inputs(patch))).toBeNull();
  });
});

let privacy: ReturnType<typeof usePrivacy>;
function Probe() {
  privacy = usePrivacy();
  return <IncomePrivacyToggle />;
}
const mount = () =>
  render(
    <PrivacyProvider>
      <Probe />
    </PrivacyProvider>,
  );

// The page's privacy store lives as long as the module, so every test uses higher epochs.
describe("the provider", () => {
  it("refuses to work outside a provider", () => {
    expect(() => render(<Probe />)).toThrow("PrivacyProvider is required.");
  });

  it("counts the unlock down from 5:00 and locks itself when it runs out", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: false });
    const bridge = new FakeBridge({ get_privacy_status: () => unlocked(4), lock_privacy: () => locked(5) }).install();
    mount();
    const toggle = () => screen.getByRole("button", { name: /收入/ });
    // The tooltip that describes the button.
    const tooltip = () => document.getElementById(toggle().getAttribute("aria-describedby") ?? "")?.textContent;
    expect(toggle().hasAttribute("disabled")).toBe(true);
    await act(async () => vi.advanceTimersByTimeAsync(0));
    expect(tooltip()).toBe("隐藏收入 · 5:00后自动隐藏");
    await act(async () => vi.advanceTimersByTimeAsync(1000));
    expect(tooltip()).toBe("隐藏收入 · 4:59后自动隐藏");
    expect(toggle().getAttribute("aria-pressed")).toBe("true");
    await act(async () => vi.advanceTimersByTimeAsync(299_000));
    expect(bridge.commandsSent()).toContain("lock_privacy");
    expect(tooltip()).toBe("查看收入 · 密码验证后显示5分钟");
    expect(privacy.status).toMatchObject({ unlocked: false, epoch: 5 });
  });

  it("locks at once when the window comes back after its deadline", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: false, toFake: ["performance"] });
    const bridge = new FakeBridge({
      get_privacy_status: () => unlocked(40, 30),
      lock_privacy: () => locked(41),
    }).install();
    mount();
    await waitLong(() => expect(privacy.status.unlocked).toBe(true));
    vi.advanceTimersByTime(31_000);
    await act(async () => window.dispatchEvent(new Event("focus")));
    expect(privacy.status.unlocked).toBe(false);
    expect(bridge.commandsSent().filter((c) => c === "lock_privacy")).toHaveLength(1);
  });

  it("ignores a status of a lower epoch", async () => {
    const bridge = new FakeBridge({ get_privacy_status: () => unlocked(50) }).install();
    mount();
    await waitLong(() => expect(privacy.status).toMatchObject({ unlocked: true, epoch: 50 }));
    await act(async () => bridge.emit("privacy_changed", locked(49)));
    expect(privacy.status).toMatchObject({ unlocked: true, epoch: 50 });
  });

  it("shows the recovery code until it is saved, and opens nothing else meanwhile", async () => {
    const bridge = new FakeBridge({
      get_privacy_status: () => ({ ...locked(60), configured: false }),
      setup_privacy: () => ({ privacy: unlocked(61), recoveryCode: "ABCD-EFGH-JKLM" }),
    }).install();
    mount();
    await waitLong(() => expect(privacy.ready).toBe(true));
    act(() => privacy.requestUnlock());
    expect(screen.getByRole("heading", { name: "设置查看密码" })).toBeTruthy();
    fireEvent.change(screen.getByLabelText("新密码"), { target: { value: "abcd1234" } });
    fireEvent.change(screen.getByLabelText("确认密码"), { target: { value: "abcd1234" } });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "保存密码" })));
    expect(bridge.calls.find((c) => c.command === "setup_privacy")?.args).toEqual({
      password: "abcd1234",
      confirmation: "abcd1234",
    });
    expect(screen.getByRole("heading", { name: "保存恢复码" })).toBeTruthy();
    expect(privacy.recoveryPending).toBe(true);
    expect(screen.queryByRole("button", { name: "关闭隐私窗口" })).toBeNull();
    fireEvent(document.querySelector("dialog")!, new Event("cancel", { cancelable: true }));
    act(() => privacy.requestUnlock());
    expect(screen.getByRole("heading", { name: "保存恢复码" })).toBeTruthy();
    const done = screen.getByRole("button", { name: "完成" });
    expect(done.hasAttribute("disabled")).toBe(true);
    fireEvent.click(screen.getByLabelText("我已安全保存恢复码"));
    await act(async () => fireEvent.click(done));
    expect(privacy.recoveryPending).toBe(false);
    expect(document.querySelector("dialog")?.open).toBe(false);
  });

  it("shows a refused unlock without its prefix and empties only the password", async () => {
    const bridge = new FakeBridge({ get_privacy_status: () => locked(70) }).install();
    bridge.on("unlock_privacy", () => {
      throw "privacy_cooldown: 验证未通过，请在30秒后再试。";
    });
    mount();
    await waitLong(() => expect(privacy.ready).toBe(true));
    act(() => privacy.requestUnlock());
    fireEvent.change(screen.getByLabelText("密码"), { target: { value: "wrong1" } });
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "解锁 5 分钟" })));
    expect(screen.getByRole("alert").textContent).toBe("验证未通过，请在30秒后再试。");
    expect((screen.getByLabelText("密码") as HTMLInputElement).value).toBe("");
  });
});
