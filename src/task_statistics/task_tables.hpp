#pragma once

// The storage operations on `task_occurrences` and `task_day_plans`. Each runs on the caller's
// connection inside the caller's transaction and neither begins nor ends one. A save that meets an
// existing row replaces only its json column: the key columns of a row never change after its insert.

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "sql/database.hpp"
#include "task_statistics/task_records.hpp"

namespace app::task_statistics {

[[nodiscard]] Result<std::optional<std::string>> query_occurrence_json(
    sql::Connection& connection, std::string_view id);
[[nodiscard]] Result<std::optional<TaskOccurrence>> load_task_occurrence(
    sql::Connection& connection, std::string_view id);
[[nodiscard]] Result<void> save_task_occurrence(sql::Connection& connection, const TaskOccurrence& occurrence);
// Saves an occurrence whose JSON text the caller has already written (so it is written only once).
[[nodiscard]] Result<void> save_task_occurrence_text(
    sql::Connection& connection, const TaskOccurrence& occurrence, std::string_view json_text);
// The number of rows removed: 0 or 1.
[[nodiscard]] Result<std::int64_t> delete_task_occurrence(sql::Connection& connection, std::string_view id);
// Every occurrence, by local date and then template id.
[[nodiscard]] Result<std::vector<TaskOccurrence>> list_task_occurrences(sql::Connection& connection);
// The same occurrences in the same order, handed to `visit` one at a time as they are read, so a
// caller that writes them on (the backup) never holds them all.
[[nodiscard]] Result<void> visit_task_occurrences(
    sql::Connection& connection, const std::function<Result<void>(const TaskOccurrence&)>& visit);
// The occurrences whose status is "completed", in the same order.
[[nodiscard]] Result<std::vector<TaskOccurrence>> list_completed_task_occurrences(sql::Connection& connection);
// The completed ones of `first_date` ("%Y-%m-%d") and later, in the same order.
[[nodiscard]] Result<std::vector<TaskOccurrence>> list_completed_task_occurrences_from(
    sql::Connection& connection, std::string_view first_date);
// The occurrences of one local date, by template id and then slot key.
[[nodiscard]] Result<std::vector<TaskOccurrence>> list_task_occurrences_of_date(
    sql::Connection& connection, std::string_view local_date);
// Open (pending or snoozed) occurrences of any date whose deadline is at or before `now` by SQLite's
// day count; the caller compares at full precision before it expires one.
[[nodiscard]] Result<std::vector<TaskOccurrence>> list_overdue_task_occurrences(
    sql::Connection& connection, Instant now);

[[nodiscard]] Result<std::optional<std::string>> query_day_plan_json(
    sql::Connection& connection, std::string_view local_date);
[[nodiscard]] Result<std::optional<TaskDayPlan>> load_task_day_plan(
    sql::Connection& connection, std::string_view local_date);
[[nodiscard]] Result<void> save_task_day_plan(sql::Connection& connection, const TaskDayPlan& plan);
[[nodiscard]] Result<std::vector<TaskDayPlan>> list_task_day_plans(sql::Connection& connection);

} // namespace app::task_statistics
