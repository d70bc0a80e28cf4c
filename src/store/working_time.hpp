#pragma once

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "store/state.hpp"

namespace app::store {

inline constexpr char kNotAdopted[] = "请先完成领养与排班设置。";

// `now` with its fraction of a second dropped. The migration and the import work at this time.
Instant whole_seconds(Instant now);

// The working time of an operation: `now` cut to whole seconds, but never earlier than the state's
// `last_clock`, so a clock set back never moves the store's work (settlement, rules, due changes)
// backwards in time.
Instant effective_time(const State& state, Instant now);

// Fails with "请先完成领养与排班设置。" while no pet has been adopted.
[[nodiscard]] Result<void> require_adopted(const State& state);

} // namespace app::store
