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
// unsaved until it is five minutes of working time ahead of the stored clock. Nothing is lost by that:
// settling from the older stored state to any later time gives exactly what settling in steps gives,
// so a crash costs only the recomputation. Every other change a read makes (a due settings change, a
// calendar upgrade, ledger rows, task rows, health days) is written at once, and so are writes, exports
// and the settlement at quit.
//
// Why five minutes and not one: each commit of the document costs its changed pages in the WAL, the
// shared-memory index pages it dirties and an fsync, about 40 KiB reaching the disk, which at one a
// minute is well over a MiB an hour for a program the user is not using. The price is that the clock
// warning, which compares with the stored clock, misses a clock set back by less than the time since
// the last save.
inline constexpr std::int64_t kProgressSaveIntervalSeconds = 300; // five minutes

enum class ProgressSave {
    at_intervals, // reads: pure settlement progress waits until it is an interval ahead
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

// Whether `state`, as a read left it, may stay unsaved: its working clock is less than an interval ahead
// of the stored one and, with the stored progress put back, it writes exactly `stored_text`. `state`
// is the same again when this returns.
[[nodiscard]] bool progress_may_wait(
    State& state, SettlementProgress& stored, const std::optional<std::string>& stored_text);

} // namespace app::store
