/*
 * Turns settings into concrete work days. It resolves the zone, decides whether each local date is
 * worked (an override's flag first, otherwise the settings' weekdays) and converts the four clock
 * times into UTC instants. Those instants form two work intervals around the break. Month helpers
 * build every day of a month, sharing one zone that is parsed lazily and passed by reference.
 * next_month_start and month_key_at read the zone's local date at an instant. A local time in a
 * daylight-saving gap or overlap is a failure in local_time_to_utc, but work_day_in_zone reports
 * it inside the day.
 */
#include "domain/schedule.hpp"

#include <array>

#include <date/tz.h>

#include "base/time/local_text.hpp"
#include "domain/schedule_internal.hpp"

namespace app::domain {

std::string daylight_saving_ambiguity_error(const LocalDate& date, const LocalTime& time)
{
    return format_local_date(date) + " " + format_time_hms(time) + " 存在夏令时歧义，请调整该日排班。";
}

Result<TimeZone> parse_schedule_timezone(const Settings& settings)
{
    std::optional<TimeZone> zone = find_time_zone(settings.timezone);
    if (!zone)
        return fail(timezone_invalid_error());
    return std::move(*zone);
}

Result<Instant> local_time_to_utc(const TimeZone& zone, const LocalDate& date, const LocalTime& time)
{
    LocalToUtc found = local_to_utc(zone, LocalDateTime { date, time });
    // Both a skipped and a repeated local time are refused, and only a single matching instant is
    // accepted.
    if (found.kind != LocalTimeKind::Unique)
        return fail(daylight_saving_ambiguity_error(date, time));
    return found.earlier;
}

namespace detail {

const DayOverride* find_override(const std::vector<DayOverride>& overrides, std::string_view date_text)
{
    for (const DayOverride& entry : overrides) {
        // A linear scan that returns the first entry of a date, so when a date is given twice, the
        // earlier entry decides.
        if (entry.date == date_text)
            return &entry;
    }
    return nullptr;
}

Result<DaySchedule> work_day_in_zone(
    const Settings& settings, const LocalDate& date, const DayOverride* entry, std::optional<TimeZone>& zone)
{
    DaySchedule day;
    day.date = date;
    bool working = false;
    if (entry != nullptr) {
        working = entry->working;
    } else {
        // ISO numbering, Monday 1 to Sunday 7, which is what settings.weekdays is compared
        // against.
        const unsigned weekday = iso_weekday(date);
        for (std::uint32_t listed : settings.weekdays) {
            if (listed == weekday)
                working = true;
        }
    }
    // A day off carries only its date, and the zone is not parsed for it.
    if (!working)
        return day;

    // The zone is parsed on the first working day only and kept in the caller's optional for the
    // days that follow.
    if (!zone) {
        APP_ASSIGN_OR_RETURN(TimeZone parsed, parse_schedule_timezone(settings));
        zone = std::move(parsed);
    }
    // An override's own time wins; an unset one means the settings' time of the same name.
    auto time_text
        = [entry](std::optional<std::string> DayOverride::*own, const std::string& fallback) -> const std::string& {
        // The pointer to member selects the override field matching the settings field passed as
        // fallback.
        return (entry != nullptr && entry->*own) ? *(entry->*own) : fallback;
    };
    const std::array<const std::string*, 4> texts = {
        &time_text(&DayOverride::work_start, settings.work_start),
        &time_text(&DayOverride::break_start, settings.break_start),
        &time_text(&DayOverride::break_end, settings.break_end),
        &time_text(&DayOverride::work_end, settings.work_end),
    };
    // Slots are filled only while no conflict has been seen. They are read only when none
    // occurred.
    std::array<Instant, 4> instants;
    std::optional<std::string> conflict;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        APP_ASSIGN_OR_RETURN(LocalTime time, parse_clock_time(*texts[i]));
        // Every time text is still parsed after a conflict, so a malformed later time fails the day
        // exactly as it would on a day without daylight-saving trouble.
        if (conflict)
            continue;
        LocalToUtc found = local_to_utc(*zone, LocalDateTime { date, time });
        if (found.kind != LocalTimeKind::Unique) {
            conflict = daylight_saving_ambiguity_error(date, time);
            continue;
        }
        instants[i] = found.earlier;
    }
    // A conflicting day has no times and no intervals, so it contributes zero work seconds.
    if (conflict) {
        day.daylight_saving_conflict = std::move(conflict);
        return day;
    }
    day.work_start = instants[0];
    day.break_start = instants[1];
    day.break_end = instants[2];
    day.work_end = instants[3];
    // Morning runs from work start to break start, and afternoon from break end to work end.
    day.intervals = { WorkInterval { instants[0], instants[1] }, WorkInterval { instants[2], instants[3] } };
    return day;
}

Result<std::vector<DaySchedule>> month_days_in_zone(
    const Settings& settings, const LocalDate& first, std::optional<TimeZone>& zone)
{
    // Only the overrides of this month can decide one of its dates; picking them out once keeps a month
    // cheap even with tens of thousands of overrides, and keeps the first entry of a date deciding.
    const std::string prefix = format_year_month(year_month_of(first)) + "-";
    std::vector<const DayOverride*> month_overrides;
    for (const DayOverride& entry : settings.overrides) {
        if (entry.date.starts_with(prefix))
            month_overrides.push_back(&entry);
    }
    const LocalDate end = first_day_of_next_month(first);
    std::vector<DaySchedule> days;
    // No month has more than 31 days.
    days.reserve(31);
    for (LocalDate date = first; date < end; date = add_days(date, 1)) {
        const std::string date_text = format_local_date(date);
        const DayOverride* entry = nullptr;
        // Takes the first matching override, the same one find_override would pick.
        for (const DayOverride* candidate : month_overrides) {
            if (candidate->date == date_text) {
                entry = candidate;
                break;
            }
        }
        APP_ASSIGN_OR_RETURN(DaySchedule day, work_day_in_zone(settings, date, entry, zone));
        days.push_back(std::move(day));
    }
    return days;
}

} // namespace detail

Result<DaySchedule> work_day_for_date(const Settings& settings, const LocalDate& date)
{
    // Empty, so the zone is parsed only if the date turns out to be worked.
    std::optional<TimeZone> zone;
    return detail::work_day_in_zone(
        settings, date, detail::find_override(settings.overrides, format_local_date(date)), zone);
}

Result<std::vector<DaySchedule>> month_work_days(const Settings& settings, std::string_view month)
{
    APP_ASSIGN_OR_RETURN(LocalDate first, parse_schedule_month(month));
    std::optional<TimeZone> zone;
    return detail::month_days_in_zone(settings, first, zone);
}

LocalDate first_day_of_next_month(const LocalDate& date)
{
    return first_day_of(add_months(year_month_of(date), 1));
}

Result<Instant> next_month_start(Instant now, const Settings& settings)
{
    APP_ASSIGN_OR_RETURN(TimeZone zone, parse_schedule_timezone(settings));
    // The local date at `now` in the settings' zone decides which month is next.
    const LocalDate first = first_day_of_next_month(zone.local_date(now));
    const LocalDateTime midnight { first, LocalTime {} };
    LocalToUtc found = local_to_utc(zone, midnight);
    switch (found.kind) {
    case LocalTimeKind::Unique:
    // A repeated midnight takes the earlier instant, the first time the clock shows it.
    case LocalTimeKind::Repeated:
        return found.earlier;
    case LocalTimeKind::Skipped:
        break;
    }
    // A skipped midnight lies in a gap; the month begins where the clock resumes, which is where the
    // zone's next offset period begins.
    const date::local_info info = zone.zone()->get_info(to_local_seconds(midnight));
    return Instant::from_sys_seconds(info.second.begin);
}

Result<std::string> month_key_at(Instant now, const Settings& settings)
{
    APP_ASSIGN_OR_RETURN(TimeZone zone, parse_schedule_timezone(settings));
    // The year-month of the local date at `now`, so near midnight it depends on the settings'
    // zone.
    return format_year_month(year_month_of(zone.local_date(now)));
}

} // namespace app::domain
