#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "domain/settings.hpp"

namespace app::domain {

// The national public-holiday arrangement for the years it covers completely: national rest days and
// make-up working days (weekend days that are worked), as date texts "%Y-%m-%d".
struct NationalCalendar {
    std::vector<std::int32_t> verified_years;
    std::vector<std::string> rest_days;
    std::vector<std::string> work_days;

    friend bool operator==(const NationalCalendar&, const NationalCalendar&) = default;
};

// A loaded calendar with its day list worked out once, since every view of the day asks for it.
struct LoadedNationalCalendar {
    NationalCalendar calendar;
    // One entry per rest day (not working) and per make-up working day (working, with no times of its
    // own, so the settings' times apply), sorted by date text.
    std::vector<DayOverride> day_list;
};

// Reads and checks a calendar document. Fails with "内置节假日日历格式无效：{reader error}",
// "内置节假日日历含无效日期。" (a date that does not parse) or "内置节假日日历存在重复日期或年份不匹配。" (a date
// not of ten bytes, outside the verified years, or given twice across both lists), checking the rest
// days first and then the working days, in list order.
[[nodiscard]] Result<LoadedNationalCalendar> load_national_calendar(std::string_view document);

// A calendar loaded once, on first request. Callers that arrive while the load runs wait for it; the
// outcome, calendar or failure, is kept and never changes, so a broken document is read only once and
// every later caller gets the same text back without locking.
class NationalCalendarSource {
public:
    explicit NationalCalendarSource(std::function<std::string_view()> document);

    const Result<LoadedNationalCalendar>& get() const;

private:
    std::function<std::string_view()> m_document;
    mutable std::once_flag m_once;
    mutable std::optional<Result<LoadedNationalCalendar>> m_outcome;
};

// The calendar embedded in the executable, loaded once per process.
const NationalCalendarSource& built_in_national_calendar();

// The built-in calendar's day list, or the kept failure text of its load.
[[nodiscard]] Result<std::vector<DayOverride>> national_calendar_patches();
[[nodiscard]] Result<std::vector<DayOverride>> national_calendar_patches(const NationalCalendarSource& source);

// The years the built-in calendar covers completely, or the kept failure text of its load.
[[nodiscard]] Result<std::vector<std::int32_t>> national_calendar_verified_years();

// The day list of a calendar: rest days, then working days, stable-sorted by date text.
std::vector<DayOverride> national_calendar_day_list(const NationalCalendar& calendar);

// A copy of `settings` whose overrides are the calendar's days with the personal overrides laid over
// them, in ascending order of date text. A personal override replaces the calendar's entry of its date
// whole, absent times included; of two personal overrides of one date the later wins.
Settings apply_national_calendar(const Settings& settings, const std::vector<DayOverride>& day_list);

} // namespace app::domain
