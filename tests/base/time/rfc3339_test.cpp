/*
 * Checks the RFC 3339 reader and writer around Instant. The reader accepts T, t or a space as
 * separator, Z, z or a ±hh:mm offset, and one or more fraction digits, turning all of them into
 * UTC. A failure reports one fixed message for the first fault met while reading left to right.
 * The writer gives UTC with Z or +00:00 and the fewest of three, six or nine fraction digits, and
 * its Z form reads back to the same Instant.
 */
#include <string>

#include <gtest/gtest.h>

#include "base/time/rfc3339.hpp"

namespace {

using app::Instant;

// 2026-03-01T00:00:00Z.
constexpr std::int64_t kMarchFirst = 1772323200;

TEST(Rfc3339Reader, AppliesTheOffsetAndKeepsUtc)
{
    struct Case {
        std::string text;
        Instant instant;
    };
    // With a -04:30 offset, 19:30 plus 4:30 reaches the next day's midnight UTC. -00:00 is
    // accepted and means UTC, as does a lowercase z.
    const Case cases[] = {
        { "2026-03-01T00:00:00Z", Instant::from_unix(kMarchFirst) },
        { "2026-03-01 08:00:00+08:00", Instant::from_unix(kMarchFirst) },
        { "2026-03-01t08:00:00+08:00", Instant::from_unix(kMarchFirst) },
        { "2026-02-28T19:30:00-04:30", Instant::from_unix(kMarchFirst) },
        { "2026-03-01T00:00:00-00:00", Instant::from_unix(kMarchFirst) },
        { "2026-03-01T00:00:00z", Instant::from_unix(kMarchFirst) },
        { "2026-03-01T00:00:00.5Z", Instant::from_unix(kMarchFirst, 500'000'000) },
        // Digits past the ninth are dropped, never rounded up.
        { "2026-03-01T00:00:00.123456789999Z", Instant::from_unix(kMarchFirst, 123'456'789) },
        { "2026-03-01T00:00:00.000000001+00:00", Instant::from_unix(kMarchFirst, 1) },
        { "1969-12-31T23:59:59.5Z", Instant::from_unix(-1, 500'000'000) },
        { "0000-01-01T00:00:00Z", Instant::from_unix(-62167219200) },
        { "9999-12-31T23:59:59.999999999Z", Instant::from_unix(253402300799, 999'999'999) },
        { "2028-02-29T12:00:00Z", Instant::from_unix(1835438400) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto read = app::parse_rfc3339(c.text);
        ASSERT_TRUE(read) << read.error();
        // Instants compare at nanosecond precision, so fraction handling is checked exactly.
        EXPECT_EQ(*read, c.instant);
    }
}

TEST(Rfc3339Reader, ReportsTheFirstFaultWithTheReaderTexts)
{
    // Each failing case below must produce one of these four messages word for word.
    const std::string too_short = "premature end of input";
    const std::string invalid = "input contains invalid characters";
    const std::string range = "input is out of range";
    const std::string trailing = "trailing input";
    struct Case {
        std::string text;
        std::string error;
    };
    // Cut-short texts fail as premature end of input. A wrong separator, a fraction with no digit,
    // an offset without a colon or a single-digit month are invalid characters. Leap second 60 and
    // offsets that push the time outside years 0000 to 9999 are out of range.
    const Case cases[] = {
        { "", too_short },
        { "2026-03-01", too_short },
        { "2026-03-01T08:00", too_short },
        { "2026-03-01T08:00:00", too_short },
        { "2026-03-01T08:00:00.", too_short },
        { "2026-03-01T08:00:00+08", too_short },
        { "2026-03-01T08:00:00+08:0", too_short },
        { "2026/03/01T08:00:00Z", invalid },
        { "2026-03-01X08:00:00Z", invalid },
        { "2026-03-01T08:00:00.Z", invalid },
        { "2026-03-01T08:00:00+0800", invalid },
        { "2026-03-01T08:00:00 Z", invalid },
        { "2026-03-01T08:00:00UTC", invalid },
        { "2026-3-01T08:00:00Z", invalid },
        { "2026-13-01T00:00:00Z", range },
        { "2026-00-01T00:00:00Z", range },
        { "2026-01-32T00:00:00Z", range },
        { "2026-03-01T24:00:00Z", range },
        { "2026-03-01T23:60:00Z", range },
        { "2016-12-31T23:59:60Z", range },
        { "2026-03-01T08:00:00+24:00", range },
        { "2026-03-01T08:00:00+08:60", range },
        { "2026-02-30T00:00:00Z", range },
        { "2025-02-29T00:00:00Z", range },
        { "0000-01-01T00:00:00+00:01", range },
        { "9999-12-31T23:59:59-00:01", range },
        { "2026-03-01T08:00:00Zx", trailing },
        { "2026-03-01T08:00:00+08:00 ", trailing },
        // Trailing bytes are reported before an impossible day, as the text is read left to right first.
        { "2026-02-30T00:00:00Z ", trailing },
        // A field out of range stops the reading at once.
        { "2026-13-01", range },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto read = app::parse_rfc3339(c.text);
        ASSERT_FALSE(read);
        EXPECT_EQ(read.error(), c.error);
    }
}

TEST(Rfc3339Reader, RefusesNulAndNonAsciiBytes)
{
    // Passing the length keeps the NUL inside the string instead of ending the literal there.
    auto with_nul = app::parse_rfc3339(std::string("2026-03-01T00:00:00\0Z", 21));
    ASSERT_FALSE(with_nul);
    EXPECT_EQ(with_nul.error(), "input contains invalid characters");
    // The full-width digit is a multibyte UTF-8 sequence, refused as an invalid character rather
    // than read as a digit.
    auto full_width = app::parse_rfc3339("２026-03-01T00:00:00Z");
    ASSERT_FALSE(full_width);
    EXPECT_EQ(full_width.error(), "input contains invalid characters");
}

TEST(Rfc3339Writer, WritesTheFewestOfThreeSixOrNineFractionDigits)
{
    struct Case {
        std::int32_t nanos;
        std::string z_form;
        std::string offset_form;
    };
    // Fraction digits come in groups of three, using the fewest groups that hold the value without
    // loss. 500000000 ns needs three (".500"), 120000 ns needs six (".000120") and 1 ns needs
    // nine. Trailing zeros within a group are kept.
    const Case cases[] = {
        { 0, "2026-03-01T00:00:00Z", "2026-03-01T00:00:00+00:00" },
        { 500'000'000, "2026-03-01T00:00:00.500Z", "2026-03-01T00:00:00.500+00:00" },
        { 1'000, "2026-03-01T00:00:00.000001Z", "2026-03-01T00:00:00.000001+00:00" },
        { 123'456'789, "2026-03-01T00:00:00.123456789Z", "2026-03-01T00:00:00.123456789+00:00" },
        { 120'000, "2026-03-01T00:00:00.000120Z", "2026-03-01T00:00:00.000120+00:00" },
        { 1, "2026-03-01T00:00:00.000000001Z", "2026-03-01T00:00:00.000000001+00:00" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.z_form);
        Instant instant = Instant::from_unix(kMarchFirst, c.nanos);
        EXPECT_EQ(app::format_rfc3339_z(instant), c.z_form);
        EXPECT_EQ(app::format_rfc3339_offset(instant), c.offset_form);
        // Only the Z form is read back here.
        auto read_back = app::parse_rfc3339(c.z_form);
        ASSERT_TRUE(read_back);
        EXPECT_EQ(*read_back, instant);
    }
}

TEST(Rfc3339Writer, WritesTheEdgesOfTheReadableYears)
{
    // Years 0000 and 9999 are the edges of the four-digit field the reader accepts.
    EXPECT_EQ(app::format_rfc3339_z(Instant::from_unix(-62167219200)), "0000-01-01T00:00:00Z");
    EXPECT_EQ(app::format_rfc3339_z(Instant::from_unix(253402300799, 999'000'000)), "9999-12-31T23:59:59.999Z");
    // Before the epoch the fraction still counts forward from the written second: -1 s plus 0.5 s
    // is 23:59:59.500 on the last day of 1969.
    EXPECT_EQ(app::format_rfc3339_z(Instant::from_unix(-1, 500'000'000)), "1969-12-31T23:59:59.500Z");
}

} // namespace
