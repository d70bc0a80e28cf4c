#pragma once

#include <optional>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "sql/database.hpp"
#include "work_reminders/evaluation.hpp"

namespace app::work_reminders {

// Today's context as the main store sees it at `now`, read without writing anything: call it with the
// store lock held, and release that lock before evaluating. On a copy of the state, the rule calendars
// are renewed and salary settled up to `now` (the entries are dropped), so a settings change that has
// come due is in force. Answers none without an adopted pet, and none when the store's clock lies after
// `now` (the system clock went back, and today's date cannot be trusted). Fails with the store's texts,
// "排班时区无效。" or the schedule's texts; the ticker then evaluates without a context.
[[nodiscard]] Result<std::optional<WorkDayContext>> load_work_day_context(sql::Connection& connection, Instant now);

} // namespace app::work_reminders
