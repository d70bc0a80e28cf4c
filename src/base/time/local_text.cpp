/*
 * Parses and prints the local date, month and time texts by hand with a position cursor. Each
 * reader moves one position through the small helpers. It then checks that the position reached
 * the end of the text and that the fields form a real date or time, through is_valid_date or
 * is_valid_time. The writers build on each other: a date is its year-month plus the day, and a
 * time with seconds is the hour-minute form plus seconds.
 */
#include "base/time/local_text.hpp"

#include "base/time/digits.hpp"

namespace app {

namespace {

using time_detail::digit_value;
using time_detail::is_digit;

// Reads between `min_digits` and `max_digits` decimal digits at `pos`, advancing it.
std::optional<unsigned> read_number(
    std::string_view text, std::size_t& pos, std::size_t min_digits, std::size_t max_digits)
{
    unsigned value = 0;
    std::size_t count = 0;
    // Reading stops at max_digits even if more digits follow. A month read from "123" takes 12 and
    // leaves pos on "3", which the caller's separator or end check then refuses.
    while (count < max_digits && pos < text.size() && is_digit(text[pos])) {
        value = value * 10 + digit_value(text[pos]);
        ++pos;
        ++count;
    }
    // pos has still moved past the digits read; every caller abandons the whole parse on failure.
    if (count < min_digits)
        return std::nullopt;
    return value;
}

bool read_char(std::string_view text, std::size_t& pos, char expected)
{
    if (pos >= text.size() || text[pos] != expected)
        return false;
    ++pos;
    return true;
}

std::optional<YearMonth> read_year_month(std::string_view text, std::size_t& pos)
{
    auto year = read_number(text, pos, 4, 4);
    if (!year || !read_char(text, pos, '-'))
        return std::nullopt;
    auto month = read_number(text, pos, 1, 2);
    // Only the month range is checked here; the day is left to is_valid_date, which knows each
    // month's length.
    if (!month || *month < 1 || *month > 12)
        return std::nullopt;
    return YearMonth { static_cast<int>(*year), *month };
}

std::optional<LocalTime> read_time(std::string_view text, bool with_seconds)
{
    std::size_t pos = 0;
    auto hour = read_number(text, pos, 2, 2);
    if (!hour || !read_char(text, pos, ':'))
        return std::nullopt;
    auto minute = read_number(text, pos, 2, 2);
    if (!minute)
        return std::nullopt;
    unsigned second = 0;
    if (with_seconds) {
        if (!read_char(text, pos, ':'))
            return std::nullopt;
        auto value = read_number(text, pos, 2, 2);
        if (!value)
            return std::nullopt;
        second = *value;
    }
    LocalTime time { *hour, *minute, second };
    // "08:05:09" read without seconds fails the end check. "24:00" passes both two-digit reads and
    // fails is_valid_time.
    if (pos != text.size() || !is_valid_time(time))
        return std::nullopt;
    return time;
}

} // namespace

std::optional<LocalDate> parse_local_date(std::string_view text)
{
    std::size_t pos = 0;
    auto month = read_year_month(text, pos);
    if (!month || !read_char(text, pos, '-'))
        return std::nullopt;
    // One or two digits, so "2026-3-5" gives day 5.
    auto day = read_number(text, pos, 1, 2);
    if (!day || pos != text.size())
        return std::nullopt;
    LocalDate date { month->year, month->month, *day };
    if (!is_valid_date(date))
        return std::nullopt;
    return date;
}

std::optional<YearMonth> parse_year_month(std::string_view text)
{
    std::size_t pos = 0;
    auto month = read_year_month(text, pos);
    if (!month || pos != text.size())
        return std::nullopt;
    return month;
}

std::optional<LocalTime> parse_time_hm(std::string_view text)
{
    return read_time(text, false);
}

std::optional<LocalTime> parse_time_hms(std::string_view text)
{
    return read_time(text, true);
}

std::string format_local_date(const LocalDate& date)
{
    // Reuses the month writer, so the year's sign and padding rules apply to dates as well.
    std::string out = format_year_month(year_month_of(date));
    out.push_back('-');
    time_detail::append_padded(out, date.day, 2);
    return out;
}

std::string format_year_month(const YearMonth& month)
{
    std::string out;
    time_detail::append_year(out, month.year);
    out.push_back('-');
    time_detail::append_padded(out, month.month, 2);
    return out;
}

std::string format_time_hm(const LocalTime& time)
{
    std::string out;
    time_detail::append_padded(out, time.hour, 2);
    out.push_back(':');
    time_detail::append_padded(out, time.minute, 2);
    return out;
}

std::string format_time_hms(const LocalTime& time)
{
    std::string out = format_time_hm(time);
    out.push_back(':');
    time_detail::append_padded(out, time.second, 2);
    return out;
}

} // namespace app
