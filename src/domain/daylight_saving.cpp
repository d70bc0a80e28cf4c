/*
 * Checks each local date from the first of the current month up to, but not including, the first
 * of the month after next. Each day's schedule is built with the national calendar under the
 * personal overrides, and the check fails on the first day whose work times hit a daylight-saving
 * conflict.
 */
#include "domain/daylight_saving.hpp"

#include <optional>

#include "base/time/local_text.hpp"
#include "domain/national_calendar.hpp"
#include "domain/schedule.hpp"
#include "domain/schedule_internal.hpp"

namespace app::domain {

Result<void> check_daylight_saving_schedule(const Settings& settings, Instant now)
{
    APP_ASSIGN_OR_RETURN(std::vector<DayOverride> day_list, national_calendar_patches());
    const Settings effective = apply_national_calendar(settings, day_list);
    APP_ASSIGN_OR_RETURN(TimeZone zone, parse_schedule_timezone(effective));
    // For example, a local date of 2026-03-15 gives 2026-03 here and an end of 2026-05-01, so
    // March and April are checked.
    const YearMonth current = year_month_of(zone.local_date(now));
    const LocalDate end = first_day_of(add_months(current, 2));
    // Seeded with the already parsed zone, so work_day_in_zone does not parse it again for each
    // day.
    std::optional<TimeZone> day_zone = zone;
    for (LocalDate date = first_day_of(current); date < end; date = add_days(date, 1)) {
        const DayOverride* entry = detail::find_override(effective.overrides, format_local_date(date));
        // A bad clock-time text fails right here, while a conflict comes back inside the day and
        // becomes the failure below.
        APP_ASSIGN_OR_RETURN(DaySchedule day, detail::work_day_in_zone(effective, date, entry, day_zone));
        if (day.daylight_saving_conflict)
            return fail(*day.daylight_saving_conflict);
    }
    return {};
}

} // namespace app::domain
