#pragma once

// The catch-up of data written before the dress-up economy, the achievement record and the character
// collection existed (stores and backups of schema versions below 6).

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "sql/database.hpp"
#include "store/state.hpp"

namespace app::collection_store {

// Seconds after a proven snooze at which the task becomes available again, and its deadline.
inline constexpr std::int64_t kSnoozeAvailableSeconds = 600;
inline constexpr std::int64_t kSnoozeDeadlineSeconds = 1200;
// Deadline of a task without a proven snooze, after its due time.
inline constexpr std::int64_t kUnsnoozedDeadlineSeconds = 600;
// A snooze is believed only when it happened within this long after the due time.
inline constexpr std::int64_t kSnoozeProofWindowSeconds = 1800;

// Brings `state` to economy version 2 once: salary-time coins stop at what was already settled, and an
// adopted state starts its achievement record at the working time T of `state` and `now`, gets the
// default character with its outfit, and has every still-open task occurrence of the first task rules
// rewritten under the current ones. A snooze is carried over only where a logged snooze request proves
// it; a trace of an unproven snooze or reminder counts as one snooze used (rule version 3).
//
// Changes `state` in memory (the caller saves it) and saves the rewritten occurrences on the caller's
// connection, inside its transaction. A second run changes nothing. Reading the request log or the
// occurrences, or saving one, fails with the underlying text unchanged; a request that does not parse
// is no proof and no error.
[[nodiscard]] Result<void> migrate_economy(sql::Connection& connection, store::State& state, Instant now);

} // namespace app::collection_store
