/*
 * Tests how the day's schedule and the income follow from Settings at a given instant.
 * build_schedule_view yields a Snapshot with state, countdown, worked seconds, progress and money
 * texts. work_day_for_date resolves one local date through overrides, weekdays and the zone into a
 * DaySchedule. income_for_seconds and accrued_month_income spread the monthly salary over the
 * month's work seconds, while next_month_start and the daylight-saving checks handle local times
 * that are skipped or repeated.
 */
#include <string>

#include <gtest/gtest.h>

#include "domain/daylight_saving.hpp"
#include "domain/income.hpp"
#include "domain/schedule.hpp"
#include "domain/schedule_view.hpp"
#include "support/instants.hpp"

namespace app::domain {
namespace {

using app::testing::at;

// Records a failed build against its instant text and returns an empty Snapshot, so the later
// expectations fail visibly instead of the test stopping.
Snapshot view_at(const Settings& settings, const char* text)
{
    Result<Snapshot> view = build_schedule_view(settings, at(text));
    EXPECT_TRUE(view) << text << ": " << view.error();
    return view.value_or(Snapshot {});
}

TEST(ScheduleView, StateCountdownAndSecondsThroughTheDay)
{
    // The countdown runs to the end of the working day, not to the next change: at 08:00 it is
    // 36000 s to 18:00, and at 09:00:00.999 the fraction is dropped, giving 32399. The day is 9 h
    // less the 1.5 h lunch, 27000 s; at 15:45 the elapsed time is 10800 before lunch plus 8100
    // after it, 18900 s, or 70.0 %. The make-up Saturday at 10:00 gives 3600 / 27000 = 13.3 %, and
    // rest days have no countdown.
    struct Case {
        const char* now;
        const char* state;
        const char* status_text;
        std::optional<std::int64_t> countdown;
        std::int64_t day_work;
        std::int64_t day_elapsed;
        double progress;
    };
    // Default settings in Asia/Shanghai; Monday 2 March 2026 is a plain working day.
    const Case cases[] = {
        { "2026-03-02T08:00:00+08:00", "before", "未上班", 36000, 27000, 0, 0.0 },
        { "2026-03-02T08:59:59+08:00", "before", "未上班", 32401, 27000, 0, 0.0 },
        { "2026-03-02T09:00:00+08:00", "working", "工作中", 32400, 27000, 0, 0.0 },
        { "2026-03-02T09:00:00.999+08:00", "working", "工作中", 32399, 27000, 0, 0.0 },
        { "2026-03-02T12:00:00+08:00", "lunch", "午休中", 21600, 27000, 10800, 40.0 },
        { "2026-03-02T12:45:00+08:00", "lunch", "午休中", 18900, 27000, 10800, 40.0 },
        { "2026-03-02T13:29:59+08:00", "lunch", "午休中", 16201, 27000, 10800, 40.0 },
        { "2026-03-02T13:30:00+08:00", "working", "工作中", 16200, 27000, 10800, 40.0 },
        { "2026-03-02T15:45:00+08:00", "working", "工作中", 8100, 27000, 18900, 70.0 },
        { "2026-03-02T18:00:00+08:00", "off", "已下班", 0, 27000, 27000, 100.0 },
        { "2026-03-02T23:30:00+08:00", "off", "已下班", 0, 27000, 27000, 100.0 },
        { "2026-03-07T10:00:00+08:00", "rest", "休息日", std::nullopt, 0, 0, 0.0 }, // Saturday
        { "2026-02-14T10:00:00+08:00", "working", "工作中", 28800, 27000, 3600, 13.3 }, // make-up Saturday
        { "2026-10-01T10:00:00+08:00", "rest", "休息日", std::nullopt, 0, 0, 0.0 }, // national holiday
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        Snapshot view = view_at(default_settings(), c.now);
        EXPECT_EQ(view.state, c.state);
        EXPECT_EQ(view.status_text, c.status_text);
        EXPECT_EQ(view.countdown_seconds, c.countdown);
        EXPECT_EQ(view.day_work_seconds, c.day_work);
        EXPECT_EQ(view.day_elapsed_seconds, c.day_elapsed);
        // Progress is compared as an exact double, so it must already come out rounded to one
        // decimal.
        EXPECT_EQ(view.progress, c.progress);
    }
}

// Progress has one decimal and its halves go up, never to the even neighbour: a 100-minute day makes the
// exact halves reachable (3 s are 0.05 %, 15 s are 0.25 %).
TEST(ScheduleView, ProgressHalvesRoundUp)
{
    Settings settings = default_settings();
    settings.work_start = "09:00";
    // Equal break start and end mean no lunch, so the day is the unbroken 100 minutes from 09:00
    // to 10:40, 6000 s.
    settings.break_start = settings.break_end = "10:00";
    settings.work_end = "10:40";
    // 2 s is 0.033 % and rounds down to 0.0, while 3000 s is exactly half the day.
    const struct {
        const char* now;
        double progress;
    } cases[] = {
        { "2026-03-02T09:00:02+08:00", 0.0 },
        { "2026-03-02T09:00:03+08:00", 0.1 },
        { "2026-03-02T09:00:15+08:00", 0.3 },
        { "2026-03-02T09:50:00+08:00", 50.0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        Snapshot view = view_at(settings, c.now);
        EXPECT_EQ(view.day_work_seconds, 6000);
        EXPECT_EQ(view.progress, c.progress);
    }
}

TEST(ScheduleView, ClockDateAndInstantFollowTheZone)
{
    // 16:30:05.25 UTC is 00:30:05 the next morning at UTC+8, so date moves to 2026-03-02 while now
    // keeps the instant at +00:00 with three millisecond digits.
    Snapshot view = view_at(default_settings(), "2026-03-01T16:30:05.25Z");
    EXPECT_EQ(view.now, "2026-03-01T16:30:05.250+00:00");
    EXPECT_EQ(view.clock, "00:30:05");
    EXPECT_EQ(view.date, "2026-03-02");
    EXPECT_EQ(view.settings, default_settings()); // the calendar days are not shown as overrides
    EXPECT_EQ(view.calendar_warning, std::nullopt);

    // Month keys follow the local date: 2026-01-31T16:30Z is already 00:30 on 1 February in
    // Shanghai, while 15:59:59Z is still 23:59:59 on 31 January.
    EXPECT_EQ(*month_key_at(at("2026-01-31T16:30:00Z"), default_settings()), "2026-02");
    EXPECT_EQ(*month_key_at(at("2026-01-31T15:59:59Z"), default_settings()), "2026-01");
}

TEST(ScheduleView, WithoutLunchBreakTheIntervalsTouchAndLunchNeverShows)
{
    Settings settings = default_settings();
    // A zero-length break leaves two intervals meeting at 12:00, so 12:00 counts as working and
    // the day keeps the full 9 h, 32400 s.
    settings.break_end = settings.break_start;
    DaySchedule day = *work_day_for_date(settings, LocalDate { 2026, 3, 2 });
    ASSERT_EQ(day.intervals.size(), 2U);
    EXPECT_EQ(day.intervals[0].end, day.intervals[1].start);
    Snapshot view = view_at(settings, "2026-03-02T12:00:00+08:00");
    EXPECT_EQ(view.state, "working");
    EXPECT_EQ(view.day_work_seconds, 32400);
}

TEST(ScheduleView, DayOverridesDecideTheirDates)
{
    Settings settings = default_settings();
    // A working override without times takes the settings' 09:00 and 18:00, and a rest override
    // ignores whatever times it carries.
    settings.overrides = {
        DayOverride { "2026-03-01", true, std::nullopt, std::nullopt, std::nullopt, std::nullopt }, // Sunday
        DayOverride { "2026-03-02", false, "07:00", std::nullopt, std::nullopt, "23:00" }, // Monday
    };
    DaySchedule sunday = *work_day_for_date(settings, LocalDate { 2026, 3, 1 });
    EXPECT_EQ(sunday.work_start, at("2026-03-01T09:00:00+08:00"));
    EXPECT_EQ(sunday.work_end, at("2026-03-01T18:00:00+08:00"));
    EXPECT_FALSE(work_day_for_date(settings, LocalDate { 2026, 3, 2 })->has_work_time());

    // A rest day looks at neither the zone nor the times.
    settings.timezone = "Mars/Olympus";
    settings.work_start = "9:00";
    // 2026-03-02 is a rest day by its override, so it succeeds despite the bad zone and time;
    // 2026-03-03 is a plain Tuesday and fails.
    EXPECT_TRUE(work_day_for_date(settings, LocalDate { 2026, 3, 2 }));
    EXPECT_EQ(work_day_for_date(settings, LocalDate { 2026, 3, 3 }).error(), "排班时区无效。");
    // With the zone valid, the next check reaches the unpadded 9:00, so the zone is checked before
    // the times.
    settings.timezone = "Asia/Shanghai";
    EXPECT_EQ(work_day_for_date(settings, LocalDate { 2026, 3, 3 }).error(), "时间必须为 HH:MM。");
}

TEST(ScheduleView, IncomeFigures)
{
    struct Case {
        std::uint64_t salary;
        std::int64_t month_seconds;
        std::int64_t seconds;
        std::int64_t income;
    };
    const Case cases[] = {
        { 1200000, 567000, 60, 127 }, { 1200000, 567000, 3600, 7619 }, { 1200000, 567000, 27000, 57143 },
        { 1200000, 567000, 567000, 1200000 }, { 1, 2, 1, 1 }, // exactly half a minor unit rounds up
        { 1, 3, 1, 0 }, { 1200000, 0, 60, 0 }, { 1200000, 567000, 0, 0 },
        { 1000000000, 1, 3000000, 3000000000000000 }, // beyond 64 bits before the division
    };
    // The cases expect salary × seconds / month_seconds rounded to the nearest minor unit with
    // halves up: 1200000 × 60 / 567000 = 126.98 gives 127, 1 × 1 / 2 = 0.5 gives 1 and 1 / 3 gives
    // 0. A month with zero work seconds yields 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(income_for_seconds(c.salary, c.month_seconds, c.seconds), c.income);
    }

    // March 2026 has 22 working days of 27000 s under the default settings.
    Snapshot mid_month = view_at(default_settings(), "2026-03-02T10:00:00+08:00");
    EXPECT_EQ(mid_month.month_work_seconds, 594000);
    EXPECT_EQ(mid_month.month_elapsed_seconds, 3600);
    EXPECT_EQ(mid_month.per_minute_minor, "121");
    EXPECT_EQ(mid_month.hourly_minor, "7273");
    EXPECT_EQ(mid_month.daily_target_minor, "54545");
    EXPECT_EQ(mid_month.earned_today_minor, "7273");
    EXPECT_EQ(mid_month.earned_month_minor, "7273");
    // By 20:00 on the month's last working day all 594000 s are past, so the month has earned
    // exactly the salary.
    Snapshot month_end = view_at(default_settings(), "2026-03-31T20:00:00+08:00");
    EXPECT_EQ(month_end.earned_month_minor, "1200000");
    EXPECT_EQ(month_end.earned_today_minor, "54545");

    // A rest day still shows the month's rates.
    Snapshot saturday = view_at(default_settings(), "2026-03-07T10:00:00+08:00");
    EXPECT_EQ(saturday.earned_today_minor, "0");
    EXPECT_EQ(saturday.daily_target_minor, "0");
    EXPECT_EQ(saturday.hourly_minor, "7273");
    // The five weekdays of 2–6 March are already worked by Saturday the 7th.
    EXPECT_EQ(saturday.month_elapsed_seconds, 5 * 27000);

    Settings idle = default_settings();
    // With no working weekdays the month has no work seconds, and every money text then reads 0
    // instead of the view failing.
    idle.weekdays.clear();
    Snapshot empty = view_at(idle, "2026-03-02T10:00:00+08:00");
    EXPECT_EQ(empty.month_work_seconds, 0);
    for (const std::string* text : { &empty.earned_today_minor, &empty.earned_month_minor, &empty.per_minute_minor,
             &empty.hourly_minor, &empty.daily_target_minor })
        EXPECT_EQ(*text, "0");
}

TEST(ScheduleView, AccruedMonthIncome)
{
    const Settings settings = default_settings();
    std::vector<DaySchedule> march = *month_work_days(settings, "2026-03");
    // month_work_days lists every calendar day of March, rest days included, hence 31 entries.
    ASSERT_EQ(march.size(), 31U);
    EXPECT_EQ(*accrued_month_income(settings, march, at("2026-03-02T08:00:00+08:00")), 0);
    EXPECT_EQ(*accrued_month_income(settings, march, at("2026-03-02T10:00:00+08:00")), 7273);
    // Any instant after the month's last work interval accrues the full salary.
    EXPECT_EQ(*accrued_month_income(settings, march, at("2026-04-05T00:00:00Z")), 1200000);
    EXPECT_EQ(*accrued_month_income(settings, {}, at("2026-04-05T00:00:00Z")), 0);
    Settings broken = settings;
    // The salary text must be canonical: 012 is refused even though it would read as twelve.
    broken.salary_minor = "012";
    EXPECT_EQ(accrued_month_income(broken, march, at("2026-04-05T00:00:00Z")).error(), "金额必须为规范的非负整数分。");
}

TEST(ScheduleView, YearsOutsideTheCalendar)
{
    Settings settings = default_settings();
    Snapshot view = view_at(settings, "2027-01-01T10:00:00+08:00"); // a Friday, a holiday only if verified
    EXPECT_EQ(
        view.calendar_warning, "本地尚无 2027 年已核验的全国节假日数据，先按每周排班和个人例外估算，不影响正常累计。");
    // An unverified year only warns; the view is still built from the weekly schedule, so the
    // Friday counts as working.
    EXPECT_EQ(view.state, "working");

    // The supported range is judged on the local date: 15:59:59 UTC is 23:59:59 on the last day of
    // 2100 in Shanghai, and one second later it is 2101, which is refused.
    EXPECT_TRUE(build_schedule_view(settings, at("2100-12-31T15:59:59Z"))); // still 2100 in Shanghai
    EXPECT_EQ(build_schedule_view(settings, at("2100-12-31T16:00:00Z")).error(), "支持 2000 至 2100 年的排班。");
    settings.salary_minor = "abc";
    EXPECT_EQ(build_schedule_view(settings, at("2026-03-02T10:00:00+08:00")).error(), "金额必须为规范的非负整数分。");
    // Zone names must match exactly; the lowercase spelling is refused.
    settings.timezone = "asia/shanghai";
    EXPECT_EQ(build_schedule_view(settings, at("2026-03-02T10:00:00+08:00")).error(), "排班时区无效。");
}

TEST(NextMonthStart, IsLocalMidnightOfTheFirst)
{
    const Settings shanghai = default_settings();
    // Each result is local midnight of the next first; in the December cases the year rolls over
    // to 1 January 2027.
    EXPECT_EQ(*next_month_start(at("2026-01-31T22:00:00+08:00"), shanghai), at("2026-02-01T00:00:00+08:00"));
    EXPECT_EQ(*next_month_start(at("2026-12-15T09:00:00+08:00"), shanghai), at("2027-01-01T00:00:00+08:00"));
    EXPECT_EQ(*next_month_start(at("2026-12-31T23:59:59+08:00"), shanghai), at("2027-01-01T00:00:00+08:00"));
    EXPECT_EQ(first_day_of_next_month(LocalDate { 2026, 12, 31 }), (LocalDate { 2027, 1, 1 }));

    Settings other = shanghai;
    other.timezone = "Nowhere/City";
    EXPECT_EQ(next_month_start(at("2026-01-31T22:00:00Z"), other).error(), "排班时区无效。");
}

TEST(NextMonthStart, SkippedOrRepeatedMidnightStillStartsTheMonth)
{
    Settings settings = default_settings();
    // Havana set its clocks back from 01:00 to 00:00 on 1 November 2020: the month starts at the first
    // of the two midnights.
    settings.timezone = "America/Havana";
    EXPECT_EQ(*next_month_start(at("2020-10-15T12:00:00Z"), settings), at("2020-11-01T00:00:00-04:00"));
    // Asunción skipped from 00:00 to 01:00 on 1 October 2023: the month starts where the clock resumed.
    settings.timezone = "America/Asuncion";
    EXPECT_EQ(*next_month_start(at("2023-09-15T12:00:00Z"), settings), at("2023-10-01T01:00:00-03:00"));
}

// New York skips 02:00–03:00 on Sunday 8 March 2026 and repeats 01:00–02:00 on Sunday 1 November 2026.
Settings new_york(const char* work_start)
{
    Settings settings = default_settings();
    settings.timezone = "America/New_York";
    // Weekday 7 is Sunday here, so both transition Sundays become working days; dropping 7 further
    // down turns them back into rest days.
    settings.weekdays = { 1, 2, 3, 4, 5, 6, 7 };
    settings.work_start = work_start;
    return settings;
}

TEST(DaylightSaving, StrictConversionNamesTheDateAndTime)
{
    const TimeZone zone = *find_time_zone("America/New_York");
    // A skipped time and a repeated time give the same message, and both name the local date and
    // time so the user knows which day to change.
    EXPECT_EQ(local_time_to_utc(zone, LocalDate { 2026, 3, 8 }, LocalTime { 2, 30, 0 }).error(),
        "2026-03-08 02:30:00 存在夏令时歧义，请调整该日排班。");
    EXPECT_EQ(local_time_to_utc(zone, LocalDate { 2026, 11, 1 }, LocalTime { 1, 30, 0 }).error(),
        "2026-11-01 01:30:00 存在夏令时歧义，请调整该日排班。");
    // 03:00 exists after the spring gap and is UTC−4, so it maps to 07:00 UTC.
    EXPECT_EQ(*local_time_to_utc(zone, LocalDate { 2026, 3, 8 }, LocalTime { 3, 0, 0 }), at("2026-03-08T07:00:00Z"));
}

TEST(DaylightSaving, AnAmbiguousWorkingDayHasNoWorkTimeInsteadOfFailingTheMonth)
{
    struct Case {
        const char* work_start;
        LocalDate date;
        const char* conflict;
    };
    const Case cases[] = {
        { "02:30", LocalDate { 2026, 3, 8 }, "2026-03-08 02:30:00 存在夏令时歧义，请调整该日排班。" },
        { "01:30", LocalDate { 2026, 11, 1 }, "2026-11-01 01:30:00 存在夏令时歧义，请调整该日排班。" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.work_start);
        Settings settings = new_york(c.work_start);
        // The conflict is stored on the day instead of failing the call, and the day keeps no work
        // start.
        DaySchedule day = *work_day_for_date(settings, c.date);
        EXPECT_FALSE(day.has_work_time());
        EXPECT_EQ(day.work_start, std::nullopt);
        EXPECT_EQ(day.daylight_saving_conflict, c.conflict);

        settings.weekdays = { 1, 2, 3, 4, 5, 6 }; // the same day as a rest day has no conflict at all
        EXPECT_EQ(work_day_for_date(settings, c.date)->daylight_saving_conflict, std::nullopt);
    }

    const Settings settings = new_york("02:30");
    std::vector<DaySchedule> march = *month_work_days(settings, "2026-03");
    std::int64_t working_days = 0;
    for (const DaySchedule& day : march)
        working_days += day.has_work_time() ? 1 : 0;
    // All 31 days of March are worked under seven weekdays; only 8 March drops out, leaving 30.
    EXPECT_EQ(working_days, 30);

    // The rest of the month is viewed and paid as usual; the day itself shows no work time.
    Snapshot monday = view_at(settings, "2026-03-09T10:00:00-04:00");
    EXPECT_EQ(monday.state, "working");
    // Each of those days runs 02:30–12:00 (9 h 30 min) and 13:30–18:00 (16200 s), 50400 s in all.
    EXPECT_EQ(monday.month_work_seconds, 30 * (9 * 3600 + 1800 + 16200));
    Snapshot sunday = view_at(settings, "2026-03-08T10:00:00-04:00");
    EXPECT_EQ(sunday.state, "rest");
    EXPECT_EQ(sunday.countdown_seconds, std::nullopt);
    EXPECT_EQ(sunday.earned_today_minor, "0");
    // The salary spreads over the 30 remaining days, so the month still pays in full once it has
    // ended.
    EXPECT_EQ(*accrued_month_income(settings, march, at("2026-04-01T12:00:00Z")), 1200000);
}

TEST(DaylightSaving, NewSchedulesAreRefusedForTheCurrentAndNextMonth)
{
    struct Case {
        const char* work_start;
        const char* now;
        const char* expected; // empty: accepted
    };
    const Case cases[] = {
        { "02:30", "2026-03-01T12:00:00Z", "2026-03-08 02:30:00 存在夏令时歧义，请调整该日排班。" },
        { "02:30", "2026-02-10T12:00:00Z", "2026-03-08 02:30:00 存在夏令时歧义，请调整该日排班。" },
        { "02:30", "2026-01-10T12:00:00Z", "" }, // March is not yet the next month
        { "02:30", "2026-03-20T12:00:00Z", "2026-03-08 02:30:00 存在夏令时歧义，请调整该日排班。" },
        { "02:30", "2026-04-20T12:00:00Z", "" }, // November repeats 01:00–02:00 only
        { "01:30", "2026-10-05T12:00:00Z", "2026-11-01 01:30:00 存在夏令时歧义，请调整该日排班。" },
        { "09:00", "2026-10-05T12:00:00Z", "" },
    };
    // The check covers the current month and the next one. From 10 February, March is next and
    // refused; from 10 January it is not checked yet; on 20 March the 8th, already past, still
    // counts. The 02:30 start clashes only with the spring gap, and 01:30 only with November's
    // repeated hour.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.work_start) + " at " + c.now);
        Result<void> checked = check_daylight_saving_schedule(new_york(c.work_start), at(c.now));
        if (*c.expected == '\0')
            EXPECT_TRUE(checked) << checked.error();
        else
            EXPECT_EQ(checked.error(), c.expected);
    }

    // A working override counts like any working day.
    Settings settings = new_york("09:00");
    settings.weekdays = { 1, 2, 3, 4, 5 };
    // 8 March is a Sunday outside weekdays 1–5, so only the working override makes it a work day,
    // starting at the skipped 02:15.
    settings.overrides = { DayOverride { "2026-03-08", true, "02:15", std::nullopt, std::nullopt, std::nullopt } };
    EXPECT_EQ(check_daylight_saving_schedule(settings, at("2026-03-01T12:00:00Z")).error(),
        "2026-03-08 02:15:00 存在夏令时歧义，请调整该日排班。");
}

} // namespace
} // namespace app::domain
