#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/time/instant.hpp"
#include "base/time/time_zone.hpp"
#include "store/entry.hpp"

namespace app::store {

// The ledger row of one settled span [start, end) of month `month` under one rule, paying for
// [start, pay_end). Local times are those of the settings' zone.

// Milliseconds since 1970-01-01T00:00:00Z, rounded down.
std::int64_t unix_millis(Instant instant);

// "earn:{rule id}:{start ms}:{pay end ms}": unique per paid span, and what lets the ledger see that a
// later span continues an earlier one.
std::string earn_source_key(std::string_view rule_id, Instant start, Instant pay_end);

// Between the two ends of a span in its description. The ledger splits descriptions at it when it joins
// a span to the one it continues, so writing and joining read this one constant.
inline constexpr char kEarnSpanSeparator[] = " 至 ";

// "{month} 排班收入 · {start %m-%d %H:%M} 至 {end %m-%d %H:%M}", for example
// "2026-03 排班收入 · 03-02 09:00 至 03-02 12:00". It names the whole span, also when coins stopped
// before its end.
std::string earn_description(std::string_view month, const TimeZone& zone, Instant start, Instant end);

// The local date of `start` as "%Y-%m-%d" when the span lies within that one local day (the last second
// of the span, end minus one second, falls on the same date); none for a span across local midnight.
std::optional<std::string> earn_day_key(const TimeZone& zone, Instant start, Instant end);

Entry make_earn_entry(std::string_view rule_id, std::string_view month, const TimeZone& zone, Instant start,
    Instant end, Instant pay_end, std::int64_t amount);

} // namespace app::store
