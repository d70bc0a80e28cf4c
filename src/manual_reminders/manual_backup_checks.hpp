#pragma once

// The user's own reminders in an imported backup: proven by replaying their journal.

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "manual_reminders/manual_records.hpp"

namespace app::manual_reminders {

inline constexpr char kManualBackupInvalid[] = "备份校验失败：手动提醒与操作回执不一致。";

// Every reminder must come out of its own journal: the entries filed under its id, replayed in
// revision order from nothing with each entry's own time, give exactly each journalled result and at
// the end the stored reminder. Records carry no claim; documents before schema 5 hold no reminders.
// Fails with "备份校验失败：手动提醒与操作回执不一致。", "请求标识无效。", the input normaliser's own
// text, or the date-time text for an unreadable entry time.
[[nodiscard]] Result<void> validate_backup_manual_reminders(const std::vector<ManualRecord>& records,
    const std::vector<ManualRequest>& requests, std::uint32_t schema_version, Instant now);

// The UUID forms a reminder id may take: 32 hexadecimal digits plain or hyphenated 8-4-4-4-12, the
// hyphenated form also in braces or after "urn:uuid:".
bool is_reminder_uuid(std::string_view text);

} // namespace app::manual_reminders
