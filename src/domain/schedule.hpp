#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "base/time/local_date_time.hpp"
#include "base/time/time_zone.hpp"
#include "domain/settings.hpp"

namespace app::domain {

// A half-open span of work time: `start` is included, `end` is not.
struct WorkInterval {
    Instant start;
    Instant end;

    friend bool operator==(const WorkInterval&, const WorkInterval&) = default;
};

// One local date of work. On a working day all four instants are set and `intervals` holds exactly
// [work_start, break_start) and [break_end, work_end); the lunch break between them is no work time.
// A rest day has no instants and no intervals.
//
// A working day whose work time a daylight-saving change skips or repeats also has no instants and no
// intervals: it is a day without work time, and `daylight_saving_conflict` carries the text that names
// the first such time. Failing instead would fail every month and every settlement that crosses the
// day, and with them start-up and the very settings change that could repair the schedule.
struct DaySchedule {
    LocalDate date;
    std::optional<Instant> work_start;
    std::optional<Instant> break_start;
    std::optional<Instant> break_end;
    std::optional<Instant> work_end;
    std::vector<WorkInterval> intervals;
    std::optional<std::string> daylight_saving_conflict;

    bool has_work_time() const { return !intervals.empty(); }

    friend bool operator==(const DaySchedule&, const DaySchedule&) = default;
};

// "{date} {time} 存在夏令时歧义，请调整该日排班。" with the date as "%Y-%m-%d" and the time as "%H:%M:%S".
std::string daylight_saving_ambiguity_error(const LocalDate& date, const LocalTime& time);

// The zone named by the settings' `timezone`, or "排班时区无效。".
[[nodiscard]] Result<TimeZone> parse_schedule_timezone(const Settings& settings);

// The one instant the local date and time denote in `zone`. A time skipped or repeated by a
// daylight-saving change fails with the ambiguity text; no neighbouring instant is picked, because the
// callers that refuse such a schedule must see it.
[[nodiscard]] Result<Instant> local_time_to_utc(const TimeZone& zone, const LocalDate& date, const LocalTime& time);

// The schedule of one local date under `settings` (with the holiday calendar already laid into its
// overrides where the caller wants it). The first override of the date decides; otherwise the ISO
// weekday's membership in `weekdays`. A rest day looks at nothing else, so a bad zone or time text
// does not matter there. A working day fails with "排班时区无效。" or the clock-time texts; a work time
// in a daylight-saving gap or overlap gives a day without work time (see DaySchedule).
[[nodiscard]] Result<DaySchedule> work_day_for_date(const Settings& settings, const LocalDate& date);

// The schedule of every date of the month "YYYY-MM", in date order, or the first failure (the month
// texts, including "支持 2000 至 2100 年的排班。", the zone text and the clock-time texts).
[[nodiscard]] Result<std::vector<DaySchedule>> month_work_days(const Settings& settings, std::string_view month);

// The first day of the month after the month of `date`.
LocalDate first_day_of_next_month(const LocalDate& date);

// The instant of local midnight starting the month after the local date of `now`: the effective time
// of "next month" changes and the end of a month in settlement. Fails only with "排班时区无效。". Where
// that midnight is skipped, the month starts at the first instant after the gap; where it occurs twice,
// at the earlier of the two. Either way it is the first instant that the local clock shows as part of
// the new month, so no instant belongs to both months and none to neither.
[[nodiscard]] Result<Instant> next_month_start(Instant now, const Settings& settings);

// The local month of `now` as "%Y-%m", or "排班时区无效。".
[[nodiscard]] Result<std::string> month_key_at(Instant now, const Settings& settings);

} // namespace app::domain
