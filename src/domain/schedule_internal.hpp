#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "base/time/time_zone.hpp"
#include "domain/schedule.hpp"

// Building blocks shared by the schedule functions, the day view and the daylight-saving check. They
// let a caller look the zone up once for a whole month instead of once per working day.
namespace app::domain::detail {

// The first override whose date text equals `date_text`, or none.
const DayOverride* find_override(const std::vector<DayOverride>& overrides, std::string_view date_text);

// The schedule of `date`, decided by `entry` when given, else by the weekdays. `zone` is looked up from
// the settings on the first working day and kept for later calls.
[[nodiscard]] Result<DaySchedule> work_day_in_zone(
    const Settings& settings, const LocalDate& date, const DayOverride* entry, std::optional<TimeZone>& zone);

// Every date of the month that begins on `first`, without the month's range check.
[[nodiscard]] Result<std::vector<DaySchedule>> month_days_in_zone(
    const Settings& settings, const LocalDate& first, std::optional<TimeZone>& zone);

} // namespace app::domain::detail
