// @vitest-environment node
import { describe, expect, it } from "vitest";
import type { DailyTasks } from "../client/wire";
import { paginate } from "../controls/paginate";
import fixture from "./__fixtures__/dailyTasks.json";
import {
  captionText,
  RECORDS_PER_PAGE,
  pickTemplateTask,
  primaryLabel,
  rewardsText,
  taskActionAvailability,
  taskStatusText,
  todayRecords,
  validRuleSchedule,
  type Task,
  type TaskSchedule,
} from "./careTasks";

// The fixture is list_daily_tasks at 10:32 in Shanghai on a Monday: the 09:30 and 10:00 tasks have
// expired, the 10:30 ones are open for completion until 10:40.
const data = fixture as DailyTasks;
const tasks = data.tasks;
const at = (iso: string) => Date.parse(iso);
const NOW = at(data.now);
const water = (time: string) => tasks.find((task) => task.templateId === "water" && task.time === time)!;
const ZONE = "Asia/Shanghai";

describe("the occurrence a card shows", () => {
  const waters = tasks.filter((task) => task.templateId === "water");
  const with10 = (changes: Partial<Task>) =>
    waters.map((task) => (task.time === "10:30" ? { ...task, ...changes } : task));

  it.each([
    ["the completable one", waters, NOW, "10:30"],
    ["the next one once the current is completed", with10({ status: "completed" }), NOW, "11:00"],
    ["the next one before the first window opens", waters, at("2026-03-02T01:20:00Z"), "09:30"],
    ["the last open (expired) one at the end of the day", waters, at("2026-03-02T05:00:00Z"), "11:30"],
  ] as const)("%s", (_, list, now, time) => {
    expect(pickTemplateTask(list, now)?.time).toBe(time);
  });

  it("falls back to the last occurrence when all are settled, and to none without any", () => {
    const done = waters.map((task): Task => ({ ...task, status: "completed" }));
    expect(pickTemplateTask(done, NOW)?.time).toBe("11:30");
    expect(pickTemplateTask([], NOW)).toBeNull();
  });
});

describe("what a task offers and says", () => {
  const open = water("10:30");
  const later = water("11:00");

  it("offers skipping before the window but completing and snoozing only inside it", () => {
    expect(taskActionAvailability(open, data)).toEqual({ complete: true, skip: true, snooze: true });
    expect(taskActionAvailability(later, data)).toEqual({ complete: false, skip: true, snooze: false });
    expect(taskActionAvailability(water("10:00"), data)).toEqual({ complete: false, skip: false, snooze: false });
  });

  it("offers nothing with the master switch off, on a rest day or with the template off", () => {
    const schedule = data.schedule as TaskSchedule;
    const off = { ...data, schedule: { ...schedule, enabled: false } };
    const rest = { ...data, workingDay: false };
    const templateOff = {
      ...data,
      schedule: {
        ...schedule,
        templates: schedule.templates.map((t) => (t.id === "water" ? { ...t, enabled: false } : t)),
      },
    };
    for (const list of [off, rest, templateOff]) {
      expect(taskActionAvailability(open, list)).toEqual({ complete: false, skip: false, snooze: false });
    }
  });

  it.each([
    [{ status: "completed" }, NOW, "已完成"],
    [{ status: "skipped" }, NOW, "已取消"],
    [{}, at("2026-03-02T02:40:00Z"), "已过期"],
    [{ snoozeCount: 1, availableAt: "2026-03-02T02:42:00+00:00", canComplete: false }, NOW, "已推迟一次"],
    [{}, NOW, "可以完成啦"],
    [{ canComplete: false }, NOW, "还没到点"],
  ] as const)("status of %j is %s", (changes, now, text) => {
    expect(taskStatusText({ ...open, ...changes }, now)).toBe(text);
  });

  it.each([
    [{}, null, NOW, "我完成啦"],
    [{ rewardAvailable: false }, null, NOW, "完成留记录"],
    [{}, "complete:ID", NOW, "正在记录…"],
    [{ status: "completed" }, null, NOW, "完成已记住 ✓"],
    [{ status: "skipped" }, null, NOW, "本次已取消"],
    [{}, null, at("2026-03-02T02:40:00Z"), "已过期 · 不可补完成"],
    [{}, null, at("2026-03-02T02:20:00Z"), "还没到提醒时间"],
  ] as const)("primary label of %j (busy %s) is %s", (changes, busy, now, text) => {
    const task: Task = { ...open, ...changes };
    const list = { ...data, now: new Date(now).toISOString() };
    const key = busy === null ? null : busy.replace("ID", String(task.id));
    expect(primaryLabel(task, list, key, taskActionAvailability(task, list).complete)).toBe(text);
  });

  it("writes the rewards and the caption of a card", () => {
    expect(rewardsText(open, NOW)).toBe("+10成长 · ✦ 20.00 装扮币");
    expect(rewardsText({ ...open, status: "completed", awardedGrowth: 10, awardedMinor: "2000" }, NOW)).toBe(
      "本次获得 +10成长 · ✦ 20.00 装扮币",
    );
    expect(rewardsText(open, at("2026-03-02T02:40:00Z"))).toBe("已过期，不再发放本次奖励");
    expect(rewardsText(null, NOW)).toBe("今天暂无可领取的事项");
    expect(captionText(open, "water", ZONE)).toBe("10:30—10:40 内完成有效。可推迟一次。");
    expect(
      captionText(
        { ...open, snoozeCount: 1, availableAt: "2026-03-02T02:40:00Z", expiresAt: "2026-03-02T02:50:00Z" },
        "water",
        ZONE,
      ),
    ).toBe("推迟后 10:40—10:50 内完成有效。本次不能再次推迟。");
    expect(captionText(null, "lunch", ZONE)).toBe("固定时间提醒，10分钟内有效。");
    expect(captionText(null, "stretch", ZONE)).toBe("工作分钟内循环，午休暂停。");
  });
});

describe("the rule form's check", () => {
  const base = data.schedule as TaskSchedule;
  const change = (id: string, field: object): TaskSchedule => ({
    ...base,
    templates: base.templates.map((t) => (t.id === id ? { ...t, ...field } : t)),
  });

  it.each([
    [{}, true],
    [{ lunch: { time: "" } }, false],
    [{ lunch: { time: "24:00" } }, false],
    [{ lunch: { time: "9:30" } }, false],
    [{ lunch: { time: "23:59" } }, true],
    [{ water: { intervalMinutes: 14 } }, false],
    [{ water: { intervalMinutes: 241 } }, false],
    [{ stretch: { intervalMinutes: 15.5 } }, false],
    [{ stretch: { intervalMinutes: null } }, false],
    [{ water: { intervalMinutes: 15 } }, true],
    [{ water: { intervalMinutes: 240 } }, true],
  ] as const)("%j is %s", (changes, valid) => {
    let schedule = base;
    for (const [id, field] of Object.entries(changes)) schedule = change(id, field);
    expect(validRuleSchedule(schedule)).toBe(valid);
  });
});

describe("today's records", () => {
  const reminder = (id: string, dueAt: string, status: string, resolvedAt: string | null = null) => ({
    id,
    title: `提醒${id}`,
    dueAt,
    status,
    resolvedAt,
    timeZone: ZONE,
  });

  it("lists today's care tasks and reminders latest first and pages them by five", () => {
    const all = paginate(todayRecords(tasks, [], "2026-03-02", ZONE, "all", "all"), 1, RECORDS_PER_PAGE);
    expect(all.totalCount).toBe(tasks.length);
    expect(all.totalPages).toBe(Math.ceil(tasks.length / 5));
    expect(all.items[0]?.dueAt).toBe("2026-03-02T03:30:00+00:00");
    // Equal instants keep the record ids in order: "health:<id>" ascending.
    const sameTime = all.items.filter((record) => record.dueAt === "2026-03-02T03:30:00+00:00").map((r) => r.id);
    expect(sameTime).toEqual([...sameTime].sort((a, b) => a.localeCompare(b)));
    expect(all.items.map((r) => r.title)).toContain("安排午餐");
  });

  it.each([
    [0, 1, 1, 0],
    [11, 3, 3, 1],
    [11, 9, 3, 1],
    [11, 0, 1, 5],
    [11, 2.7, 2, 5],
  ])("%d records on requested page %d show page %d with %d items", (count, requested, page, items) => {
    const reminders = Array.from({ length: count }, (_, i) =>
      reminder(`r${String(i).padStart(2, "0")}`, `2026-03-02T0${i % 10}:00:00Z`, "pending"),
    );
    const shown = paginate(
      todayRecords([], reminders, "2026-03-02", ZONE, "all", "manual"),
      requested,
      RECORDS_PER_PAGE,
    );
    expect([shown.page, shown.totalPages, shown.items.length, shown.totalCount]).toEqual([
      page,
      Math.max(1, Math.ceil(count / 5)),
      items,
      count,
    ]);
  });

  it("keeps a reminder due yesterday and completed today, and filters by status and source", () => {
    const reminders = [
      reminder("a", "2026-03-01T10:00:00Z", "completed", "2026-03-02T01:00:00Z"),
      reminder("b", "2026-03-01T10:00:00Z", "completed", "2026-03-01T11:00:00Z"),
      reminder("c", "2026-03-02T15:59:00Z", "cancelled"),
      reminder("d", "2026-03-02T16:00:00Z", "pending"),
    ];
    const manual = todayRecords(tasks, reminders, "2026-03-02", ZONE, "all", "manual");
    expect(manual.map((r) => r.id)).toEqual(["manual:c", "manual:a"]);
    const cancelled = todayRecords(tasks, reminders, "2026-03-02", ZONE, "cancelled", "all");
    expect(cancelled.map((r) => r.id)).toEqual(["manual:c"]);
    const expired = todayRecords(tasks, reminders, "2026-03-02", ZONE, "expired", "health");
    expect(expired.map((r) => r.status)).toEqual(["expired", "expired", "expired", "expired"]);
  });
});
