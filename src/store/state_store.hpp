#pragma once

#include <optional>
#include <string>

#include "base/result.hpp"
#include "sql/database.hpp"
#include "store/settlement_progress.hpp"
#include "store/state.hpp"

namespace app::store {

inline constexpr char kStateDamagedPrefix[] = "本地存档损坏：";
inline constexpr char kWalletInconsistent[] = "本地钱包汇总不一致，请恢复有效备份。";

// The largest value any wallet total may hold, in minor units.
inline constexpr std::int64_t kMaxWalletTotal = 9'000'000'000'000'000;

// The state of app_state row 1, checked. The process holds the state it last loaded or saved (see
// HeldState) and returns a copy of that while it knows row 1. Otherwise it reads row 1 and checks it,
// in this order, stopping at the first failure:
//   1. the row is read; a database failure (a missing row included) returns SQLite's text;
//   2. the text is read as a `State`; a reader failure returns "本地存档损坏：" followed by the reader's
//      message and position;
//   3. the settings are validated; the validation text is returned unchanged;
//   4. the wallet: each of balance, earned, spent and taskEarned in 0..9000000000000000, then
//      earned - spent == balance, then taskEarned <= earned, else "本地钱包汇总不一致，请恢复有效备份。".
// A state that passes is held; a failure holds nothing, so every load reports it again. It never
// repairs or writes anything: a damaged document stays as it is until a valid one replaces it.
[[nodiscard]] Result<State> load_state(sql::Connection& connection);

// Writes the whole state into app_state row 1 (inserting it or replacing it) and holds it. It checks
// nothing of the content and opens no transaction, so inside a write transaction it is part of that
// transaction. Returns SQLite's text on failure.
[[nodiscard]] Result<void> save_state(sql::Connection& connection, const State& state);

// Saves `state`, which the caller's transaction loaded with `load_state` and brought up to date, as
// `progress` asks:
//   - when it equals what row 1 holds, nothing is written;
//   - for a read (`at_intervals`) that changed only settlement progress, less than the save interval
//     of working time ahead of the clock row 1 holds, nothing is written either, but the state is held,
//     so every later command starts from it;
//   - otherwise row 1 is written, once.
// Returns SQLite's text on failure; the caller's transaction then rolls back, and with it what is held.
[[nodiscard]] Result<void> save_loaded_state(sql::Connection& connection, State state, ProgressSave progress);

// The wallet checks of `load_state` (step 4), for callers that check a state they built themselves.
[[nodiscard]] Result<void> check_wallet_totals(const State& state);

} // namespace app::store
