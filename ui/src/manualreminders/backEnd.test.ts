// @vitest-environment node
// What the drawer builds, sent to the real back end (tolv-host over its JSON-lines protocol): the
// input is accepted as built, the replies carry the keys the pages read, and the refusals the
// pages pass through arrive as their texts. Runs when TOLV_HOST names a built tolv-host.
import { spawn, type ChildProcessWithoutNullStreams } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { createInterface } from "node:readline";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildManualReminderInput, localMinuteText } from "./time";
import type { ManualReminder } from "./types";

const hostPath = process.env.TOLV_HOST;
const CLOCK = "2026-03-02T01:00:00Z"; // 09:00 in Shanghai, 20:00 the day before in New York.

interface Reply {
  ok?: unknown;
  err?: string;
}

class Host {
  private readonly waiting: ((reply: Reply) => void)[] = [];
  private counter = 0;
  constructor(private readonly child: ChildProcessWithoutNullStreams) {
    createInterface({ input: child.stdout }).on("line", (line) => {
      const record = JSON.parse(line) as Reply & { event?: string };
      if (record.event === undefined) this.waiting.shift()?.(record);
    });
  }
  send(cmd: string, args: Record<string, unknown>): Promise<Reply> {
    return new Promise((resolve) => {
      this.waiting.push(resolve);
      this.child.stdin.write(`${JSON.stringify({ cmd, args, window: "main" })}\n`);
    });
  }
  async ok<T>(cmd: string, args: Record<string, unknown>): Promise<T> {
    const reply = await this.send(cmd, args);
    if (reply.err !== undefined) throw new Error(`${cmd}: ${reply.err}`);
    return reply.ok as T;
  }
  requestId(): string {
    this.counter += 1;
    return `manual-test-${this.counter}`;
  }
}

describe.skipIf(!hostPath)("the user's reminders against tolv-host", () => {
  let data = "";
  let child: ChildProcessWithoutNullStreams;
  let host: Host;
  const now = Date.parse(CLOCK);

  beforeAll(() => {
    data = mkdtempSync(join(tmpdir(), "tolv-manual-"));
    child = spawn(hostPath!, ["--data", data, "--clock", CLOCK]);
    host = new Host(child);
  });
  afterAll(() => {
    child.stdin.end();
    child.kill();
    rmSync(data, { recursive: true, force: true });
  });

  it("accepts both kinds of input as the drawer builds them and answers with the keys the pages read", async () => {
    const relative = buildManualReminderInput(
      { title: " 喝杯水 ", mode: "relative", minutes: "007", local: "", timeZone: "Asia/Shanghai" },
      now,
    ).input;
    const made = await host.ok<ManualReminder>("create_manual_reminder", {
      input: relative,
      requestId: host.requestId(),
    });
    expect(Object.keys(made)).toEqual([
      "id",
      "title",
      "mode",
      "minutes",
      "dueAt",
      "timeZone",
      "status",
      "revision",
      "createdAt",
      "updatedAt",
      "resolvedAt",
    ]);
    expect(made).toMatchObject({
      title: "喝杯水",
      mode: "relative",
      minutes: 7,
      status: "pending",
      revision: 1,
      resolvedAt: null,
    });
    expect(Date.parse(made.dueAt)).toBe(now + 7 * 60_000);

    // The first minute after New York's spring change, chosen as a local time there.
    const absolute = buildManualReminderInput(
      { title: "报税", mode: "absolute", minutes: "30", local: "2026-03-08T03:00", timeZone: "America/New_York" },
      now,
    ).input;
    expect(absolute).toMatchObject({ dueAt: "2026-03-08T03:00:00-04:00" });
    const due = await host.ok<ManualReminder>("create_manual_reminder", {
      input: absolute,
      requestId: host.requestId(),
    });
    expect(localMinuteText(due.dueAt, due.timeZone)).toBe("2026-03-08T03:00");

    // Saved again untouched, the stored due text goes back as it came.
    const kept = buildManualReminderInput(
      {
        title: "报税（线上）",
        mode: "absolute",
        minutes: "30",
        local: "2026-03-08T03:00",
        timeZone: "America/New_York",
      },
      now,
      due.dueAt,
    ).input;
    const updated = await host.ok<ManualReminder>("update_manual_reminder", {
      id: due.id,
      input: kept,
      requestId: host.requestId(),
      expectedRevision: due.revision,
    });
    expect(updated).toMatchObject({ title: "报税（线上）", dueAt: due.dueAt, revision: 2 });

    const list = await host.ok<ManualReminder[]>("list_manual_reminders", {});
    expect(list.map((item) => item.id).sort()).toEqual([made.id, due.id].sort());
  });

  it("refuses what the pages pass through unchanged, and replays a repeated request id", async () => {
    const input = buildManualReminderInput(
      { title: "取快递", mode: "relative", minutes: "15", local: "", timeZone: "Asia/Shanghai" },
      now,
    ).input;
    const item = await host.ok<ManualReminder>("create_manual_reminder", { input, requestId: host.requestId() });
    const early = await host.send("snooze_manual_reminder", {
      id: item.id,
      requestId: host.requestId(),
      expectedRevision: 1,
    });
    expect(early.err).toBe("提醒尚未到点，请使用编辑调整未来时间。");

    const requestId = host.requestId();
    const done = await host.ok<ManualReminder>("complete_manual_reminder", {
      id: item.id,
      requestId,
      expectedRevision: 1,
    });
    expect(done).toMatchObject({ status: "completed", revision: 2 });
    expect(done.resolvedAt).not.toBeNull();
    const replay = await host.ok<ManualReminder>("complete_manual_reminder", {
      id: item.id,
      requestId,
      expectedRevision: 1,
    });
    expect(replay).toEqual(done);

    const stale = await host.send("cancel_manual_reminder", {
      id: item.id,
      requestId: host.requestId(),
      expectedRevision: 1,
    });
    expect(stale.err).toBe("这条提醒已更新，请刷新后再操作。");
    const ended = await host.send("cancel_manual_reminder", {
      id: item.id,
      requestId: host.requestId(),
      expectedRevision: 2,
    });
    expect(ended.err).toBe("这条提醒已完成或取消。");
  });
});
