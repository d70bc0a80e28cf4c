import { act, cleanup, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { FakeBridge } from "../client/testing/fakeBridge";
import { catalogItemRecord, snapshotRecord } from "../client/testing/records";
import type { PrivacyEnvelope, Snapshot } from "../client/wire";
import { PrivacyProvider, usePrivacy } from "../privacy/PrivacyProvider";
import { useAppData, type AppData } from "./useAppData";

// Shared machines can be slow; a late render is not a failure.
const waitLong = <T,>(check: () => T) => vi.waitFor(check, { timeout: 5000 });

const unlocked = (epoch: number) => ({
  configured: true,
  unlocked: true,
  remainingSeconds: 300,
  epoch,
  retryAfterSeconds: 0,
});
const locked = (epoch: number) => ({ ...unlocked(epoch), unlocked: false, remainingSeconds: 0 });

const peach = catalogItemRecord({ id: "skin.peach", priceMinor: "100" });

function deferred<T>() {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => (resolve = done));
  return { promise, resolve };
}

let data: AppData;
let privacy: ReturnType<typeof usePrivacy>;
function Probe() {
  data = useAppData();
  privacy = usePrivacy();
  return null;
}

afterEach(() => {
  cleanup();
  FakeBridge.outsideShell();
});

describe("loading the page's data", () => {
  it("runs one load at a time: three events during a load cost exactly one more pass", async () => {
    let status = unlocked(1);
    const pending: Array<ReturnType<typeof deferred<PrivacyEnvelope<Snapshot>>>> = [];
    const bridge = new FakeBridge({
      get_privacy_status: () => status,
      get_snapshot: () => {
        const next = deferred<PrivacyEnvelope<Snapshot>>();
        pending.push(next);
        return next.promise;
      },
      get_catalog: () => ({ data: [peach], privacy: status }),
    }).install();
    render(
      <PrivacyProvider>
        <Probe />
      </PrivacyProvider>,
    );
    await waitLong(() => expect(bridge.listens).toContain("state_changed"));
    await waitLong(() => expect(privacy.status.unlocked).toBe(true));
    const before = bridge.commandsSent().filter((c) => c === "get_snapshot").length;
    // Finish whatever loads the mount started, then hold a fresh one.
    const settle = async () => {
      while (pending.length > 0) {
        await act(async () =>
          pending.shift()!.resolve({
            data: snapshotRecord({ adopted: true, earnedTodayMinor: "500", settings: { salaryMinor: "1200000" } }),
            privacy: status,
          }),
        );
      }
    };
    await settle();
    const sentBefore = bridge.commandsSent().filter((c) => c === "get_snapshot").length;
    await act(async () => bridge.emit("state_changed", 2));
    await waitLong(() => expect(pending.length).toBe(1));
    await act(async () => {
      bridge.emit("state_changed", 3);
      bridge.emit("state_changed", 4);
      window.dispatchEvent(new Event("focus"));
    });
    await settle();
    await waitLong(() => expect(pending.length).toBe(0));
    expect(bridge.commandsSent().filter((c) => c === "get_snapshot").length - sentBefore).toBe(2);
    expect(before).toBeGreaterThan(0);
    expect(data.snapshot?.earnedTodayMinor).toBe("500");
    expect(data.catalog).toEqual([peach]);

    // A lock masks what the page holds at once, before any reload answers; coins stay.
    const catalogLoads = bridge.commandsSent().filter((c) => c === "get_catalog").length;
    status = locked(2);
    await act(async () => bridge.emit("privacy_changed", locked(2)));
    expect(data.snapshot?.earnedTodayMinor).toBeNull();
    expect(data.snapshot?.settings.salaryMinor).toBeNull();
    expect(data.catalog).toEqual([peach]);
    await settle();
    await waitLong(() =>
      expect(bridge.commandsSent().filter((c) => c === "get_catalog").length).toBe(catalogLoads + 1),
    );
  });

  it("keeps the last snapshot after a failed load and reports the error without its prefix", async () => {
    let fail = false;
    new FakeBridge({
      get_privacy_status: () => locked(1),
      get_snapshot: () => {
        if (fail) throw "privacy_locked: 请先解锁金额保护。";
        return { data: snapshotRecord({ adopted: true }), privacy: locked(1) };
      },
      get_catalog: () => ({ data: [], privacy: locked(1) }),
    }).install();
    render(
      <PrivacyProvider>
        <Probe />
      </PrivacyProvider>,
    );
    await waitLong(() => expect(data.snapshot?.adopted).toBe(true));
    fail = true;
    await act(async () => data.refresh());
    await waitLong(() => expect(data.error).toBe("请先解锁金额保护。"));
    expect(data.snapshot?.adopted).toBe(true);
  });
});
