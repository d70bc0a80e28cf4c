/*
 * Converts the plain date and time structs to and from the date library's day and second counts,
 * and does calendar arithmetic through those counts. Dates pass through year_month_day and
 * local_days, and date-times through local_seconds. Adding days or finding a weekday is therefore
 * plain arithmetic on a count followed by a conversion back.
 */
#include "base/time/local_date_time.hpp"

namespace app {

bool is_valid_date(const LocalDate& date)
{
    // ok() rejects month 0 or 13 and days the month lacks, such as 2026-02-30.
    return to_year_month_day(date).ok();
}

bool is_valid_time(const LocalTime& time)
{
    return time.hour < 24 && time.minute < 60 && time.second < 60;
}

unsigned days_in_month(int year, unsigned month)
{
    // year_month_day_last resolves to the month's final day, so February 2024 gives 29 and
    // February 2026 gives 28.
    date::year_month_day_last last { date::year { year }, date::month_day_last { date::month { month } } };
    return static_cast<unsigned>(last.day());
}

date::year_month_day to_year_month_day(const LocalDate& date)
{
    return date::year_month_day { date::year { date.year }, date::month { date.month }, date::day { date.day } };
}

LocalDate from_year_month_day(const date::year_month_day& ymd)
{
    return LocalDate { static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
        static_cast<unsigned>(ymd.day()) };
}

date::local_days to_local_days(const LocalDate& date)
{
    return date::local_days { to_year_month_day(date) };
}

LocalDate from_local_days(date::local_days days)
{
    return from_year_month_day(date::year_month_day { days });
}

std::int64_t seconds_of_day(const LocalTime& time)
{
    return static_cast<std::int64_t>(time.hour) * 3600 + static_cast<std::int64_t>(time.minute) * 60
        + static_cast<std::int64_t>(time.second);
}

date::local_seconds to_local_seconds(const LocalDateTime& date_time)
{
    return date::local_seconds { to_local_days(date_time.date) }
    + std::chrono::seconds { seconds_of_day(date_time.time) };
}

LocalDateTime from_local_seconds(date::local_seconds seconds)
{
    // floor rather than truncation, so before 1970 the day rounds down and rest stays in 0..86399.
    // One second before the epoch gives 1969-12-31 with rest 86399, which is 23:59:59.
    auto days = date::floor<date::days>(seconds);
    auto rest = (seconds - days).count();
    return LocalDateTime { from_local_days(days),
        LocalTime { static_cast<unsigned>(rest / 3600), static_cast<unsigned>(rest / 60 % 60),
            static_cast<unsigned>(rest % 60) } };
}

unsigned iso_weekday(const LocalDate& date)
{
    return date::weekday { to_local_days(date) }.iso_encoding();
}

LocalDate add_days(const LocalDate& date, std::int64_t days)
{
    auto shifted = to_local_days(date) + date::days { static_cast<date::days::rep>(days) };
    return from_local_days(shifted);
}

std::int64_t days_between(const LocalDate& from, const LocalDate& to)
{
    return static_cast<std::int64_t>((to_local_days(to) - to_local_days(from)).count());
}

YearMonth add_months(const YearMonth& month, std::int64_t months)
{
    // Months are counted from year 0. 2026-03 is index 2026*12+2 = 24314; adding 11 gives 24325,
    // which is year 2027, month 2.
    std::int64_t index
        = static_cast<std::int64_t>(month.year) * 12 + static_cast<std::int64_t>(month.month) - 1 + months;
    // Floor division for negative indices. Month 1 of year 0 minus one month is index -1, year
    // (-1-11)/12 = -1, month -1+12+1 = 12, December of year -1.
    std::int64_t year = index >= 0 ? index / 12 : (index - 11) / 12;
    return YearMonth { static_cast<int>(year), static_cast<unsigned>(index - year * 12 + 1) };
}

} // namespace app
