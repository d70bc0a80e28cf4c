import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { startupConfirmed, startupStatusLine, type AutostartStatus } from "./behavior";
import {
  NOT_APPLIED_TEXT,
  NOT_CONFIRMED_TEXT,
  READ_TIMEOUT_TEXT,
  settingDisabled,
  STILL_SAVING_TEXT,
  SystemSetting,
  UNCONFIRMED_PREFIX,
} from "./systemSetting";
import { deferred } from "../testing/deferred";

const status = (changes: Partial<AutostartStatus> = {}): AutostartStatus => ({
  supported: true,
  enabled: false,
  needsRepair: false,
  disabledBySystem: false,
  ...changes,
});

function startup(read: () => Promise<AutostartStatus>, write: (wanted: boolean) => Promise<AutostartStatus>) {
  const setting = new SystemSetting<AutostartStatus>({ read, write, confirmed: startupConfirmed });
  setting.start();
  return setting;
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("a system setting's read", () => {
  it("shows the time-out text after 8 s of a hanging read, keeping the switch disabled", async () => {
    const setting = startup(() => new Promise(() => {}), vi.fn());
    expect(setting.state.phase).toBe("loading");
    await vi.advanceTimersByTimeAsync(7999);
    expect(setting.state.error).toBe("");
    await vi.advanceTimersByTimeAsync(1);
    expect(setting.state).toMatchObject({ phase: "unknown", error: READ_TIMEOUT_TEXT });
    expect(settingDisabled(setting.state)).toBe(true);
  });

  it("ignores a reply that arrives after the setting was stopped", async () => {
    const reply = deferred<AutostartStatus>();
    const setting = startup(() => reply.promise, vi.fn());
    setting.stop();
    reply.resolve(status({ enabled: true }));
    await vi.runAllTimersAsync();
    expect(setting.state).toMatchObject({ value: null, phase: "loading" });
  });
});

describe("a system setting's save", () => {
  it("confirms a write that answers in time", async () => {
    const write = vi.fn(async () => status({ enabled: true }));
    const setting = startup(async () => status(), write);
    await vi.runAllTimersAsync();
    await expect(setting.save(true)).resolves.toBe(true);
    expect(setting.state).toMatchObject({ phase: "ready", error: "", value: { enabled: true } });
  });

  it.each([
    ["disabled by the desktop", { enabled: true, disabledBySystem: true }],
    ["pointing at another program path", { enabled: true, needsRepair: true }],
    ["still off", { enabled: false }],
  ])("does not count a start-up status %s as switched on", async (_name, reply) => {
    const setting = startup(
      async () => status(),
      async () => status(reply),
    );
    await vi.runAllTimersAsync();
    await expect(setting.save(true)).resolves.toBe(false);
    expect(setting.state).toMatchObject({ phase: "ready", error: NOT_APPLIED_TEXT });
  });

  it("re-reads after a failed write and shows the write's reason when the state is unchanged", async () => {
    const setting = startup(
      async () => status(),
      async () => Promise.reject("保存开机自启设置失败：Permission denied"),
    );
    await vi.runAllTimersAsync();
    await expect(setting.save(true)).resolves.toBe(false);
    expect(setting.state).toMatchObject({ phase: "ready", error: "保存开机自启设置失败：Permission denied" });
  });

  it("shows the unconfirmed state when the re-read after a failure fails too", async () => {
    const read = vi.fn(async () => status());
    const setting = startup(read, async () => Promise.reject("写入失败"));
    await vi.runAllTimersAsync();
    read.mockRejectedValueOnce("开机自启设置暂不可用，请重启应用。");
    await expect(setting.save(true)).resolves.toBe(false);
    expect(setting.state).toMatchObject({
      phase: "unknown",
      error: `${UNCONFIRMED_PREFIX}开机自启设置暂不可用，请重启应用。`,
    });
  });

  it("keeps confirming a write that takes longer than 10 s until it settles and a read confirms it", async () => {
    const write = deferred<AutostartStatus>();
    const read = vi.fn(async () => status());
    const setting = startup(read, () => write.promise);
    await vi.runAllTimersAsync();

    const answer = setting.save(true);
    await vi.advanceTimersByTimeAsync(10000);
    await expect(answer).resolves.toBe(false);
    expect(setting.state).toMatchObject({ phase: "saving", error: STILL_SAVING_TEXT });
    expect(startupStatusLine(setting.state)?.text).toBe("正在确认启动设置…");
    expect(settingDisabled(setting.state)).toBe(true);

    // Neither a second save nor a read (a window focus) may run meanwhile.
    await expect(setting.save(true)).resolves.toBe(false);
    await setting.read();
    expect(read).toHaveBeenCalledTimes(1);

    read.mockResolvedValueOnce(status({ enabled: true }));
    write.resolve(status({ enabled: true }));
    await vi.runAllTimersAsync();
    expect(read).toHaveBeenCalledTimes(2);
    expect(setting.state).toMatchObject({ phase: "ready", error: "", value: { enabled: true } });
  });

  it("reports the late write as unconfirmed when the read after it still shows the old state", async () => {
    const write = deferred<AutostartStatus>();
    const setting = startup(
      async () => status(),
      () => write.promise,
    );
    await vi.runAllTimersAsync();
    void setting.save(true);
    await vi.advanceTimersByTimeAsync(10000);
    write.resolve(status({ enabled: true }));
    await vi.runAllTimersAsync();
    expect(setting.state).toMatchObject({ phase: "ready", error: NOT_CONFIRMED_TEXT });
  });

  it("refuses a save while the first read runs or when the system does not support the setting", async () => {
    const write = vi.fn(async () => status({ enabled: true }));
    const setting = startup(async () => status({ supported: false }), write);
    await expect(setting.save(true)).resolves.toBe(false);
    await vi.runAllTimersAsync();
    await expect(setting.save(true)).resolves.toBe(false);
    expect(write).not.toHaveBeenCalled();
  });
});

describe("the start-up status line", () => {
  it.each([
    [{ phase: "loading" as const, value: null }, "正在读取启动状态…"],
    [
      { phase: "ready" as const, value: status({ supported: false, disabledBySystem: true }) },
      "当前系统暂不支持开机自启。",
    ],
    [
      { phase: "ready" as const, value: status({ disabledBySystem: true, needsRepair: true }) },
      "已在桌面的自动启动设置中禁用，可重新开启。",
    ],
    [{ phase: "unknown" as const, value: status({ enabled: true, needsRepair: true }) }, "启动路径已变化"],
    [{ phase: "ready" as const, value: status({ enabled: true }) }, undefined],
  ])("for %j reads %j", (state, text) => {
    expect(startupStatusLine({ ...state, error: "" })?.text).toBe(text);
  });
});
