/*
 * Tests the built-in national holiday calendar: loading and validating its embedded document, the
 * exact text each document fault yields, a failed load being kept and read only once even under
 * concurrent callers, and how apply_national_calendar lays the national days beneath a user's own
 * day overrides. national_calendar_patches turns the loaded rest and work days into one
 * date-sorted DayOverride list, which apply_national_calendar and then work_day_for_date consume.
 */
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/time/rfc3339.hpp"
#include "domain/calendar_document.hpp"
#include "domain/national_calendar.hpp"
#include "domain/schedule.hpp"

namespace app::domain {
namespace {

// Builds an override that sets only the date and whether it is worked; the four times stay empty,
// so a working entry takes the settings' times, as the 09:00–18:00 make-up Saturday below shows.
DayOverride entry(std::string date, bool working)
{
    return DayOverride { std::move(date), working, std::nullopt, std::nullopt, std::nullopt, std::nullopt };
}

TEST(NationalCalendar, EmbeddedDocumentGivesTheThirtyNineDaysOf2026)
{
    // The maintainers keep the file with CR LF line ends; a bare line feed means it was rewritten.
    const std::string_view document = embedded_national_calendar_document();
    // Visits every line feed; the at > 0 guard keeps a line feed at byte 0 from reading before the
    // buffer.
    for (std::size_t at = document.find('\n'); at != std::string_view::npos; at = document.find('\n', at + 1))
        ASSERT_TRUE(at > 0 && document[at - 1] == '\r') << "bare line feed at byte " << at;
    EXPECT_TRUE(document.ends_with("}\r\n"));

    Result<LoadedNationalCalendar> loaded = load_national_calendar(embedded_national_calendar_document());
    ASSERT_TRUE(loaded) << loaded.error();
    EXPECT_EQ(loaded->calendar.verified_years, std::vector<std::int32_t> { 2026 });
    // 33 rest days plus 6 make-up work days give the 39 entries checked below.
    EXPECT_EQ(loaded->calendar.rest_days.size(), 33U);
    EXPECT_EQ(loaded->calendar.work_days.size(), 6U);

    Result<std::vector<DayOverride>> days = national_calendar_patches();
    ASSERT_TRUE(days) << days.error();
    ASSERT_EQ(days->size(), 39U);
    EXPECT_EQ(days->front(), entry("2026-01-01", false));
    EXPECT_EQ(days->back(), entry("2026-10-10", true));
    // Strictly increasing dates also prove that no date appears twice across the rest and work
    // lists.
    for (std::size_t i = 1; i < days->size(); ++i)
        EXPECT_LT((*days)[i - 1].date, (*days)[i].date);
    // Rules compare their stored copy with this list, so it must come out the same on every call.
    EXPECT_EQ(*national_calendar_patches(), *days);
    EXPECT_EQ(*national_calendar_verified_years(), std::vector<std::int32_t> { 2026 });
}

TEST(NationalCalendar, DocumentFaultsGiveTheirTexts)
{
    const std::string format = "内置节假日日历格式无效：";
    const std::string invalid_date = "内置节假日日历含无效日期。";
    const std::string mismatch = "内置节假日日历存在重复日期或年份不匹配。";
    struct Case {
        const char* name;
        const char* document;
        std::string expected; // empty: loads
    };
    const Case cases[] = {
        { "extra keys are skipped", R"({"verifiedYears":[2026],"note":{"x":[1]},"restDays":[],"workDays":[]})", "" },
        { "array form", R"([[2026],["2026-01-01"],["2026-01-04"]])", "" },
        { "missing workDays", R"({"verifiedYears":[2026],"restDays":[]})",
            format + "missing field `workDays` at line 1 column 38" },
        { "repeated key", R"({"verifiedYears":[2026],"restDays":[],"restDays":[]})",
            format + "duplicate field `restDays` at line 1 column 48" },
        { "wrong kind", R"({"verifiedYears":2026,"restDays":[],"workDays":[]})",
            format + "invalid type: integer `2026`, expected a sequence at line 1 column 21" },
        { "short array", R"([[2026],[]])",
            format + "invalid length 2, expected struct NationalCalendar with 3 elements at line 1 column 11" },
        { "not a record", "7",
            format + "invalid type: integer `7`, expected struct NationalCalendar at line 1 column 1" },
        { "text after the value", "{\"verifiedYears\":[],\"restDays\":[],\"workDays\":[]}\r\n x",
            format + "trailing characters at line 2 column 2" },
        { "date in both lists", R"({"verifiedYears":[2026],"restDays":["2026-10-01"],"workDays":["2026-10-01"]})",
            mismatch },
        { "date twice in one list", R"({"verifiedYears":[2026],"restDays":["2026-10-01","2026-10-01"],"workDays":[]})",
            mismatch },
        { "unverified year", R"({"verifiedYears":[2026],"restDays":["2027-01-01"],"workDays":[]})", mismatch },
        { "short date text", R"({"verifiedYears":[2026],"restDays":["2026-1-01"],"workDays":[]})", mismatch },
        { "no such day", R"({"verifiedYears":[2026],"restDays":[],"workDays":["2026-02-30"]})", invalid_date },
        { "rest days are checked first", R"({"verifiedYears":[2026],"restDays":["2027-01-01"],"workDays":["x"]})",
            mismatch },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result<LoadedNationalCalendar> loaded = load_national_calendar(c.document);
        if (c.expected.empty())
            EXPECT_TRUE(loaded) << loaded.error();
        else
            EXPECT_EQ(loaded.error(), c.expected);
    }
}

TEST(NationalCalendar, FailedLoadIsKeptAndTheDocumentReadOnce)
{
    // Counts how often the source's reader runs; atomic because eight threads may reach it.
    std::atomic<int> reads = 0;
    NationalCalendarSource source([&reads]() -> std::string_view {
        ++reads;
        return R"({"verifiedYears":[2026],"restDays":["2026-02-30"],"workDays":[]})";
    });
    // Callers that arrive together all wait for the one load and see its outcome.
    std::vector<std::thread> callers;
    // Sized up front so each thread writes only its own slot and no reallocation can race with
    // another thread.
    std::vector<std::string> texts(8);
    for (std::size_t i = 0; i < texts.size(); ++i)
        callers.emplace_back([&, i] { texts[i] = national_calendar_patches(source).error(); });
    for (std::thread& caller : callers)
        caller.join();
    // A call made after every thread finished still gets the kept failure instead of a fresh read,
    // which reads == 1 then confirms.
    EXPECT_EQ(national_calendar_patches(source).error(), "内置节假日日历含无效日期。");
    for (const std::string& text : texts)
        EXPECT_EQ(text, "内置节假日日历含无效日期。");
    EXPECT_EQ(reads.load(), 1);
}

TEST(NationalCalendar, LiesUnderThePersonalOverrides)
{
    const std::vector<DayOverride> day_list = *national_calendar_patches();
    Settings settings = default_settings();
    settings.pet_name = "团子";

    // With no personal overrides, the result's overrides are exactly the national list.
    Settings plain = apply_national_calendar(settings, day_list);
    EXPECT_EQ(plain.overrides, day_list);
    DaySchedule national_day = *work_day_for_date(plain, LocalDate { 2026, 10, 1 }); // a Thursday
    EXPECT_FALSE(national_day.has_work_time());
    DaySchedule make_up = *work_day_for_date(plain, LocalDate { 2026, 2, 14 }); // a Saturday
    EXPECT_EQ(make_up.work_start, *parse_rfc3339("2026-02-14T09:00:00+08:00"));
    EXPECT_EQ(make_up.work_end, *parse_rfc3339("2026-02-14T18:00:00+08:00"));

    // Personal exceptions replace the national entry whole and come back in date order.
    DayOverride worked_holiday = entry("2026-10-01", true);
    worked_holiday.work_start = "10:00";
    // 2026-10-01 and 2026-02-14 replace national entries and 2026-12-31 is new, so 39 − 2 + 3
    // gives the 40 entries expected below.
    settings.overrides = { entry("2026-12-31", false), worked_holiday, entry("2026-02-14", false) };
    Settings laid = apply_national_calendar(settings, day_list);
    EXPECT_EQ(laid.overrides.size(), 40U);
    for (std::size_t i = 1; i < laid.overrides.size(); ++i)
        EXPECT_LT(laid.overrides[i - 1].date, laid.overrides[i].date);
    DaySchedule holiday = *work_day_for_date(laid, LocalDate { 2026, 10, 1 });
    EXPECT_EQ(holiday.work_start, *parse_rfc3339("2026-10-01T10:00:00+08:00"));
    // The personal entry set only work_start, so the break still comes from the settings' 12:00.
    EXPECT_EQ(holiday.break_start, *parse_rfc3339("2026-10-01T12:00:00+08:00"));
    EXPECT_FALSE(work_day_for_date(laid, LocalDate { 2026, 2, 14 })->has_work_time());

    // Putting the input overrides back makes the result equal the input, so the merge changes no
    // other field, pet_name included.
    laid.overrides = settings.overrides;
    EXPECT_EQ(laid, settings);
}

} // namespace
} // namespace app::domain
