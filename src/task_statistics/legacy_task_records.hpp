#pragma once

// What older databases never stored about their care tasks and the upgrade supplies: the completion
// numbers of completed occurrences and the day plans of the dates that have occurrences.

#include "base/result.hpp"
#include "sql/database.hpp"
#include "store/state.hpp"

namespace app::task_statistics {

inline constexpr char kOccurrenceDateInvalid[] = "委托日期格式无效。";
inline constexpr char kOccurrenceRuleMissing[] = "委托日历引用缺失。";

// Runs on the upgrade's connection inside its transaction, on every start; once its work is done it
// changes nothing. The state is only read.
//
// Completed occurrences without a completion number get the next numbers after the largest one stored,
// in the order of their completion instant (ties by the id of their reward row in the ledger), and are
// saved. Each date with occurrences but no plan gets a legacy plan: the work intervals of that day under
// the rule its earliest occurrence was made with, and the schedule's templates at the local times that
// day's occurrences were planned at. A date that is not a ten-byte "%Y-%m-%d" date fails with
// "委托日期格式无效。", and a date to plan whose rule is gone with "委托日历引用缺失。"; any other failure
// passes the called operation's text up.
[[nodiscard]] Result<void> migrate_task_records(sql::Connection& connection, const store::State& state);

} // namespace app::task_statistics
