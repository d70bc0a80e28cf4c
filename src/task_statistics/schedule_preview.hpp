#pragma once

#include <string>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "sql/database.hpp"
#include "store/working_time.hpp"
#include "task_statistics/task_records.hpp"

namespace app::task_statistics {

inline constexpr const auto& kPreviewBeforeAdoption = store::kNotAdopted;

// The body of `preview_task_schedule`: checks the given schedule against the settings in force at
// `now` (a pending change that has come due included) and returns the preview reply as text, with the
// schedule exactly as given. Reads the state without a transaction and writes nothing; the caller
// holds the store lock.
[[nodiscard]] Result<std::string> preview_task_schedule(
    sql::Connection& connection, const TaskSchedule& schedule, Instant now);

} // namespace app::task_statistics
