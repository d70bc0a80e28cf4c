#pragma once

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "sql/database.hpp"
#include "store/state.hpp"
#include "task_statistics/task_records.hpp"

namespace app::task_replanning {

// How long after its due time a care task can still be done.
inline constexpr std::int64_t kTaskWindowSeconds = std::int64_t { 10 } * 60;

// Expires an open occurrence whose deadline has come (at full precision); an occurrence of the older
// task rules also loses its snooze end. Whether anything changed.
bool apply_overdue_rule(task_statistics::TaskOccurrence& occurrence, Instant now);

// Brings the care tasks up to `now` (the caller's working time, in whole seconds) inside the caller's
// transaction: settles pending statistics, expires overdue tasks of every date, makes today's plan the
// first time the schedule is found on (keeping the results of earlier days' task actions compact from
// then on), and creates the occurrence of every planned slot that has none.
// Writes nothing before adoption, while the clock runs behind `last_clock`, or when nothing changed.
// Any error ends it with its text; the caller then rolls its whole transaction back.
//
// The signature is that of the operation frame's catch-up step, so the step can be filled with this
// function as it stands; the state is only read.
[[nodiscard]] Result<void> refresh_daily_tasks(sql::Transaction& transaction, store::State& state, Instant now);
// Keeps compact the stored result of every task action whose day is over at `now` (the local date of
// the rule in force), looking at the whole request log: for a log that came in whole from a backup,
// which the daily look, reading only the newest actions, would not reach. Nothing before adoption.
// Inside the caller's transaction.
[[nodiscard]] Result<void> compact_finished_action_results(
    sql::Connection& connection, const store::State& state, Instant now);
// The same for callers that hold the state read-only.
[[nodiscard]] Result<void> refresh_daily_tasks_of(
    sql::Transaction& transaction, const store::State& state, Instant now);

} // namespace app::task_replanning
