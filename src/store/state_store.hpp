#pragma once

#include <optional>
#include <string>

#include "base/result.hpp"
#include "sql/database.hpp"
#include "store/state.hpp"

namespace app::store {

inline constexpr char kStateDamagedPrefix[] = "本地存档损坏：";
inline constexpr char kWalletInconsistent[] = "本地钱包汇总不一致，请恢复有效备份。";

// The largest value any wallet total may hold, in minor units.
inline constexpr std::int64_t kMaxWalletTotal = 9'000'000'000'000'000;

// Reads the document of app_state row 1 and checks it, in this order, stopping at the first failure:
//   1. the row is read; a database failure (a missing row included) returns SQLite's text;
//   2. the text is read as a `State`; a reader failure returns "本地存档损坏：" followed by the reader's
//      message and position;
//   3. the settings are validated; the validation text is returned unchanged;
//   4. the wallet: each of balance, earned, spent and taskEarned in 0..9000000000000000, then
//      earned - spent == balance, then taskEarned <= earned, else "本地钱包汇总不一致，请恢复有效备份。".
// It never repairs or writes anything: a damaged document stays as it is until a valid one replaces it.
[[nodiscard]] Result<State> load_state(sql::Connection& connection);

// The state as a write transaction loaded it, with the exact text of row 1 it was read from (none when
// the column did not hold text), so that the transaction's save can tell whether anything changed.
struct LoadedState {
    State state;
    std::optional<std::string> stored_text;
};

// `load_state`, keeping the stored text beside the state; the same steps, texts and order.
[[nodiscard]] Result<LoadedState> load_state_keeping_text(sql::Connection& connection);

// Writes the whole state into app_state row 1 (inserting it or replacing it). It checks nothing of the
// content and opens no transaction, so inside a write transaction it is part of that transaction.
// Returns SQLite's text on failure.
[[nodiscard]] Result<void> save_state(sql::Connection& connection, const State& state);

// `save_state` for a transaction that loaded row 1 itself and still holds the write lock: when the state
// writes exactly `stored_text`, row 1 already holds these bytes and is left alone, which spares SQLite's
// JSON check of the whole document and the row update; otherwise the row is written as `save_state`
// writes it. Either way row 1 holds the same bytes afterwards.
[[nodiscard]] Result<void> save_state_if_changed(
    sql::Connection& connection, const State& state, const std::optional<std::string>& stored_text);

// The wallet checks of `load_state` (step 4), for callers that check a state they built themselves.
[[nodiscard]] Result<void> check_wallet_totals(const State& state);

} // namespace app::store
