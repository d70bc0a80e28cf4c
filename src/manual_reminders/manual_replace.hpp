#pragma once

// Swapping in the reminders of a restored backup.

#include <vector>

#include "base/result.hpp"
#include "manual_reminders/manual_records.hpp"
#include "sql/database.hpp"

namespace app::manual_reminders {

// Inside the caller's transaction: both reminder tables emptied, then every record and every journal
// entry written in list order. Records come without a delivery claim (a claim belongs to a running
// reminder window, never to a backup). Any failure gives "手动提醒存档暂不可用。" and the caller rolls
// back.
[[nodiscard]] Result<void> replace_manual_reminders(sql::Transaction& transaction,
    const std::vector<ManualRecord>& records, const std::vector<ManualRequest>& requests);

} // namespace app::manual_reminders
