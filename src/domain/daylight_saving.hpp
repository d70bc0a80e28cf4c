#pragma once

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "domain/settings.hpp"

namespace app::domain {

// Refuses settings that put a work time of a working day of the current or the next local month (at
// `now`, in the settings' zone, with the built-in holiday calendar laid under the personal overrides)
// into a daylight-saving gap or overlap. Such a day would count as a day without work time; adoption,
// settings and salary changes and their previews refuse it up front, so the user hears of it while
// they can still pick another time. Fails with "{date} {time} 存在夏令时歧义，请调整该日排班。" naming the
// first such date and time, or with the calendar's, the zone's or the clock-time texts.
[[nodiscard]] Result<void> check_daylight_saving_schedule(const Settings& settings, Instant now);

} // namespace app::domain
