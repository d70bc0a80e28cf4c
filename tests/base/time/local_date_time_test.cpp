/*
 * Checks the calendar helpers on LocalDate, LocalDateTime and YearMonth: ISO weekday numbers,
 * stepping days and months across month, year and leap-day boundaries, and comparison in calendar
 * order.
 */
#include <gtest/gtest.h>

#include "base/time/local_date_time.hpp"

namespace {

using app::LocalDate;

TEST(Calendar, IsoWeekdaysRunFromMondayToSunday)
{
    // 2026-03-02 is a Monday.
    for (unsigned offset = 0; offset < 7; ++offset) {
        // Offsets 0 to 6 from a Monday must give ISO weekdays 1 to 7.
        LocalDate date = app::add_days(LocalDate { 2026, 3, 2 }, offset);
        EXPECT_EQ(app::iso_weekday(date), offset + 1) << date.day;
    }
}

TEST(Calendar, AddingDaysCrossesMonthsYearsAndLeapDays)
{
    EXPECT_EQ(app::add_days(LocalDate { 2026, 2, 28 }, 1), (LocalDate { 2026, 3, 1 }));
    EXPECT_EQ(app::add_days(LocalDate { 2028, 2, 28 }, 1), (LocalDate { 2028, 2, 29 }));
    EXPECT_EQ(app::add_days(LocalDate { 2026, 12, 31 }, 1), (LocalDate { 2027, 1, 1 }));
    EXPECT_EQ(app::add_days(LocalDate { 2026, 1, 1 }, -1), (LocalDate { 2025, 12, 31 }));
    EXPECT_EQ(app::days_between(LocalDate { 2026, 1, 1 }, LocalDate { 2027, 1, 1 }), 365);
    // 2100 is divisible by 100 but not by 400, so it is not a leap year; 2000 is divisible by 400,
    // so it is.
    EXPECT_EQ(app::days_in_month(2100, 2), 28u);
    EXPECT_EQ(app::days_in_month(2000, 2), 29u);
}

TEST(Calendar, ValuesCompareInCalendarOrder)
{
    EXPECT_LT((LocalDate { 2026, 1, 31 }), (LocalDate { 2026, 2, 1 }));
    // The date is compared before the time, so the last second of one day sorts before midnight of
    // the next.
    EXPECT_LT(
        (app::LocalDateTime { { 2026, 3, 1 }, { 23, 59, 59 } }), (app::LocalDateTime { { 2026, 3, 2 }, { 0, 0, 0 } }));
    EXPECT_EQ(app::add_months(app::YearMonth { 2026, 12 }, 1), (app::YearMonth { 2027, 1 }));
    EXPECT_EQ(app::add_months(app::YearMonth { 2026, 1 }, -1), (app::YearMonth { 2025, 12 }));
    // 2026 is not a leap year, so February 29 is invalid.
    EXPECT_FALSE(app::is_valid_date(LocalDate { 2026, 2, 29 }));
}

} // namespace
