/*
 * Builds the snapshot the user sees at `now`: it loads the built-in national calendar, lays it
 * into the settings, turns `now` into the schedule zone's local date and time, and builds the
 * whole local month with that one zone. Today's schedule is taken from the month list.
 * work_seconds gives the scheduled and elapsed seconds for both the month and today. Every income
 * figure passes the salary and the month's total work seconds to income_for_seconds. The local
 * helpers turn today's schedule into a state word and label, a progress percent and the warning
 * for an unverified year.
 */
#include "domain/schedule_view.hpp"

#include <algorithm>
#include <cmath>

#include "base/time/local_text.hpp"
#include "base/time/rfc3339.hpp"
#include "domain/amount.hpp"
#include "domain/income.hpp"
#include "domain/national_calendar.hpp"
#include "domain/schedule.hpp"
#include "domain/schedule_internal.hpp"

namespace app::domain {

namespace {

// `state` is the word for the page and `text` the label shown; both point at string literals, so
// nothing is owned.
struct DayState {
    const char* state;
    const char* text;
};

// The rest test comes first because only a day with work time has its four instants set; the later
// dereferences rely on it. Boundaries follow the half-open intervals: at exactly work_start the
// state is "working", at break_end it is "working" again, and at work_end it is "off".
DayState day_state(const DaySchedule& today, Instant now)
{
    if (!today.has_work_time())
        return { "rest", "休息日" };
    if (now < *today.work_start)
        return { "before", "未上班" };
    if (now >= *today.work_end)
        return { "off", "已下班" };
    if (*today.break_start <= now && now < *today.break_end)
        return { "lunch", "午休中" };
    return { "working", "工作中" };
}

// Percent of the day's work time with one decimal; halves round away from zero (std::round), which is
// how the figure was always shown: 1 second of a 2000-second day is 0.1, not 0.0.
double day_progress(std::int64_t elapsed, std::int64_t total)
{
    // A zero or negative total shows 0.0 instead of dividing by zero.
    if (total < 1)
        return 0.0;
    const double ratio = static_cast<double>(elapsed) / static_cast<double>(total);
    // For example, 9000 of 27000 seconds gives 0.3333, times 1000 is 333.33, which rounds to 333
    // and shows as 33.3.
    return std::round(ratio * 1000.0) / 10.0;
}

std::string calendar_warning_text(int year)
{
    return "本地尚无 " + std::to_string(year)
        + " 年已核验的全国节假日数据，先按每周排班和个人例外估算，不影响正常累计。";
}

} // namespace

Result<Snapshot> build_schedule_view(const Settings& settings, Instant now)
{
    // A calendar that fails to load fails the whole view.
    const NationalCalendarSource& calendar = built_in_national_calendar();
    const Result<LoadedNationalCalendar>& loaded = calendar.get();
    if (!loaded)
        return fail(loaded.error());
    // All schedule work below uses `effective`; the snapshot still stores the caller's settings
    // (see view.settings).
    const Settings effective = apply_national_calendar(settings, loaded->day_list);

    APP_ASSIGN_OR_RETURN(TimeZone zone, parse_schedule_timezone(effective));
    const LocalDateTime local = zone.to_local(now);
    // Formatting the local year-month and parsing it back yields the month's first day and applies
    // the month checks, so a local year outside 2000–2100 fails here.
    APP_ASSIGN_OR_RETURN(LocalDate first, parse_schedule_month(format_year_month(year_month_of(local.date))));
    // Seeding the month's zone with the one already parsed stops month_days_in_zone from looking
    // it up again.
    std::optional<TimeZone> month_zone = zone;
    APP_ASSIGN_OR_RETURN(std::vector<DaySchedule> month, detail::month_days_in_zone(effective, first, month_zone));
    // The month list already holds today; it is the same schedule the day function would give.
    const DaySchedule& today = month[static_cast<std::size_t>(local.date.day - 1)];

    const WorkSeconds month_seconds = work_seconds(month, now);
    const WorkSeconds day_seconds = work_seconds(today, now);
    const DayState state = day_state(today, now);
    APP_ASSIGN_OR_RETURN(std::uint64_t salary, parse_minor_amount(effective.salary_minor));
    // Yields decimal text. The per-minute and hourly figures are this with 60 and 3600 seconds,
    // and the daily target is this with today's total.
    auto income = [&](std::int64_t seconds) {
        return std::to_string(income_for_seconds(salary, month_seconds.total, seconds));
    };

    Snapshot view;
    view.settings = settings;
    view.now = format_rfc3339_offset(now);
    view.clock = format_time_hms(local.time);
    view.date = format_local_date(local.date);
    view.state = state.state;
    view.status_text = state.text;
    // A day without work time leaves the countdown at the snapshot default. After work_end the raw
    // difference is negative and is clamped to 0.
    if (today.has_work_time())
        view.countdown_seconds = std::max<std::int64_t>(0, seconds_between(now, *today.work_end));
    view.day_work_seconds = day_seconds.total;
    view.day_elapsed_seconds = day_seconds.elapsed;
    view.month_work_seconds = month_seconds.total;
    view.month_elapsed_seconds = month_seconds.elapsed;
    view.progress = day_progress(day_seconds.elapsed, day_seconds.total);
    view.earned_today_minor = income(day_seconds.elapsed);
    view.earned_month_minor = income(month_seconds.elapsed);
    view.per_minute_minor = income(60);
    view.hourly_minor = income(3600);
    view.daily_target_minor = income(day_seconds.total);
    const std::vector<std::int32_t>& verified = loaded->calendar.verified_years;
    // The local year is looked up in the verified years by a linear search; a missing year adds
    // the warning but does not fail the view.
    if (std::find(verified.begin(), verified.end(), local.date.year) == verified.end())
        view.calendar_warning = calendar_warning_text(local.date.year);
    return view;
}

} // namespace app::domain
