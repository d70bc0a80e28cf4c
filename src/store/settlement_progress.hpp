#pragma once

#include <cstdint>

#include "base/result.hpp"
#include "sql/database.hpp"
#include "store/state.hpp"

namespace app::store {

// A pet that sits on the desktop is read every few seconds, and each read settles the time since the
// last one. Writing the whole State document for that alone kept the disk busy all day, so a read
// leaves pure settlement progress (the working clock, the settled end and the growth of the day)
// unsaved until it is five minutes of working time ahead of the stored clock. The process holds the
// state the read settled (see HeldState), so every later command starts from that progress exactly as
// if it had been saved: the clock warning, the working time and the next span of the settlement all
// see it. Only a crash loses it, and then the next settlement recomputes it from the stored state.
// Every other change a read makes (a due settings change, a calendar upgrade, ledger rows, task rows,
// health days) is written at once, together with the progress held so far, and so are writes, exports
// and the settlement at quit.
//
// Why five minutes and not one: each commit of the document costs its changed pages in the WAL, the
// shared-memory index pages it dirties and an fsync, about 40 KiB reaching the disk, which at one a
// minute is well over a MiB an hour for a program the user is not using.
inline constexpr std::int64_t kProgressSaveIntervalSeconds = 300; // five minutes

enum class ProgressSave {
    at_intervals, // reads: pure settlement progress waits until it is an interval ahead
    now, // writes, exports and quitting: everything settled is saved
};

// Rows the connection has inserted, updated or deleted since it was opened: a read that wrote rows
// beside the document commits the document with them.
[[nodiscard]] Result<std::int64_t> rows_changed(sql::Connection& connection);

// Whether `a` and `b` are equal but for settlement progress (`last_clock`, `settled_through` and
// `growth_seconds`). Both are the same again when this returns; nothing is copied.
[[nodiscard]] bool equal_but_for_progress(State& a, State& b);

} // namespace app::store
