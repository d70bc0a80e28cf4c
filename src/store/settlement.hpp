#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "store/entry.hpp"
#include "store/state.hpp"

namespace app::store {

// Salary settlement: the time since `settled_through` becomes per-date growth seconds and, where the
// economy still pays salary coins, "earn" ledger entries. Every writing operation and every snapshot
// transaction settles first, inside its own transaction, and then appends the returned entries with
// `append_wallet_entries` and saves the state in that same transaction.

inline constexpr char kSettlementStartMissing[] = "结算起点缺失。";
inline constexpr char kSettlementTooLong[] = "待补算时间过长，请检查系统时间。";
inline constexpr char kSettlementRuleMissing[] = "结算规则缺失。";
inline constexpr char kSettlementTimelineInvalid[] = "结算时间线无效。";
inline constexpr char kIncomeSnapshotChanged[] = "已生效的收入快照发生异常变化。";

// A clock set far ahead must fail quickly rather than work through centuries of months.
inline constexpr std::size_t kMaxSettlementSpans = 2500;
// No local date grows by more than eight hours of work.
inline constexpr std::uint64_t kMaxGrowthSecondsPerDay = 28800;

// `upgrade_rule_calendars`, then `settle_salary`. On failure the state is left as it was.
[[nodiscard]] Result<std::vector<Entry>> settle_state(State& state, Instant now);

// `settle_state` without its copy of the state, for callers that drop the state on any failure (the
// catch-up of a write transaction, which rolls back): on failure `state` may be left part settled.
// Copying a year of history costs more than the settlement of a minute.
[[nodiscard]] Result<std::vector<Entry>> settle_state_in_place(State& state, Instant now);

// Settles up to the working time t (`now` cut to whole seconds, never before `last_clock`), without
// the calendar upgrade. A state without a pet changes not at all. Otherwise a due pending change first
// becomes a rule, `last_clock` becomes t, and the time from `settled_through` to t is cut into spans at
// local month starts and rule starts. Each span adds its whole seconds of scheduled work to the dates
// it covers (at most 28800 per date) and, when it pays coins (every span below economy version 2, from
// then on only the time before `work_coin_cutoff`), credits the growth of the month's accrued income
// over the paid part to `balance` and `earned` and yields one "earn" entry. Under a legacy rule the
// settlement stops quietly, without error, at the start of a month the user has not confirmed.
//
// Days whose work time a daylight-saving change skips or repeats are days without work: they never
// fail a month.
//
// Fails with "结算起点缺失。", "待补算时间过长，请检查系统时间。" (more than 2500 spans),
// "结算规则缺失。", "结算时间线无效。", "已生效的收入快照发生异常变化。", "余额超出支持范围。", or the
// texts of the schedule rules, the holiday calendar and the pending change. On failure the state is
// left as it was, and the caller rolls its transaction back.
[[nodiscard]] Result<std::vector<Entry>> settle_salary(State& state, Instant now);

} // namespace app::store
