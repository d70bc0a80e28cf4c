#pragma once

// Keeping a care-task action's stored result whole only while its day lasts (compact_action_result.hpp).

#include <cstdint>
#include <string_view>

#include "base/result.hpp"
#include "sql/database.hpp"
#include "store/request_log.hpp"

namespace app::task_statistics {

// The shortest a whole result can be: its snapshot alone (settings, times, wallet, outfits) is longer,
// while a compact result stays well below it. Shorter rows are not even read.
inline constexpr std::int64_t kWholeResultMinBytes = 1536;

// Rewrites in the compact form the stored result of every task action whose day (the date of its task
// list) comes before `today` ("%Y-%m-%d"); the results of `today` and later stay whole, so a repeat
// within the day still answers byte for byte. Runs inside the caller's write transaction. A row that
// does not read as a whole result (already compact, or no such record at all) is left exactly as it
// is, so running it again changes nothing. Fails with SQLite's text.
//
// Each day's first look needs to look only at the actions since the last compact one
// (`store::LogPart::SinceShortAction`): compact rows are written anew at the end of the log, so every
// older action is compact already. A log that came in whole from a backup is looked at whole
// (`store::LogPart::Whole`).
[[nodiscard]] Result<void> compact_past_action_results(
    sql::Connection& connection, std::string_view today, store::LogPart part = store::LogPart::SinceShortAction);

} // namespace app::task_statistics
