/*
 * Checks time zone lookup by IANA name and conversion between instants and local wall-clock time.
 * find_time_zone must accept exact database names and aliases, keep the name as given, and refuse
 * anything else. A found zone turns instants into a local date and time. local_to_utc reports
 * whether a local time matches one instant, none or two.
 */
#include <string>

#include <gtest/gtest.h>

#include "base/time/rfc3339.hpp"
#include "base/time/time_zone.hpp"

namespace {

using app::LocalDateTime;
using app::LocalTimeKind;

// Reads an RFC 3339 text for expected values. An unreadable text fails the current test and
// returns a default Instant instead of stopping the test.
app::Instant instant(const char* text)
{
    auto read = app::parse_rfc3339(text);
    EXPECT_TRUE(read) << text;
    return read.value_or(app::Instant {});
}

TEST(TimeZoneLookup, FindsExactNamesAndAliasesAndKeepsTheGivenName)
{
    for (const char* name : { "Asia/Shanghai", "Asia/Chongqing", "PRC", "UTC", "Etc/GMT+8", "America/New_York",
             "America/Argentina/Buenos_Aires" }) {
        auto zone = app::find_time_zone(name);
        ASSERT_TRUE(zone) << name;
        // An alias is not replaced by its target, so Asia/Chongqing reports Asia/Chongqing.
        EXPECT_EQ(zone->name(), name);
    }
    auto chongqing = app::find_time_zone("Asia/Chongqing");
    ASSERT_TRUE(chongqing);
    // The alias still carries real rules, here UTC+8 in June.
    EXPECT_EQ(chongqing->utc_offset_seconds(instant("2026-06-01T04:00:00Z")), 8 * 3600);
}

TEST(TimeZoneLookup, RefusesNamesOutsideTheDatabaseAndPathLikeNames)
{
    // The refused names include any change of case, added whitespace, unknown or partial names,
    // relative or absolute paths, and empty path components. Other tz directory trees, the
    // database's own data files, an embedded NUL and an overlong name are refused too.
    const std::string names[] = {
        "",
        "asia/shanghai",
        "ASIA/SHANGHAI",
        "Asia/Shanghai ",
        "Asia/Nowhere",
        "Asia",
        "../etc/passwd",
        "/etc/passwd",
        "Asia/../Asia/Shanghai",
        "./Asia/Shanghai",
        "Asia//Shanghai",
        "Asia/Shanghai/",
        "posix/Asia/Shanghai",
        "right/UTC",
        "localtime",
        "posixrules",
        "zone.tab",
        "tzdata.zi",
        std::string("Asia/Shanghai\0/x", 16),
        std::string(300, 'A'),
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(app::find_time_zone(name));
    }
}

TEST(TimeZoneConversion, TurnsInstantsIntoLocalWallClockTime)
{
    auto shanghai = app::find_time_zone("Asia/Shanghai");
    ASSERT_TRUE(shanghai);
    // The fraction is dropped, never rounded into the next second.
    EXPECT_EQ(shanghai->to_local(instant("2026-02-28T16:00:00.999Z")), (LocalDateTime { { 2026, 3, 1 }, { 0, 0, 0 } }));
    auto new_york = app::find_time_zone("America/New_York");
    ASSERT_TRUE(new_york);
    // New York in July is at UTC-4, so 12:00Z is 08:00 local.
    EXPECT_EQ(new_york->to_local(instant("2026-07-01T12:00:00Z")), (LocalDateTime { { 2026, 7, 1 }, { 8, 0, 0 } }));
    // In January New York is at UTC-5, so one second before 05:00Z is still the previous local
    // day.
    EXPECT_EQ(new_york->local_date(instant("2026-01-01T04:59:59Z")), (app::LocalDate { 2025, 12, 31 }));
}

TEST(TimeZoneConversion, LocalTimesHaveOneNoneOrTwoInstants)
{
    auto new_york = app::find_time_zone("America/New_York");
    ASSERT_TRUE(new_york);

    // On the spring-forward day, 03:30 exists once, at UTC-4.
    auto unique = app::local_to_utc(*new_york, LocalDateTime { { 2026, 3, 8 }, { 3, 30, 0 } });
    EXPECT_EQ(unique.kind, LocalTimeKind::Unique);
    EXPECT_EQ(unique.earlier, instant("2026-03-08T07:30:00Z"));
    EXPECT_EQ(unique.later, unique.earlier);

    // Clocks jump from 02:00 to 03:00 on this day, so 02:30 local never happens.
    auto skipped = app::local_to_utc(*new_york, LocalDateTime { { 2026, 3, 8 }, { 2, 30, 0 } });
    EXPECT_EQ(skipped.kind, LocalTimeKind::Skipped);

    // On the fall-back day 01:30 happens twice: first at UTC-4 (05:30Z), then at UTC-5 (06:30Z).
    // earlier and later hold the two instants in that order.
    auto repeated = app::local_to_utc(*new_york, LocalDateTime { { 2026, 11, 1 }, { 1, 30, 0 } });
    EXPECT_EQ(repeated.kind, LocalTimeKind::Repeated);
    EXPECT_EQ(repeated.earlier, instant("2026-11-01T05:30:00Z"));
    EXPECT_EQ(repeated.later, instant("2026-11-01T06:30:00Z"));

    auto shanghai = app::find_time_zone("Asia/Shanghai");
    ASSERT_TRUE(shanghai);
    // Shanghai keeps one offset all year, so midnight maps to a single instant 8 hours earlier in
    // UTC.
    auto midnight = app::local_to_utc(*shanghai, LocalDateTime { { 2026, 3, 1 }, { 0, 0, 0 } });
    EXPECT_EQ(midnight.kind, LocalTimeKind::Unique);
    EXPECT_EQ(midnight.earlier, instant("2026-02-28T16:00:00Z"));
}

} // namespace
