#pragma once

#include <compare>
#include <cstdint>

#include <date/date.h>

namespace app {

// A calendar date in the proleptic Gregorian calendar, without a zone. Plain fields compare in the
// natural order (year, then month, then day). A value read or built by the functions below is
// always a real date; a hand-built one can be checked with `is_valid_date`.
struct LocalDate {
    int year = 1970;
    unsigned month = 1;
    unsigned day = 1;

    friend constexpr bool operator==(const LocalDate&, const LocalDate&) = default;
    friend constexpr std::strong_ordering operator<=>(const LocalDate&, const LocalDate&) = default;
};

// A wall-clock time of day to the second. Fractions of a second are dropped wherever a local time is
// shown or compared, so none is kept.
struct LocalTime {
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;

    friend constexpr bool operator==(const LocalTime&, const LocalTime&) = default;
    friend constexpr std::strong_ordering operator<=>(const LocalTime&, const LocalTime&) = default;
};

struct LocalDateTime {
    LocalDate date;
    LocalTime time;

    friend constexpr bool operator==(const LocalDateTime&, const LocalDateTime&) = default;
    friend constexpr std::strong_ordering operator<=>(const LocalDateTime&, const LocalDateTime&) = default;
};

// A calendar month, as the schedule's month keys ("YYYY-MM") name it.
struct YearMonth {
    int year = 1970;
    unsigned month = 1;

    friend constexpr bool operator==(const YearMonth&, const YearMonth&) = default;
    friend constexpr std::strong_ordering operator<=>(const YearMonth&, const YearMonth&) = default;
};

bool is_valid_date(const LocalDate& date);
bool is_valid_time(const LocalTime& time);
unsigned days_in_month(int year, unsigned month);

date::year_month_day to_year_month_day(const LocalDate& date);
LocalDate from_year_month_day(const date::year_month_day& ymd);
date::local_days to_local_days(const LocalDate& date);
LocalDate from_local_days(date::local_days days);
// Seconds since local midnight.
std::int64_t seconds_of_day(const LocalTime& time);
date::local_seconds to_local_seconds(const LocalDateTime& date_time);
LocalDateTime from_local_seconds(date::local_seconds seconds);

// ISO 8601 weekday number: Monday 1 … Sunday 7.
unsigned iso_weekday(const LocalDate& date);
LocalDate add_days(const LocalDate& date, std::int64_t days);
// Days from `from` to `to` (negative when `to` is earlier).
std::int64_t days_between(const LocalDate& from, const LocalDate& to);

constexpr YearMonth year_month_of(const LocalDate& date)
{
    return YearMonth { date.year, date.month };
}
constexpr LocalDate first_day_of(const YearMonth& month)
{
    return LocalDate { month.year, month.month, 1 };
}
YearMonth add_months(const YearMonth& month, std::int64_t months);

} // namespace app
