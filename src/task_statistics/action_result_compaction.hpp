#pragma once

// Keeping a care-task action's stored result whole only while its day lasts (compact_action_result.hpp).

#include <cstdint>
#include <string_view>

#include "base/result.hpp"
#include "sql/database.hpp"

namespace app::task_statistics {

// The shortest a whole result can be: its snapshot alone (settings, times, wallet, outfits) is longer,
// while a compact result stays well below it. Shorter rows are not even read.
inline constexpr std::int64_t kWholeResultMinBytes = 1536;

// Rewrites in the compact form every stored result of a task action whose day (the date of its task
// list) comes before `today` ("%Y-%m-%d"); the results of `today` and later stay whole, so a repeat
// within the day still answers byte for byte. Runs inside the caller's write transaction. A row that
// does not read as a whole result (already compact, or no such record at all) is left exactly as it
// is, so running it again changes nothing. Fails with SQLite's text.
[[nodiscard]] Result<void> compact_past_action_results(sql::Connection& connection, std::string_view today);

} // namespace app::task_statistics
