#pragma once

// What one command does to a reminder, apart from storage: the executor and the backup check both run
// it, so a journal replayed from a backup yields exactly the reminders the commands produced.

#include <optional>
#include <string>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "manual_reminders/manual_records.hpp"

namespace app::manual_reminders {

inline constexpr char kInvalidCreate[] = "新建提醒参数无效。";
inline constexpr char kMissingInput[] = "缺少提醒内容。";
inline constexpr char kReminderMissing[] = "这条提醒不存在，请刷新列表。";
inline constexpr char kReminderStale[] = "这条提醒已更新，请刷新后再操作。";
inline constexpr char kReminderResolved[] = "这条提醒已完成或取消。";
inline constexpr char kClockBehind[] = "系统时间早于上次操作，请校准时间后重试。";
inline constexpr char kRevisionOutOfRange[] = "提醒版本超出范围。";
inline constexpr char kInvalidOperation[] = "手动提醒操作无效。";
inline constexpr char kSnoozeTooEarly[] = "提醒尚未到点，请使用编辑调整未来时间。";
inline constexpr char kSnoozeOutOfRange[] = "提醒时间超出范围。";

inline constexpr std::uint64_t kMaxManualRevision = 9223372036854775807ULL;
inline constexpr std::uint32_t kSnoozeMinutes = 10;

// The reminder that `command` makes of `current` at `now`; `new_id` names a created reminder.
// A create needs no current reminder, id or expected revision ("新建提醒参数无效。") and an input
// ("缺少提醒内容。"). Every other kind checks, first failure winning: the reminder exists; the command
// names it and its revision; it is pending; `now` is not before its last change; its revision can still
// be raised; then by kind: "complete" and "cancel" resolve it, "snooze" (only once due) makes it due 10
// minutes after `now`, "update" replaces its content. An unknown kind, or an input on complete, cancel
// or snooze, gives "手动提醒操作无效。". Touches no storage.
[[nodiscard]] Result<ManualReminder> apply_manual_command(
    const ManualCommand& command, const std::optional<ManualReminder>& current, Instant now, const std::string& new_id);

} // namespace app::manual_reminders
