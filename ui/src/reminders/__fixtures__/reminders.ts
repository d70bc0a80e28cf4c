// A reminder as list_manual_reminders returns it, for the tests of this folder.
import type { ManualReminder } from "../types";

export function reminder(patch: Partial<ManualReminder> = {}): ManualReminder {
  return {
    id: "0b6f1c9e-2d4a-4f7b-9c1e-000000000001",
    title: "参加项目例会",
    mode: "absolute",
    minutes: null,
    dueAt: "2026-03-02T02:00:00Z",
    timeZone: "Asia/Shanghai",
    status: "pending",
    revision: 1,
    createdAt: "2026-03-01T01:00:00Z",
    updatedAt: "2026-03-01T01:00:00Z",
    resolvedAt: null,
    ...patch,
  };
}
