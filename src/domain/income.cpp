/*
 * Turns a salary and a month's day schedules into accrued income. add_day sums each interval's
 * full length and the part of it before the limit. work_seconds applies that over one day or many,
 * and income_for_seconds scales the salary by elapsed over total seconds.
 */
#include "domain/income.hpp"

#include <algorithm>

#include "domain/amount.hpp"

namespace app::domain {

namespace {

// g++ offers 128-bit integers as an extension; `__extension__` keeps -Wpedantic quiet about it.
__extension__ using Int128 = __int128;

void add_day(WorkSeconds& sum, const DaySchedule& day, Instant limit)
{
    for (const WorkInterval& interval : day.intervals) {
        sum.total += seconds_between(interval.start, interval.end);
        // An interval ending before the limit counts whole. One starting after the limit gives a
        // negative span, which is clamped to 0.
        sum.elapsed += std::max<std::int64_t>(0, seconds_between(interval.start, std::min(interval.end, limit)));
    }
}

} // namespace

std::int64_t income_for_seconds(std::uint64_t salary_minor, std::int64_t month_seconds, std::int64_t seconds)
{
    // Guards the division below and keeps negative spans from producing negative income.
    if (month_seconds < 1 || seconds < 1)
        return 0;
    const Int128 salary = static_cast<Int128>(salary_minor);
    const Int128 total = month_seconds;
    // Adding total before dividing by 2·total rounds halves up. For example, salary 1, month 2 s
    // and seconds 1 give (2+2)/4 = 1 for an exact 0.5.
    const Int128 numerator = 2 * salary * seconds + total;
    return static_cast<std::int64_t>(numerator / (2 * total));
}

WorkSeconds work_seconds(const std::vector<DaySchedule>& days, Instant limit)
{
    WorkSeconds sum;
    for (const DaySchedule& day : days)
        add_day(sum, day, limit);
    return sum;
}

WorkSeconds work_seconds(const DaySchedule& day, Instant limit)
{
    WorkSeconds sum;
    add_day(sum, day, limit);
    return sum;
}

Result<std::int64_t> accrued_month_income(const Settings& settings, const std::vector<DaySchedule>& days, Instant limit)
{
    APP_ASSIGN_OR_RETURN(std::uint64_t salary, parse_minor_amount(settings.salary_minor));
    const WorkSeconds seconds = work_seconds(days, limit);
    // Elapsed seconds are weighed against the whole month's scheduled total, so income grows
    // toward the full salary as the limit passes each interval.
    return income_for_seconds(salary, seconds.total, seconds.elapsed);
}

} // namespace app::domain
