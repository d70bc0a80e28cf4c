/*
 * Checks a settings record one field after another and stops at the first failure, returning its
 * text. It also defines the clock-time and month parsers that those checks and the schedule code
 * share. Fixed-width forms are checked by byte length before parsing. Duplicates are found with
 * sets of string_views into the record's own strings, which stay valid only while the record
 * outlives the call.
 */
#include <string>
#include <unordered_set>

#include "base/time/local_text.hpp"
#include "base/time/time_zone.hpp"
#include "domain/settings.hpp"
#include "domain/settings_pet_name.hpp"

namespace app::domain {

namespace {

constexpr std::size_t kClockTimeBytes = 5;
constexpr std::size_t kMonthBytes = 7;
// Ten bytes, as in "2024-05-01".
constexpr std::size_t kDateBytes = 10;
// Both ends are inclusive, as in_schedule_years shows.
constexpr int kFirstScheduleYear = 2000;
constexpr int kLastScheduleYear = 2100;
// Enough for a century of months and of days; the limits keep a hostile record from making every
// schedule computation walk an unbounded list.
constexpr std::size_t kMaxConfirmedMonths = 1212;
// 2000–2100 is 101 years, so 101 × 12 = 1212 months. With 25 leap years (2100 is not one), those
// years hold 36890 days, which stays under 37000.
constexpr std::size_t kMaxOverrides = 37000;
// The inclusive upper bound in minor units; the lower bound of 1 refuses a zero salary.
constexpr std::uint64_t kMaxSalaryMinor = 1'000'000'000;

constexpr bool in_schedule_years(int year)
{
    return year >= kFirstScheduleYear && year <= kLastScheduleYear;
}

Result<void> check_pet_name(const std::string& name)
{
    if (!is_valid_pet_name(name))
        return fail("宠物名字需为 1 至 24 个可见字符。");
    return {};
}

Result<void> check_salary(const std::string& salary_minor)
{
    // An amount that does not parse fails with parse_minor_amount's own text, before the range is
    // checked.
    APP_ASSIGN_OR_RETURN(const std::uint64_t salary, parse_minor_amount(salary_minor));
    if (salary < 1 || salary > kMaxSalaryMinor)
        return fail("月薪需大于 0 且不超过 1000 万元。");
    return {};
}

Result<void> check_weekdays(const std::vector<std::uint32_t>& weekdays)
{
    // Indexed by ISO number 1–7, so slot 0 is unused. The range test runs before seen[day] is
    // read, so an out-of-range number never indexes the array. An empty list passes, which leaves
    // no working weekday.
    bool seen[8] = {};
    for (const std::uint32_t day : weekdays) {
        if (day < 1 || day > 7 || seen[day])
            return fail("每周工作日须为不重复的 1 至 7。");
        seen[day] = true;
    }
    return {};
}

Result<void> check_confirmed_months(const std::vector<std::string>& months)
{
    std::unordered_set<std::string_view> seen;
    for (const std::string& month : months) {
        // Each month is fully parsed (format, real month, year range) before the duplicate test.
        // Duplicates are judged by exact bytes.
        APP_TRY(parse_schedule_month(month));
        if (!seen.insert(month).second)
            return fail("确认月份不能重复。");
    }
    return {};
}

Result<void> check_overrides(const Settings& settings)
{
    std::unordered_set<std::string_view> seen;
    for (const DayOverride& entry : settings.overrides) {
        // The date is parsed before its byte length is checked. Text the parser reads but that is
        // not ten bytes therefore gets the duplicate-or-range text, not the invalid-date text.
        const auto date = parse_local_date(entry.date);
        if (!date)
            return fail(override_date_invalid_error());
        if (entry.date.size() != kDateBytes || !in_schedule_years(date->year) || !seen.insert(entry.date).second)
            return fail("日期覆盖重复或超出支持范围。");
        // A rest day keeps its own times for the day it is turned back into a working day, so they
        // must be in order too.
        APP_TRY(check_work_time_order(entry.work_start.value_or(settings.work_start),
            entry.break_start.value_or(settings.break_start), entry.break_end.value_or(settings.break_end),
            entry.work_end.value_or(settings.work_end)));
    }
    return {};
}

} // namespace

Result<LocalTime> parse_clock_time(std::string_view text)
{
    // "9:00" (four bytes) fails with the format text; a five-byte text such as "24:00" reaches
    // parse_time_hm and fails with the validity text.
    if (text.size() != kClockTimeBytes)
        return fail("时间必须为 HH:MM。");
    const auto time = parse_time_hm(text);
    if (!time)
        return fail("时间必须为有效的 HH:MM。");
    return *time;
}

Result<void> check_work_time_order(
    std::string_view work_start, std::string_view break_start, std::string_view break_end, std::string_view work_end)
{
    APP_ASSIGN_OR_RETURN(const LocalTime start, parse_clock_time(work_start));
    APP_ASSIGN_OR_RETURN(const LocalTime lunch_start, parse_clock_time(break_start));
    APP_ASSIGN_OR_RETURN(const LocalTime lunch_end, parse_clock_time(break_end));
    APP_ASSIGN_OR_RETURN(const LocalTime end, parse_clock_time(work_end));
    // 09:00, 12:00, 12:00, 18:00 passes (no lunch break), while a break end equal to the work end
    // fails, because that end is strict.
    if (!(start < lunch_start && lunch_start <= lunch_end && lunch_end < end))
        return fail("时间须按上班、午休开始、午休结束、下班顺序填写；首版不支持跨夜班。");
    return {};
}

Result<LocalDate> parse_schedule_month(std::string_view text)
{
    if (text.size() != kMonthBytes)
        return fail("月份格式应为 YYYY-MM。");
    std::string first_day(text);
    // Appending "-01" lets parse_local_date judge the year and month: "2024-13" becomes
    // "2024-13-01" and fails as an invalid month, while "1999-12" parses and then fails the range.
    first_day += "-01";
    const auto date = parse_local_date(first_day);
    if (!date)
        return fail("月份无效。");
    if (!in_schedule_years(date->year))
        return fail("支持 2000 至 2100 年的排班。");
    return *date;
}

Result<void> validate_settings(const Settings& settings)
{
    APP_TRY(check_pet_name(settings.pet_name));
    APP_TRY(check_salary(settings.salary_minor));
    if (settings.salary_basis != "gross" && settings.salary_basis != "net")
        return fail("薪资口径无效。");
    // The zone is looked up only to prove that the name exists; the zone itself is not kept.
    if (!find_time_zone(settings.timezone))
        return fail(timezone_invalid_error());
    APP_TRY(check_work_time_order(settings.work_start, settings.break_start, settings.break_end, settings.work_end));
    APP_TRY(check_weekdays(settings.weekdays));
    // The counts come before any entry is examined, so an oversized record is refused cheaply.
    if (settings.confirmed_months.size() > kMaxConfirmedMonths || settings.overrides.size() > kMaxOverrides)
        return fail("排班记录数量超限。");
    // Each entry is examined only after the count limits above have passed.
    APP_TRY(check_confirmed_months(settings.confirmed_months));
    APP_TRY(check_overrides(settings));
    return {};
}

} // namespace app::domain
