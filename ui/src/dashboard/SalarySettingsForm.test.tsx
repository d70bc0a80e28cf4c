import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { PrivacyEnvelope, SettingsChangePreview, Snapshot } from "../client/wire";
import { FakeBridge } from "../client/testing/fakeBridge";
import { settingsPreviewRecord, snapshotRecord } from "../client/testing/records";
import { installDialogPolyfill } from "../controls/testing/dialogPolyfill";
import { PrivacyProvider, usePrivacy } from "../privacy/PrivacyProvider";
import { SALARY_AMOUNT_TEXT, salaryActionLabel, salaryPatch, SalarySettingsForm } from "./SalarySettingsForm";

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
const snapshot = snapshotRecord({ settings: { salaryMinor: "1200000", salaryBasis: "gross" } });
const preview = settingsPreviewRecord({
  current: snapshotRecord({ hourlyMinor: "6896" }),
  proposed: snapshotRecord({ hourlyMinor: "8620" }),
  effectiveAt: "2026-04-01T00:00:00+08:00",
  expectedRevision: 4,
  notice: "下月起按新月薪估算。",
});

beforeAll(installDialogPolyfill);
afterEach(() => {
  cleanup();
  FakeBridge.outsideShell();
});

describe("the salary amount rule", () => {
  it.each([
    ["", null],
    ["0", null],
    ["10000000.01", null],
    ["1.234", null],
    ["abc", null],
    ["15000", "1500000"],
    ["10000000", "1000000000"],
    [" 0.01 ", "1"],
  ])("%j", (text, minor) => {
    expect(salaryPatch(text, "net")).toEqual(minor === null ? null : { salaryMinor: minor, salaryBasis: "net" });
  });

  it("names the footer action by the form's step", () => {
    expect([salaryActionLabel(false, false), salaryActionLabel(true, false), salaryActionLabel(true, true)]).toEqual([
      null,
      "预览薪资变更",
      "确认薪资变更",
    ]);
  });
});

let privacy: ReturnType<typeof usePrivacy>;
let action: string | null = null;
function Harness({ onUpdate }: { onUpdate: (s: Snapshot) => void }) {
  privacy = usePrivacy();
  return (
    <SalarySettingsForm
      snapshot={snapshot}
      onUpdate={onUpdate}
      onDirtyChange={() => {}}
      onBusyChange={() => {}}
      onActionChange={(a) => (action = a)}
    />
  );
}
const submit = async () => act(async () => fireEvent.submit(document.getElementById("salary-settings-form")!));

// The page's privacy store lives as long as the module, so every test uses higher epochs.
describe("the salary form", () => {
  it("previews, keeps the request id across a failed apply, and drops the preview on an edit", async () => {
    const bridge = new FakeBridge({
      get_privacy_status: () => unlocked(1),
      get_snapshot: () => ({
        data: snapshotRecord({ settings: { salaryMinor: "1200000", salaryBasis: "net" } }),
        privacy: unlocked(1),
      }),
      preview_salary_change: () => ({ data: preview, privacy: unlocked(1) }),
    }).install();
    let applies = 0;
    bridge.on("apply_salary_change", () => {
      applies += 1;
      if (applies === 1) throw "设置已发生变化，请重新查看预览后再保存。";
      return {
        data: snapshotRecord({ settings: { salaryMinor: "1500000", salaryBasis: "net" } }),
        privacy: unlocked(1),
      };
    });
    const onUpdate = vi.fn();
    render(
      <PrivacyProvider>
        <Harness onUpdate={onUpdate} />
      </PrivacyProvider>,
    );
    await waitLong(() => expect(privacy.status.unlocked).toBe(true));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "修改月薪" })));
    const field = screen.getByLabelText("月薪（元）") as HTMLInputElement;
    expect(field.value).toBe("12000.00");
    expect((screen.getByLabelText("月薪口径") as HTMLSelectElement).value).toBe("net");

    fireEvent.change(field, { target: { value: "1.234" } });
    await submit();
    expect(screen.getByRole("alert").textContent).toBe(SALARY_AMOUNT_TEXT);
    expect(bridge.commandsSent()).not.toContain("preview_salary_change");

    fireEvent.change(field, { target: { value: "15000" } });
    await submit();
    expect(screen.getByRole("heading", { name: "看一眼新的薪资估算" })).toBeTruthy();
    expect(action).toBe("确认薪资变更");
    fireEvent.change(screen.getByLabelText("月薪口径"), { target: { value: "gross" } });
    expect(screen.queryByRole("heading", { name: "看一眼新的薪资估算" })).toBeNull();
    expect(action).toBe("预览薪资变更");
    fireEvent.change(screen.getByLabelText("月薪口径"), { target: { value: "net" } });
    await submit();
    await submit();
    expect(screen.getByRole("alert").textContent).toBe("设置已发生变化，请重新查看预览后再保存。");
    await submit();
    const sent = bridge.calls.filter((c) => c.command === "apply_salary_change").map((c) => c.args);
    expect(sent).toHaveLength(2);
    expect(sent[1]).toEqual(sent[0]);
    expect(sent[0]).toMatchObject({
      patch: { salaryMinor: "1500000", salaryBasis: "net" },
      effective: "nextMonth",
      expectedRevision: 4,
    });
    expect(onUpdate).toHaveBeenCalledTimes(1);
    expect(screen.getByText("薪资设置已保存")).toBeTruthy();
    expect(screen.queryByLabelText("月薪（元）")).toBeNull();
  });

  it("discards the draft on a lock and drops a reply that arrives afterwards", async () => {
    let answer!: (value: PrivacyEnvelope<SettingsChangePreview>) => void;
    const bridge = new FakeBridge({
      get_privacy_status: () => unlocked(10),
      get_snapshot: () => ({ data: snapshot, privacy: unlocked(10) }),
      preview_salary_change: () => new Promise((done) => (answer = done)),
      lock_privacy: () => locked(11),
    }).install();
    render(
      <PrivacyProvider>
        <Harness onUpdate={() => {}} />
      </PrivacyProvider>,
    );
    await waitLong(() => expect(privacy.status.unlocked).toBe(true));
    await act(async () => fireEvent.click(screen.getByRole("button", { name: "修改月薪" })));
    fireEvent.change(screen.getByLabelText("月薪（元）"), { target: { value: "20000" } });
    await submit();
    await waitLong(() => expect(bridge.commandsSent()).toContain("preview_salary_change"));
    await act(async () => privacy.lock());
    expect(screen.getByRole("button", { name: "解锁薪资设置" })).toBeTruthy();
    expect(screen.queryByLabelText("月薪（元）")).toBeNull();
    expect(screen.getByText("••••")).toBeTruthy();
    await act(async () => answer({ data: preview, privacy: unlocked(10) }));
    expect(screen.queryByRole("heading", { name: "看一眼新的薪资估算" })).toBeNull();
  });
});
