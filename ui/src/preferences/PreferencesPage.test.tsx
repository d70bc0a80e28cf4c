import { readFileSync } from "node:fs";
import { join } from "node:path";
import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { envelope, settingsPreviewRecord, snapshotRecord } from "../client/testing/records";
import { FakeBridge } from "../client/testing/fakeBridge";
import { installDialogPolyfill } from "../controls/testing/dialogPolyfill";
import { PrivacyProvider, usePrivacy } from "../privacy/PrivacyProvider";
import { baseSettings } from "./__fixtures__/settings";
import { APP_VERSION, PreferencesPage } from "./PreferencesPage";
import type { PreferenceScope } from "./routine";
import { waitLong } from "../testing/waitLong";

// Shared machines can be slow, and the whole suite renders in parallel: a late render is not a
// failure, so the waits and the tests' own limits are generous.
vi.setConfig({ testTimeout: 60_000 });

const status = (epoch: number, unlocked: boolean, configured = true) => ({
  configured,
  unlocked,
  remainingSeconds: unlocked ? 300 : 0,
  epoch,
  retryAfterSeconds: 0,
});
const snapshot = snapshotRecord({ revision: 3, settings: baseSettings });
const preview = settingsPreviewRecord({ current: snapshot, expectedRevision: 3, notice: "仅更新本次编辑的设置。" });

function backEnd(privacy: ReturnType<typeof status>) {
  return new FakeBridge({
    get_privacy_status: () => privacy,
    get_work_reminder_settings: () => ({ lunchEnabled: true, offEnabled: true }),
    get_startup_status: () => ({ supported: true, enabled: false, needsRepair: false, disabledBySystem: false }),
    get_idle_activity_settings: () => ({ supported: true, enabled: true }),
    preview_public_settings: () => envelope(preview, privacy),
    export_backup_file: () => "/tmp/backup.json",
    import_backup_file: () => envelope(snapshot, privacy),
  }).install();
}

let privacy: ReturnType<typeof usePrivacy>;
function Harness({ scope }: { scope: PreferenceScope }) {
  privacy = usePrivacy();
  return (
    <PreferencesPage
      snapshot={snapshot}
      onUpdate={() => {}}
      scope={scope}
      petVisible
      petBusy={false}
      onTogglePet={() => {}}
    />
  );
}
const show = (scope: PreferenceScope) =>
  render(
    <PrivacyProvider>
      <Harness scope={scope} />
    </PrivacyProvider>,
  );
const press = (name: string) => act(async () => fireEvent.click(screen.getByRole("button", { name })));

beforeAll(installDialogPolyfill);
afterEach(() => {
  cleanup();
  FakeBridge.outsideShell();
});

// The page's privacy store lives as long as the module, so every test uses higher epochs.
describe("the routine drawer", () => {
  it("drops a held preview when the protection locks", async () => {
    const bridge = backEnd(status(1, true));
    show("routine");
    await waitLong(() => expect(privacy.status.epoch).toBe(1));
    await press("编辑作息");
    const drawer = screen.getByRole("dialog", { name: "编辑日常作息" });
    fireEvent.change(within(drawer).getByLabelText("下班"), { target: { value: "17:30" } });
    await press("预览修改");
    await waitLong(() => within(drawer).getByRole("heading", { name: "确认这次修改" }));
    expect(within(drawer).getByRole("button", { name: "确认保存" })).toBeTruthy();

    await act(async () => bridge.emit("privacy_changed", status(2, false)));
    await waitLong(() => expect(within(drawer).queryByRole("heading", { name: "确认这次修改" })).toBeNull());
    expect(within(drawer).getByRole("button", { name: "预览修改" })).toBeTruthy();
    expect(bridge.commandsSent()).not.toContain("apply_public_settings");
  });

  it("shows the first failing check in the drawer and sends nothing", async () => {
    const bridge = backEnd(status(3, true));
    show("routine");
    await press("编辑作息");
    const drawer = screen.getByRole("dialog", { name: "编辑日常作息" });
    await press("预览修改");
    expect(within(drawer).getByRole("alert").textContent).toBe("还没有需要保存的修改。");
    await press("＋ 添加日期例外");
    await press("预览修改");
    expect(within(drawer).getByRole("alert").textContent).toBe("请先将日期例外加入本次修改，或取消这条例外。");
    expect(bridge.commandsSent()).not.toContain("preview_public_settings");
  });
});

describe("backup while the income is hidden", () => {
  it.each([
    ["导出备份", "查看收入", true],
    ["恢复备份", "查看收入", true],
    ["导出备份", "设置查看密码", false],
  ])("%s opens the %s dialog and sends no backup command", async (button, dialog, configured) => {
    const bridge = backEnd(status(10, false, configured));
    show("application");
    await waitLong(() => expect(privacy.status.epoch).toBe(10));
    await press(button);
    await waitLong(() => screen.getByRole("heading", { name: dialog }));
    expect(screen.queryByRole("dialog", { name: "恢复将替换当前本地记录" })).toBeNull();
    expect(bridge.commandsSent().filter((command) => command.endsWith("backup_file"))).toEqual([]);
  });

  it("restores once unlocked and leaves the confirmation silently when the open dialog is cancelled", async () => {
    const bridge = backEnd(status(20, true));
    bridge.on("import_backup_file", () => envelope(null, status(20, true)));
    show("application");
    await waitLong(() => expect(privacy.status.unlocked).toBe(true));
    await press("恢复备份");
    const confirm = screen.getByRole("dialog", { name: "恢复将替换当前本地记录" });
    await act(async () => fireEvent.click(within(confirm).getByRole("button", { name: "选择备份并恢复" })));
    await waitLong(() => expect(screen.queryByRole("dialog", { name: "恢复将替换当前本地记录" })).toBeNull());
    expect(screen.queryByRole("alert")).toBeNull();
    expect(bridge.commandsSent()).toContain("import_backup_file");
  });
});

describe("the start-up and activity card", () => {
  it("offers a fresh read after a read that hangs past 8 s", async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    try {
      const bridge = backEnd(status(30, true));
      bridge.on("get_startup_status", () => new Promise(() => {}));
      show("application");
      expect(screen.getByText("正在读取启动状态…")).toBeTruthy();
      await act(async () => vi.advanceTimersByTimeAsync(8000));
      await waitLong(() => screen.getByText("读取超时，请稍后重试。"));
      expect(screen.getByRole("switch", { name: "开机自启" }).hasAttribute("disabled")).toBe(true);
      bridge.on("get_startup_status", () => ({
        supported: true,
        enabled: true,
        needsRepair: false,
        disabledBySystem: false,
      }));
      await press("重新读取");
      await waitLong(() =>
        expect(screen.getByRole("switch", { name: "开机自启" }).getAttribute("aria-checked")).toBe("true"),
      );
      expect(screen.queryByText("读取超时，请稍后重试。")).toBeNull();
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("the about card", () => {
  it("names the version the application's configuration gives the program", () => {
    // Tests run from ui/, beside the program's sources; the program takes CMake's project version.
    const configuration = readFileSync(join(process.cwd(), "..", "CMakeLists.txt"), "utf8");
    const project = /^project\(\S+ VERSION (\d+\.\d+\.\d+)/m.exec(configuration);
    expect(project?.[1]).toBe(APP_VERSION);
  });
});
