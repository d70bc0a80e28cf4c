/*
 * Loads the holiday document embedded in the executable, checks its dates, and turns it into an
 * override list sorted by date. NationalCalendarSource runs the load once through std::call_once
 * and keeps the outcome, calendar or failure. national_calendar_patches and
 * national_calendar_verified_years read that kept outcome from the built-in source.
 * apply_national_calendar lays the personal overrides over the calendar's days by date, giving one
 * override per date in ascending date-text order.
 */
#include "domain/national_calendar.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <set>

#include "base/time/local_text.hpp"
#include "domain/calendar_document.hpp"
#include "domain/calendar_json.hpp"

namespace app::domain {

namespace {

std::string format_error(std::string_view reader_error)
{
    return "内置节假日日历格式无效：" + std::string(reader_error);
}

// Every date must parse, be written in full, lie in a verified year and occur once across both lists;
// the first fault decides the text.
Result<void> check_dates(const NationalCalendar& calendar)
{
    // Holds views into the calendar's own strings, which outlive this check. A single set spans
    // both lists, so a date given once as a rest day and once as a working day counts as repeated.
    std::set<std::string_view> visited;
    auto check = [&](const std::string& text) -> Result<void> {
        std::optional<LocalDate> date = parse_local_date(text);
        if (!date)
            return fail("内置节假日日历含无效日期。");
        // The year comes from the parsed date, so a date of a year missing from "verifiedYears" is
        // refused.
        const bool verified = std::find(calendar.verified_years.begin(), calendar.verified_years.end(), date->year)
            != calendar.verified_years.end();
        // The ten-byte rule refuses a shorter text even when it parses. The insert fails on the
        // second sighting of the same text.
        if (text.size() != 10 || !verified || !visited.insert(text).second)
            return fail("内置节假日日历存在重复日期或年份不匹配。");
        return {};
    };
    // Rest days are checked before working days, so a fault in the rest list is the one reported.
    for (const std::string& text : calendar.rest_days)
        APP_TRY(check(text));
    for (const std::string& text : calendar.work_days)
        APP_TRY(check(text));
    return {};
}

} // namespace

const json::RecordDecl<NationalCalendar>& json_record(json::Tag<NationalCalendar>)
{
    // Foreign keys are skipped: the document also lists its sources for the people who maintain it.
    static const json::RecordDecl<NationalCalendar> decl {
        "NationalCalendar",
        {
            json::required("verifiedYears", &NationalCalendar::verified_years),
            json::required("restDays", &NationalCalendar::rest_days),
            json::required("workDays", &NationalCalendar::work_days),
        },
        json::UnknownKeys::Skip,
    };
    return decl;
}

Result<NationalCalendar> read_national_calendar(json::Reader& reader)
{
    return json::read_record<NationalCalendar>(reader);
}

Result<NationalCalendar> read_national_calendar(std::string_view text)
{
    return json::read_record<NationalCalendar>(text);
}

Result<LoadedNationalCalendar> load_national_calendar(std::string_view document)
{
    Result<NationalCalendar> read = read_national_calendar(document);
    // Only reader failures get the format prefix. The date-check texts below are returned
    // unchanged.
    if (!read)
        return fail(format_error(read.error()));
    APP_TRY(check_dates(*read));
    LoadedNationalCalendar loaded;
    // Built before the calendar is moved out of the result, because the move would leave the lists
    // to read empty.
    loaded.day_list = national_calendar_day_list(*read);
    loaded.calendar = std::move(*read);
    return loaded;
}

NationalCalendarSource::NationalCalendarSource(std::function<std::string_view()> document)
    : m_document(std::move(document))
{
}

const Result<LoadedNationalCalendar>& NationalCalendarSource::get() const
{
    // Concurrent first callers wait until the load finishes. After that m_outcome is never written
    // again, which is why a reference to it can be handed out.
    std::call_once(m_once, [this] { m_outcome.emplace(load_national_calendar(m_document())); });
    return *m_outcome;
}

const NationalCalendarSource& built_in_national_calendar()
{
    // A function-local static, so the document function is called at most once per process, on the
    // first get.
    static const NationalCalendarSource source(embedded_national_calendar_document);
    return source;
}

Result<std::vector<DayOverride>> national_calendar_patches(const NationalCalendarSource& source)
{
    const Result<LoadedNationalCalendar>& loaded = source.get();
    // The kept failure text is copied into a new failure for each caller.
    if (!loaded)
        return fail(loaded.error());
    return loaded->day_list;
}

Result<std::vector<DayOverride>> national_calendar_patches()
{
    return national_calendar_patches(built_in_national_calendar());
}

Result<std::vector<std::int32_t>> national_calendar_verified_years()
{
    const Result<LoadedNationalCalendar>& loaded = built_in_national_calendar().get();
    if (!loaded)
        return fail(loaded.error());
    return loaded->calendar.verified_years;
}

std::vector<DayOverride> national_calendar_day_list(const NationalCalendar& calendar)
{
    std::vector<DayOverride> list;
    list.reserve(calendar.rest_days.size() + calendar.work_days.size());
    for (const std::string& date : calendar.rest_days)
        list.push_back(DayOverride { date, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt });
    for (const std::string& date : calendar.work_days)
        list.push_back(DayOverride { date, true, std::nullopt, std::nullopt, std::nullopt, std::nullopt });
    // Stable, so for a calendar passed here unchecked with a date in both lists, the rest entry
    // stays first.
    std::stable_sort(
        list.begin(), list.end(), [](const DayOverride& a, const DayOverride& b) { return a.date < b.date; });
    return list;
}

Settings apply_national_calendar(const Settings& settings, const std::vector<DayOverride>& day_list)
{
    // Keys are views into the strings of day_list and settings, which both outlive this map.
    std::map<std::string_view, const DayOverride*> by_date;
    for (const DayOverride& entry : day_list)
        by_date.insert_or_assign(entry.date, &entry);
    for (const DayOverride& entry : settings.overrides)
        by_date.insert_or_assign(entry.date, &entry);

    std::vector<DayOverride> merged;
    merged.reserve(by_date.size());
    // Map order gives ascending date text, and each date appears once.
    for (const auto& [date, entry] : by_date)
        merged.push_back(*entry);
    Settings result = settings;
    result.overrides = std::move(merged);
    return result;
}

} // namespace app::domain
