#pragma once

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "sql/database.hpp"
#include "store/state.hpp"

namespace app::store {

// Stand-in until the care tasks arrive: the real `refresh_daily_tasks` of the care-task module
// replaces this file. The snapshot transaction and the operation frame already call it at its final
// place, so swapping it in changes no caller.
//
// Brings today's care tasks up to `at` (the working time cut to whole seconds) inside the caller's
// transaction. The stand-in lays out no tasks and expires none: that is exactly what the real one does
// for a state without a pet, and an adopted state simply has no care tasks yet. Never fails.
[[nodiscard]] Result<void> refresh_daily_tasks(sql::Transaction& transaction, State& state, Instant at);

} // namespace app::store
