/*
 * Builds the "earn" ledger Entry for one settled span. Its source key comes from the rule id and
 * the start and pay end in milliseconds. Its description gives local month-day times in the
 * settings' zone, and it gets a day key only when the span lies inside one local day.
 * make_earn_entry combines these helpers and dates the entry at pay_end.
 */
#include "store/settlement_entry.hpp"

#include "base/time/local_text.hpp"
#include "store/wallet_ledger.hpp"

namespace app::store {

namespace {

std::string month_day_time(const TimeZone& zone, Instant instant)
{
    const LocalDateTime local = zone.to_local(instant);
    const std::string date = format_local_date(local.date); // "%Y-%m-%d"
    // Dropping the year and its dash from "%Y-%m-%d" leaves the last five characters, "%m-%d",
    // which is followed by the hour and minute.
    return date.substr(date.size() - 5) + " " + format_time_hm(local.time);
}

} // namespace

std::int64_t unix_millis(Instant instant)
{
    // Nanoseconds are cut to whole milliseconds, so two instants within the same millisecond give
    // the same value and the same source key.
    return instant.unix_seconds() * 1000 + instant.subsecond_nanos() / 1'000'000;
}

std::string earn_source_key(std::string_view rule_id, Instant start, Instant pay_end)
{
    std::string key = "earn:";
    key.append(rule_id)
        .append(":")
        .append(std::to_string(unix_millis(start)))
        .append(":")
        .append(std::to_string(unix_millis(pay_end)));
    return key;
}

std::string earn_description(std::string_view month, const TimeZone& zone, Instant start, Instant end)
{
    std::string text(month);
    text.append(" 排班收入 · ")
        .append(month_day_time(zone, start))
        .append(kEarnSpanSeparator)
        .append(month_day_time(zone, end));
    return text;
}

std::optional<std::string> earn_day_key(const TimeZone& zone, Instant start, Instant end)
{
    const LocalDate first = zone.local_date(start);
    // Comparing against end minus one second makes a span that ends exactly at local midnight
    // still count as a span of the day it started.
    if (first != zone.local_date(end.minus_seconds(1)))
        return std::nullopt;
    return format_local_date(first);
}

Entry make_earn_entry(std::string_view rule_id, std::string_view month, const TimeZone& zone, Instant start,
    Instant end, Instant pay_end, std::int64_t amount)
{
    Entry entry;
    entry.source_key = earn_source_key(rule_id, start, pay_end);
    entry.kind = kEarnKind;
    entry.amount = amount;
    entry.description = earn_description(month, zone, start, end);
    // created_at is pay_end rather than end, so a span whose coins stopped early is dated at the
    // moment the pay stopped.
    entry.created_at = pay_end;
    entry.day_key = earn_day_key(zone, start, end);
    return entry;
}

} // namespace app::store
