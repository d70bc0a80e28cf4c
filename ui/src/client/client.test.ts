import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PrivacyStatusStore } from "../privacy/store";
import { createClient, OUTSIDE_SHELL_TEXT, SUPERSEDED_SWITCH_TEXT } from ".";
import { FakeBridge } from "./testing/fakeBridge";
import { snapshotRecord } from "./testing/records";

const preflight = vi.hoisted(() => ({ load: vi.fn(), run: vi.fn() }));
vi.mock("../characters/lazy", () => ({
  loadPreflight: () => {
    preflight.load();
    return Promise.resolve(preflight.run);
  },
}));

const unlocked = (epoch: number) => ({
  configured: true,
  unlocked: true,
  remainingSeconds: 300,
  epoch,
  retryAfterSeconds: 0,
});
const locked = (epoch: number) => ({ ...unlocked(epoch), unlocked: false, remainingSeconds: 0 });
const snapshot = snapshotRecord({
  settings: { salaryMinor: "1200000" },
  earnedTodayMinor: "100",
  wallet: { balanceMinor: "30", earnedMinor: "30", spentMinor: "0", taskEarnedMinor: "0" },
});

function setup() {
  let now = 0;
  const store = new PrivacyStatusStore(() => now);
  const bridge = new FakeBridge().install();
  return { bridge, store, client: createClient(store), advance: (ms: number) => (now += ms) };
}

beforeEach(() => {
  preflight.load.mockReset();
  preflight.run.mockReset().mockResolvedValue(undefined);
});
afterEach(() => FakeBridge.outsideShell());

describe("outside the desktop shell", () => {
  it("refuses every kind of call before sending anything and subscribes to nothing", async () => {
    FakeBridge.outsideShell();
    const client = createClient(new PrivacyStatusStore(() => 0));
    expect(client.isDesktop()).toBe(false);
    for (const call of [
      () => client.getSnapshot(),
      () => client.getPetVisible(),
      () => client.getPrivacyStatus(),
      () => client.setupPrivacy("abcd", "abcd"),
      () => client.unlockPrivacy("abcd"),
      () => client.lockPrivacy(),
      () => client.switchCharacter("cat", "r1"),
    ]) {
      await expect(call()).rejects.toThrow(OUTSIDE_SHELL_TEXT);
    }
    // The local lock still happens.
    expect(client.currentPrivacyStatus().unlocked).toBe(false);
    const stop = await client.onStateChanged(() => {});
    expect(stop).toBeTypeOf("function");
    stop();
    const heard = vi.fn();
    await client.onPrivacyChanged(heard);
    client.forcePrivacyLock();
    expect(heard).toHaveBeenCalledTimes(1);
  });
});

describe("commands", () => {
  it("sends the argument keys in order, with the defaults, and leaves out what the caller left out", async () => {
    const { bridge, client } = setup();
    bridge.on("list_wallet_entries", () => ({ data: [], privacy: locked(0) })).on("open_main", () => null);
    bridge.on("equip_item", () => ({ data: snapshotRecord(), privacy: locked(0) }));
    await client.listWalletEntries();
    await client.listWalletEntries(20);
    await client.openMain();
    await client.openMain(null);
    await client.openMain("shop");
    await client.equipItem("hat", undefined, "r1", "tolv");
    await client.equipItem("hat", null, "r2", "tolv");
    expect(bridge.calls.map((c) => c.args)).toEqual([
      { limit: 100 },
      { limit: 20 },
      { section: "dashboard" },
      { section: "dashboard" },
      { section: "shop" },
      { slot: "hat", requestId: "r1", expectedCharacterId: "tolv" },
      { slot: "hat", itemId: null, requestId: "r2", expectedCharacterId: "tolv" },
    ]);
    expect(Object.keys(bridge.calls[5]!.args)).toEqual(["slot", "requestId", "expectedCharacterId"]);
  });

  it("passes the back end's refusal text through unchanged", async () => {
    const { bridge, client } = setup();
    bridge.rejectWith("privacy_locked: 请先解锁金额保护。");
    await expect(client.getPetVisible()).rejects.toBe("privacy_locked: 请先解锁金额保护。");
    await expect(client.getSnapshot()).rejects.toBe("privacy_locked: 请先解锁金额保护。");
  });
});

describe("the privacy envelope and status calls", () => {
  it("unwraps replies of the open unlock and masks the amounts otherwise, leaving coins alone", async () => {
    const { bridge, client } = setup();
    let privacy = unlocked(1);
    bridge.on("get_snapshot", () => ({ data: snapshot, privacy }));
    expect(await client.getSnapshot()).toEqual(snapshot);
    privacy = locked(2);
    expect(await client.getSnapshot()).toEqual({
      ...snapshot,
      settings: { ...snapshot.settings, salaryMinor: null },
      earnedTodayMinor: null,
      earnedMonthMinor: null,
      perMinuteMinor: null,
      hourlyMinor: null,
      dailyTargetMinor: null,
      wallet: { balanceMinor: "30", earnedMinor: "30", spentMinor: "0", taskEarnedMinor: "0" },
    });
  });

  it("shares one privacy_changed subscription among concurrent first users and feeds it to the store", async () => {
    const { bridge, client } = setup();
    bridge.on("get_snapshot", () => ({ data: snapshot, privacy: locked(0) }));
    bridge.on("get_privacy_status", () => locked(0));
    const release = bridge.holdListens();
    const heard = vi.fn();
    const pending = Promise.all([client.getSnapshot(), client.getPrivacyStatus(), client.onPrivacyChanged(heard)]);
    await Promise.resolve();
    expect(bridge.calls).toEqual([]); // Commands wait for the subscription.
    release();
    await pending;
    expect(bridge.listens).toEqual(["privacy_changed"]);
    bridge.emit("privacy_changed", unlocked(3));
    expect(client.currentPrivacyStatus()).toMatchObject({ unlocked: true, epoch: 3 });
    expect(heard).toHaveBeenLastCalledWith(expect.objectContaining({ unlocked: true, epoch: 3 }));
  });

  it("does not see privacy_changed before its subscription, and retries a failed one", async () => {
    const { bridge, client } = setup();
    bridge.on("get_privacy_status", () => locked(0));
    bridge.emit("privacy_changed", unlocked(7));
    bridge.failNextListen("listen refused");
    await expect(client.getPrivacyStatus()).rejects.toBe("listen refused");
    expect(bridge.calls).toEqual([]);
    expect(await client.getPrivacyStatus()).toMatchObject({ epoch: 0, unlocked: false });
    expect(bridge.listens).toEqual(["privacy_changed", "privacy_changed"]);
  });

  it("onPrivacyChanged drops its handler when the subscription fails", async () => {
    const { bridge, client } = setup();
    bridge.failNextListen("no");
    const heard = vi.fn();
    await expect(client.onPrivacyChanged(heard)).rejects.toBe("no");
    client.forcePrivacyLock();
    expect(heard).not.toHaveBeenCalled();
  });

  it("hands status replies to the store and returns its view", async () => {
    const { bridge, client, store } = setup();
    const heard = vi.fn();
    store.subscribe(heard);
    bridge.on("setup_privacy", () => ({ privacy: unlocked(1), recoveryCode: "CODE" }));
    bridge.on("unlock_privacy", () => unlocked(1));
    bridge.on("lock_privacy", () => locked(2));
    const setupReply = await client.setupPrivacy("abcd", "abcd");
    expect(setupReply.recoveryCode).toBe("CODE");
    expect(setupReply.privacy).toMatchObject({ unlocked: true, epoch: 1 });
    // unlock_privacy notifies even though nothing changed.
    heard.mockClear();
    await client.unlockPrivacy("abcd");
    expect(heard).toHaveBeenCalledTimes(1);
    // lock_privacy locks locally before the command leaves.
    bridge.on("lock_privacy", () => {
      expect(store.current().unlocked).toBe(false);
      return locked(2);
    });
    expect(await client.lockPrivacy()).toMatchObject({ unlocked: false, epoch: 2 });
  });

  it("keeps the local lock when lock_privacy fails", async () => {
    const { bridge, client, store } = setup();
    store.accept(unlocked(1));
    bridge.rejectWith("桌面窗口状态暂不可用，请重启应用。");
    await expect(client.lockPrivacy()).rejects.toBe("桌面窗口状态暂不可用，请重启应用。");
    expect(store.current().unlocked).toBe(false);
  });
});

describe("character preflight and switches", () => {
  it("preflights claims of characters that will be worn, and nothing else", async () => {
    const { bridge, client } = setup();
    bridge.on("claim_item", () => ({ data: snapshotRecord(), privacy: locked(0) }));
    await client.claimItem("character.moonbud", "r1", false, "tolv");
    await client.claimItem("hat.sprout", "r2", true, "tolv");
    expect(preflight.load).not.toHaveBeenCalled();
    await client.claimItem("character.moonbud", "r3", true, "tolv");
    expect(preflight.run).toHaveBeenCalledWith("moonbud");
    preflight.run.mockRejectedValueOnce(new Error("角色缺少骨骼或网格"));
    await expect(client.claimItem("character.moonbud", "r4", true, "tolv")).rejects.toThrow("角色缺少骨骼或网格");
    expect(bridge.calls.filter((c) => c.command === "claim_item").map((c) => c.args.requestId)).toEqual([
      "r1",
      "r2",
      "r3",
    ]);
  });

  it("sends only the last of several quick switches, the others failing as superseded", async () => {
    const { bridge, client } = setup();
    bridge.on("switch_character", (args) => ({
      data: snapshotRecord({ activeCharacterId: args.characterId }),
      privacy: locked(0),
    }));
    const first = client.switchCharacter("cat", "r1");
    const second = client.switchCharacter("dog", "r2");
    await expect(first).rejects.toThrow(SUPERSEDED_SWITCH_TEXT);
    await expect(second).resolves.toMatchObject({ activeCharacterId: "dog" });
    expect(bridge.calls.filter((c) => c.command === "switch_character").map((c) => c.args)).toEqual([
      { characterId: "dog", requestId: "r2" },
    ]);
  });

  it("sends switches one at a time in the order their preflights finished", async () => {
    const { bridge, client } = setup();
    let answer!: () => void;
    bridge.on(
      "switch_character",
      (args) =>
        new Promise(
          (done) =>
            (answer = () =>
              done({ data: snapshotRecord({ activeCharacterId: args.characterId }), privacy: locked(0) })),
        ),
    );
    const first = client.switchCharacter("cat", "r1");
    await vi.waitFor(() => expect(bridge.commandsSent()).toContain("switch_character"));
    const second = client.switchCharacter("dog", "r2");
    await new Promise((done) => setTimeout(done, 0));
    // The second waits behind the first, which is on the wire and was taken before it: it completes.
    expect(bridge.calls.filter((c) => c.command === "switch_character")).toHaveLength(1);
    answer();
    await expect(first).resolves.toMatchObject({ activeCharacterId: "cat" });
    await vi.waitFor(() => expect(bridge.calls.filter((c) => c.command === "switch_character")).toHaveLength(2));
    answer();
    await expect(second).resolves.toMatchObject({ activeCharacterId: "dog" });
  });

  it("a failed preflight sends nothing but keeps its number taken", async () => {
    const { bridge, client } = setup();
    bridge.on("switch_character", () => ({ data: snapshotRecord({ activeCharacterId: "cat" }), privacy: locked(0) }));
    preflight.run.mockRejectedValueOnce(new Error("角色资源尚未准备好，已保留当前角色"));
    await expect(client.switchCharacter("moonbud", "r1")).rejects.toThrow("角色资源尚未准备好，已保留当前角色");
    await expect(client.switchCharacter("cat", "r2")).resolves.toMatchObject({ activeCharacterId: "cat" });
    expect(bridge.calls.filter((c) => c.command === "switch_character")).toHaveLength(1);
  });
});

describe("event subscriptions", () => {
  it("hands payload handlers the payload and record handlers the record, until unsubscribed", async () => {
    const { bridge, client } = setup();
    const pinned = vi.fn();
    const state = vi.fn();
    const stopPinned = await client.onHoverPinnedChanged(pinned);
    await client.onStateChanged(state);
    bridge.emit("hover_pinned_changed", true);
    bridge.emit("state_changed", 4);
    expect(pinned).toHaveBeenCalledWith(true);
    expect(state).toHaveBeenCalledWith(expect.objectContaining({ event: "state_changed", payload: 4 }));
    stopPinned();
    bridge.emit("hover_pinned_changed", false);
    expect(pinned).toHaveBeenCalledTimes(1);
  });
});
