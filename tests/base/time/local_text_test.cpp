/*
 * Checks reading and writing of plain local dates, months and times. Dates and months need a
 * four-digit year and accept a one- or two-digit month and day. Times need exactly two digits in
 * every field. Writing always zero-pads, so its output reads back.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "base/time/local_text.hpp"

namespace {

using app::LocalDate;
using app::LocalTime;

TEST(LocalText, ReadsDatesWithFourDigitYearsAndShortMonthsAndDays)
{
    struct Case {
        std::string text;
        std::optional<LocalDate> date;
    };
    // The rejected texts cover impossible calendar days, zero fields, a three-digit day, a short
    // or signed year, a trailing space, other separators and the empty string.
    const Case cases[] = {
        { "2026-03-05", LocalDate { 2026, 3, 5 } },
        { "2026-3-5", LocalDate { 2026, 3, 5 } },
        { "2028-02-29", LocalDate { 2028, 2, 29 } },
        { "2026-02-30", std::nullopt },
        { "2026-13-01", std::nullopt },
        { "2026-00-10", std::nullopt },
        { "2026-01-00", std::nullopt },
        { "2026-01-001", std::nullopt },
        { "26-01-01", std::nullopt },
        { "+2026-01-01", std::nullopt },
        { "2026-01-01 ", std::nullopt },
        { "2026/01/01", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Comparing optionals checks both the value read and that each failure yields nullopt.
        EXPECT_EQ(app::parse_local_date(c.text), c.date);
    }
}

TEST(LocalText, ReadsMonths)
{
    EXPECT_EQ(app::parse_year_month("2026-03"), (app::YearMonth { 2026, 3 }));
    EXPECT_EQ(app::parse_year_month("2026-3"), (app::YearMonth { 2026, 3 }));
    EXPECT_EQ(app::parse_year_month("2026-13"), std::nullopt);
    // A text longer than a month is refused, so a full date does not parse as its month.
    EXPECT_EQ(app::parse_year_month("2026-03-01"), std::nullopt);
    EXPECT_EQ(app::parse_year_month("2026"), std::nullopt);
}

TEST(LocalText, ReadsTimesWithTwoDigitFields)
{
    struct Case {
        std::string text;
        bool with_seconds;
        std::optional<LocalTime> time;
    };
    // Unlike dates, times allow no single-digit fields, and hour 24, minute 60 and second 60 are
    // refused. The with_seconds flag picks which reader must handle the text, and each reader
    // refuses the other's form.
    const Case cases[] = {
        { "09:05", false, LocalTime { 9, 5, 0 } },
        { "23:59", false, LocalTime { 23, 59, 0 } },
        { "00:00", false, LocalTime { 0, 0, 0 } },
        { "24:00", false, std::nullopt },
        { "12:60", false, std::nullopt },
        { "9:05", false, std::nullopt },
        { "09:5", false, std::nullopt },
        { "09:05:00", false, std::nullopt },
        { "09-05", false, std::nullopt },
        { "23:59:59", true, LocalTime { 23, 59, 59 } },
        { "23:59:60", true, std::nullopt },
        { "23:59", true, std::nullopt },
        { "23:59:5", true, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.with_seconds ? app::parse_time_hms(c.text) : app::parse_time_hm(c.text), c.time);
    }
}

TEST(LocalText, WritesZeroPaddedFieldsThatReadBack)
{
    EXPECT_EQ(app::format_local_date(LocalDate { 2026, 3, 5 }), "2026-03-05");
    // Years below 1000 are padded to four digits, so the written text still meets the reader's
    // four-digit rule.
    EXPECT_EQ(app::format_local_date(LocalDate { 987, 1, 1 }), "0987-01-01");
    EXPECT_EQ(app::format_year_month(app::YearMonth { 2026, 3 }), "2026-03");
    // format_time_hm leaves the seconds out instead of rounding the minutes.
    EXPECT_EQ(app::format_time_hm(LocalTime { 8, 5, 9 }), "08:05");
    EXPECT_EQ(app::format_time_hms(LocalTime { 8, 5, 9 }), "08:05:09");
    LocalDate date { 2026, 12, 31 };
    // Writing and then reading the last day of the year gives back the same date.
    EXPECT_EQ(app::parse_local_date(app::format_local_date(date)), date);
}

} // namespace
