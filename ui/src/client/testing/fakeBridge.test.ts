import { afterEach, describe, expect, it } from "vitest";
import { createClient } from "..";
import { PrivacyStatusStore } from "../../privacy/store";
import type { DailyTasks } from "../wire";
import { FakeBridge, takeMalformedReplies } from "./fakeBridge";
import { dailyTasksRecord, envelope, snapshotRecord } from "./records";

afterEach(() => FakeBridge.outsideShell());

describe("the fake bridge's check of replies", () => {
  it("passes a whole record and refuses, and reports, one the back end would never send", async () => {
    const client = createClient(new PrivacyStatusStore(() => 0));
    const bridge = new FakeBridge({ get_snapshot: () => envelope(snapshotRecord()) }).install();
    await expect(client.getSnapshot()).resolves.toMatchObject({ adopted: true });
    expect(takeMalformedReplies()).toEqual([]);

    const { notice: _left, ...withoutNotice } = dailyTasksRecord();
    const wrong = { ...withoutNotice, workingDay: "yes", extra: 1 } as unknown as DailyTasks;
    bridge.on("list_daily_tasks", () => envelope(wrong));
    await expect(client.getDailyTasks()).rejects.toThrow(
      "the fake reply of list_daily_tasks is not what the back end sends",
    );
    expect(takeMalformedReplies()).toEqual([
      "reply of list_daily_tasks.data.extra: not a key of DailyTasks",
      "reply of list_daily_tasks.data.workingDay: not boolean",
      "reply of list_daily_tasks.data.notice: missing",
    ]);
  });
});
