#pragma once

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "store/state.hpp"

namespace app::store {

inline constexpr char kRevisionExhausted[] = "设置版本超限。";

// Raises the settings revision by one, or fails with "设置版本超限。" when it can grow no further.
[[nodiscard]] Result<void> raise_revision(State& state);

// Turns a pending settings change that has fallen due at `t` (its effective time at or before `t`)
// into a new rule starting at that recorded effective time, not at `t`: time before it stays under the
// rules that were in force, however late the change is noticed. The pending settings become the
// settings in force, the pending change is cleared and the revision grows by one. Without a due change
// nothing happens. Fails with the calendar's load text of `new_rule` or "设置版本超限。"; a failure
// leaves the state as it was.
[[nodiscard]] Result<void> apply_due_pending_settings(State& state, Instant t);

} // namespace app::store
