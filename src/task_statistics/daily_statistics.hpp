#pragma once

#include <string_view>

#include "base/result.hpp"
#include "sql/database.hpp"
#include "task_statistics/task_records.hpp"

namespace app::task_statistics {

// The statistics of one local date from the settled evidence of its occurrences: evidence counts only
// when it is of that date and of the zone the date was planned in (`zone` when the date has no plan).
// The rate is rounded half away from zero and absent when nothing is settled.
[[nodiscard]] Result<DailyTaskStatistics> daily_task_statistics(
    sql::Connection& connection, std::string_view local_date, std::string_view zone);

} // namespace app::task_statistics
