#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.hpp"
#include "sql/database.hpp"
#include "store/entry.hpp"

namespace app::store {

// The wallet ledger: every movement of dress-up coins, one row of wallet_entries each. The running
// totals of the `State` are kept by the operations that write rows; the ledger neither sums nor checks
// them.

inline constexpr char kAmountOutOfRange[] = "余额超出支持范围。";

inline constexpr char kEarnKind[] = "earn";
inline constexpr char kPurchaseKind[] = "purchase";
inline constexpr char kTaskRewardKind[] = "task_reward";

// The largest page `query_wallet_entries` returns.
inline constexpr std::uint32_t kMaxWalletPage = 500;

// The one checked addition of minor-unit amounts: a + b, when that neither overflows nor leaves
// 0..9000000000000000; else "余额超出支持范围。". A negative sum fails the same way, so no total and no
// merged row can go below zero either.
[[nodiscard]] Result<std::int64_t> add_amount(std::int64_t a, std::int64_t b);

// A signed amount as decimal text: digits without leading zeros, "0" for zero, "-" before a negative
// amount, never a "+".
std::string amount_text(std::int64_t amount);

// One ledger row as the page lists it. `created_at` is the column's text exactly as stored (the
// "+00:00" form), `amount_minor` the amount as `amount_text`. None of these keys is an amount the
// privacy protection hides: coins stay visible while salary figures are masked.
struct WalletEntryView {
    std::int64_t id = 0;
    std::string kind;
    std::string amount_minor;
    std::string description;
    std::string created_at;

    friend bool operator==(const WalletEntryView&, const WalletEntryView&) = default;
};

// Writes `entries` in list order inside the caller's transaction; their ids are ignored. An "earn"
// entry with a day key that continues the newest row (an "earn" row of the same rule and the same day
// key whose span ends where the entry's begins) is folded into that row: the row's span, amount
// (checked with `add_amount`), description and created_at grow, its id stays. Anything else is
// inserted. The newest row is read again for every entry, so entries of one call fold into each other.
// Fails with the first failure: "余额超出支持范围。" for a merged amount, SQLite's text for the rest (a
// repeated source key, an unknown kind). Rows written before the failure stay in the transaction for
// the caller to roll back.
[[nodiscard]] Result<void> append_wallet_entries(sql::Transaction& transaction, const std::vector<Entry>& entries);

// Every row in ascending id order. Fails with SQLite's text, or with the instant reader's text for a
// created_at that is no RFC 3339 instant.
[[nodiscard]] Result<std::vector<Entry>> load_wallet_entries(sql::Connection& connection);

// The newest rows, newest first: at most `limit` of them, where a limit of 0 counts as 1 and one above
// 500 as 500. Needs no transaction; fails with SQLite's text.
[[nodiscard]] Result<std::vector<WalletEntryView>> query_wallet_entries(
    sql::Connection& connection, std::uint32_t limit);

} // namespace app::store
