import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { FakeBridge } from "../client/testing/fakeBridge";
import { lockedStatus, snapshotRecord } from "../client/testing/records";
import { catalogue } from "../closet/__fixtures__/catalogue";
import { installDialogPolyfill } from "../controls/testing/dialogPolyfill";
import { PrivacyProvider } from "../privacy/PrivacyProvider";
import { App } from "./App";

// Shared machines can be slow; a late render is not a failure.
const waitLong = <T,>(check: () => T) => vi.waitFor(check, { timeout: 5000 });

const privacy = lockedStatus(1);
const snapshot = (adopted: boolean) => ({
  data: snapshotRecord({
    adopted,
    now: new Date().toISOString(),
    state: "working",
    statusText: "工作中",
    clock: "10:30",
    date: "2026-03-02",
    countdownSeconds: 3725,
    progress: 10,
    settings: { petName: "小禾", timezone: "Asia/Shanghai", weekdays: [1, 2, 3, 4, 5], salaryMinor: null },
    growth: { level: 2, totalPoints: 12345, todayPoints: 0, progress: 0, workTodayPoints: 0, taskTodayPoints: 0 },
    wallet: { balanceMinor: "2580", earnedMinor: "0", spentMinor: "0", taskEarnedMinor: "0" },
    earnedTodayMinor: null,
    earnedMonthMinor: null,
    perMinuteMinor: null,
    hourlyMinor: null,
    dailyTargetMinor: null,
  }),
  privacy,
});

// What the settings page reads besides the snapshot.
const settingsReads = {
  get_work_reminder_settings: () => ({ lunchEnabled: true, offEnabled: true }),
  get_startup_status: () => ({ supported: true, enabled: false, needsRepair: false, disabledBySystem: false }),
  get_idle_activity_settings: () => ({ supported: true, enabled: true }),
};

beforeAll(installDialogPolyfill);
afterEach(() => {
  cleanup();
  FakeBridge.outsideShell();
  delete document.documentElement.dataset.window;
});

const mount = (kind: string) =>
  render(
    <PrivacyProvider>
      <App kind={kind} />
    </PrivacyProvider>,
  );

describe("the application root", () => {
  it("outside the shell keeps the loading screen with the refusal and the browser-preview line", async () => {
    mount("reminder");
    expect(document.documentElement.dataset.window).toBe("reminder");
    expect(await screen.findByText("请在禾朔桌宠客户端中使用。")).toBeTruthy();
    expect(screen.getByRole("heading").textContent).toBe("暂时没能打开小手帐");
    expect(screen.getByRole("button", { name: "再试一次" })).toBeTruthy();
    expect(screen.getByText("这是浏览器预览。请从桌面应用打开，以使用本地数据与桌宠窗口。")).toBeTruthy();
    expect(document.querySelector(".loading-screen.compact-loading")).not.toBeNull();
  });

  it("shows the onboarding first, then the shell, and follows navigate events", async () => {
    let adopted = false;
    const bridge = new FakeBridge({
      get_privacy_status: () => privacy,
      get_snapshot: () => snapshot(adopted),
      get_catalog: () => ({ data: [], privacy }),
      get_pet_visible: () => true,
      ...settingsReads,
    }).install();
    mount("main");
    expect(await screen.findByRole("heading", { name: "解锁后继续设置" })).toBeTruthy();
    adopted = true;
    await waitLong(() => expect(bridge.listens).toContain("state_changed"));
    await act(async () => bridge.emit("state_changed", 2));
    expect(await screen.findByRole("main", { name: "活跃概览内容" })).toBeTruthy();
    expect(screen.getByRole("link", { name: "小禾，返回活跃概览" })).toBeTruthy();
    expect(screen.getByText("累计 12,345 点成长", { exact: false })).toBeTruthy();
    expect(screen.getByText("✦ 25.80")).toBeTruthy();
    expect(screen.getAllByText("¥ ••••")).toHaveLength(5);

    await act(async () => bridge.emit("navigate", "settings"));
    expect(screen.getByRole("main", { name: "应用设置内容" })).toBeTruthy();

    // An open editor refuses every section but the view password.
    const editor = document.createElement("dialog");
    editor.setAttribute("open", "");
    document.body.append(editor);
    await act(async () => bridge.emit("navigate", "dashboard"));
    expect(screen.getByRole("alert").textContent).toContain("请先保存或关闭当前编辑，再打开其他事项。");
    expect(screen.getByRole("main", { name: "应用设置内容" })).toBeTruthy();
    await act(async () => bridge.emit("navigate", "privacy"));
    expect(screen.getByRole("heading", { name: "查看收入" })).toBeTruthy();
    editor.remove();
  });

  it("hands the catalogue to the closet, and the pet's visibility to the settings switch", async () => {
    // The back end shows the pet, though it was hidden when the page read it: the switch hides it.
    let shown = false;
    const bridge = new FakeBridge({
      get_privacy_status: () => privacy,
      get_snapshot: () => snapshot(true),
      get_catalog: () => ({ data: catalogue, privacy }),
      get_pet_visible: () => shown,
      set_pet_visible: ({ visible }) => {
        shown = visible;
        return null;
      },
      ...settingsReads,
    }).install();
    mount("main");
    expect(await screen.findByRole("main", { name: "活跃概览内容" })).toBeTruthy();
    await waitLong(() => expect(bridge.listens).toContain("navigate"));

    await act(async () => bridge.emit("navigate", "dress"));
    const first = catalogue.find((entry) => entry.kind === "single")!;
    await waitLong(() => expect(screen.getAllByText(first.name).length).toBeGreaterThan(0));

    await act(async () => bridge.emit("navigate", "settings"));
    const petSwitch = await screen.findByRole("switch", { name: "显示桌宠" });
    await waitLong(() => expect(petSwitch.getAttribute("aria-checked")).toBe("false"));
    shown = true;
    fireEvent.click(petSwitch);
    await waitLong(() =>
      expect(bridge.calls.filter((call) => call.command === "set_pet_visible").map((call) => call.args)).toEqual([
        { visible: false },
      ]),
    );
    await waitLong(() => expect(petSwitch.getAttribute("aria-checked")).toBe("false"));
  });

  it("ignores navigate events outside the main window", async () => {
    const bridge = new FakeBridge({
      get_privacy_status: () => privacy,
      get_snapshot: () => snapshot(true),
      get_catalog: () => ({ data: [], privacy }),
      get_reminder_delivery: () => ({
        data: { generation: 0, task: null, work: null, manual: null, resolution: null },
        privacy,
      }),
      reminder_delivery_interacting: () => null,
    }).install();
    mount("reminder");
    await waitLong(() => expect(bridge.commandsSent()).toContain("get_reminder_delivery"));
    await waitLong(() => expect(bridge.listens).toContain("navigate"));
    await act(async () => bridge.emit("navigate", "privacy"));
    expect(document.querySelector("dialog[open]")).toBeNull();
  });
});
