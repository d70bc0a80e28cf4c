#pragma once

// The start of the care-task statistics for data written before they existed: a database upgraded from
// an older schema, or an imported backup of one.

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "sql/database.hpp"
#include "store/state.hpp"

namespace app::task_statistics {

// Starts the statistics at the working time of `state` and `now` (cut to whole seconds, never before
// the last clock): an adopted state gets that instant as its `statistics_started_at`, a state without a
// pet none. Every stored occurrence, by local date and template id, then gets a legacy evidence judged
// at that instant, replacing any it had, and is saved. Runs inside the caller's transaction; the first
// failure of listing, evaluating or saving is returned unchanged and the caller rolls back.
[[nodiscard]] Result<void> start_task_statistics(sql::Connection& connection, store::State& state, Instant now);

} // namespace app::task_statistics
