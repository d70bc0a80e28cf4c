#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "sql/database.hpp"
#include "store/state.hpp"

namespace app::store {

// A pet that sits on the desktop is read every few seconds, and each read settles the time since the
// last one. Writing the whole State document for that alone kept the disk busy all day, so a read
// leaves pure settlement progress (the working clock, the settled end and the growth of the day)
// unsaved until it is a minute of working time ahead of the stored clock. Nothing is lost by that:
// settling from the older stored state to any later time gives exactly what settling in steps gives.
// Every other change a read makes (a due settings change, a calendar upgrade, ledger rows, task rows,
// health days) is written at once, and so are writes, exports and the settlement at quit.
inline constexpr std::int64_t kProgressSaveIntervalSeconds = 60;

enum class ProgressSave {
    within_a_minute, // reads: pure settlement progress waits until it is a minute ahead
    now, // exports and quitting: everything settled is saved
};

// The members only settlement progress moves, as they were loaded.
struct SettlementProgress {
    std::optional<Instant> last_clock;
    std::optional<Instant> settled_through;
    std::map<std::string, std::uint64_t> growth_seconds;
};

SettlementProgress settlement_progress_of(const State& state);

// Rows the connection has inserted, updated or deleted since it was opened: a read that wrote rows
// beside the document commits the document with them.
[[nodiscard]] Result<std::int64_t> rows_changed(sql::Connection& connection);

// Whether `state`, as a read left it, may stay unsaved: its working clock is less than a minute ahead
// of the stored one and, with the stored progress put back, it writes exactly `stored_text`. `state`
// is the same again when this returns.
[[nodiscard]] bool progress_may_wait(
    State& state, SettlementProgress& stored, const std::optional<std::string>& stored_text);

} // namespace app::store
