#pragma once

#include <cstdint>
#include <vector>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "domain/schedule.hpp"
#include "domain/settings.hpp"

namespace app::domain {

// The income of `seconds` of work for a monthly salary of `salary_minor` spread over `month_seconds`
// of scheduled work: salary × seconds / month_seconds rounded to the nearest minor unit, halves up.
// Worked in 128-bit integers because salary × seconds overflows 64 bits for large salaries and long
// months. It is 0 when the month has no work time or `seconds` is below 1, so a month without any
// working day earns nothing rather than dividing by zero.
std::int64_t income_for_seconds(std::uint64_t salary_minor, std::int64_t month_seconds, std::int64_t seconds);

// Scheduled and elapsed work seconds of a set of days at `limit`, each interval counted in whole seconds.
struct WorkSeconds {
    std::int64_t total = 0;
    std::int64_t elapsed = 0;
};
WorkSeconds work_seconds(const std::vector<DaySchedule>& days, Instant limit);
WorkSeconds work_seconds(const DaySchedule& day, Instant limit);

// The income of a month's work time up to `limit`, from the settings' salary: what settlement credits.
// Fails only with the texts of the salary's amount parser.
[[nodiscard]] Result<std::int64_t> accrued_month_income(
    const Settings& settings, const std::vector<DaySchedule>& days, Instant limit);

} // namespace app::domain
