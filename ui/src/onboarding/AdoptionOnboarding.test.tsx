import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { PrivacyEnvelope, Settings, Snapshot } from "../client/wire";
import { FakeBridge } from "../client/testing/fakeBridge";
import { snapshotRecord } from "../client/testing/records";
import { installDialogPolyfill } from "../controls/testing/dialogPolyfill";
import { PrivacyProvider, usePrivacy } from "../privacy/PrivacyProvider";
import { AdoptionOnboarding } from "./AdoptionOnboarding";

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
const defaults: Settings = {
  petName: "",
  salaryMinor: "800000",
  salaryBasis: "gross",
  workStart: "09:00",
  breakStart: "12:00",
  breakEnd: "13:30",
  workEnd: "18:00",
  weekdays: [1, 2, 3, 4, 5],
  timezone: "Asia/Shanghai",
  confirmedMonths: [],
  overrides: [],
  privacyMode: false,
  alwaysOnTop: true,
  reduceMotion: false,
};
const fresh = snapshotRecord({ adopted: false, settings: defaults });

beforeAll(installDialogPolyfill);
afterEach(() => {
  cleanup();
  FakeBridge.outsideShell();
});

let privacy: ReturnType<typeof usePrivacy>;
function Harness({ onUpdate }: { onUpdate: (s: Snapshot) => void }) {
  privacy = usePrivacy();
  return <AdoptionOnboarding snapshot={fresh} onUpdate={onUpdate} />;
}
const next = async () => act(async () => fireEvent.submit(document.querySelector("form.ob-form")!));

describe("adoption", () => {
  it("sends every setting once per press, repeats its id on a retry and draws a new one after an edit", async () => {
    let adopted = false;
    let answer: ((value: PrivacyEnvelope<Snapshot> | Error) => void) | null = null;
    const bridge = new FakeBridge({
      get_privacy_status: () => unlocked(1),
      get_snapshot: () => ({ data: snapshotRecord({ adopted, settings: defaults }), privacy: unlocked(1) }),
      adopt_pet: () =>
        new Promise((done, fail) => {
          answer = (value) => (value instanceof Error ? fail(value.message) : done(value));
        }),
    }).install();
    const onUpdate = vi.fn();
    render(
      <PrivacyProvider>
        <Harness onUpdate={onUpdate} />
      </PrivacyProvider>,
    );
    await screen.findByRole("heading", { name: "你的桌边伙伴" });
    expect((screen.getByLabelText("固定月薪") as HTMLInputElement).value).toBe("");
    fireEvent.change(screen.getByLabelText("宠物名"), { target: { value: " 小禾 " } });
    fireEvent.change(screen.getByLabelText("固定月薪"), { target: { value: "12000" } });
    await next();
    await next();
    expect(screen.getByRole("heading", { name: "小小的陪伴，准备就绪。" })).toBeTruthy();

    await next();
    await next();
    expect(bridge.commandsSent().filter((c) => c === "adopt_pet")).toHaveLength(1);
    await act(async () => answer!(new Error("连接暂时中断，请稍后再试。")));
    await waitLong(() => expect(screen.getByRole("alert").textContent).toBe("连接暂时中断，请稍后再试。"));

    await next();
    await act(async () => answer!(new Error("连接暂时中断，请稍后再试。")));
    const ids = () => bridge.calls.filter((c) => c.command === "adopt_pet").map((c) => c.args.requestId);
    await waitLong(() => expect(ids()).toHaveLength(2));
    expect(ids()[1]).toBe(ids()[0]);
    const sent = bridge.calls.find((c) => c.command === "adopt_pet")!.args.settings;
    expect(sent).toEqual({ ...defaults, petName: "小禾", salaryMinor: "1200000" });

    fireEvent.click(screen.getByRole("button", { name: "上一步" }));
    fireEvent.click(screen.getByLabelText("周六"));
    await next();
    await next();
    // The lost reply: the back end adopted after all, and the follow-up snapshot says so.
    adopted = true;
    await act(async () => answer!(new Error("连接暂时中断，请稍后再试。")));
    await waitLong(() => expect(onUpdate).toHaveBeenCalledTimes(1));
    expect(ids()).toHaveLength(3);
    expect(ids()[2]).not.toBe(ids()[0]);
    expect(onUpdate.mock.calls[0]![0]).toMatchObject({ adopted: true });
  });

  it("starts over at step 1 without the salary when the protection locks", async () => {
    new FakeBridge({ get_privacy_status: () => unlocked(5), lock_privacy: () => locked(6) }).install();
    render(
      <PrivacyProvider>
        <Harness onUpdate={() => {}} />
      </PrivacyProvider>,
    );
    await screen.findByRole("heading", { name: "你的桌边伙伴" });
    fireEvent.change(screen.getByLabelText("宠物名"), { target: { value: "小禾" } });
    fireEvent.change(screen.getByLabelText("固定月薪"), { target: { value: "12000" } });
    await next();
    fireEvent.change(screen.getByLabelText("结束工作"), { target: { value: "17:30" } });
    await next();
    await act(async () => privacy.lock());
    expect(screen.getByRole("heading", { name: "解锁后继续设置" })).toBeTruthy();
    expect(screen.getByRole("heading", { name: "把平常的一天，过得可爱一点。" })).toBeTruthy();
    expect(screen.getByText("小禾")).toBeTruthy();
  });
});
