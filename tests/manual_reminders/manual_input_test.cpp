/*
 * Tests normalize_manual_input and manual_due_time through small input builders. The title is
 * trimmed, counted in characters and refused for control characters or invalid bytes. The cases
 * also fix the order of checks: title, then time zone, then mode and minutes or due time, then the
 * due text. Absolute due times are rewritten in UTC with a +00:00 offset, and normalising twice
 * gives the same result. manual_due_time requires a due time strictly after now and inside the
 * representable range.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/time/rfc3339.hpp"
#include "manual_reminders/manual_input.hpp"
#include "manual_reminders/manual_time.hpp"

namespace app::manual_reminders {
namespace {

// Defaults to a 30-minute relative reminder in a known zone, so each case changes only the field
// it tests.
ManualReminderInput relative(
    std::string title, std::optional<std::uint32_t> minutes = 30, std::string zone = "Asia/Shanghai")
{
    return ManualReminderInput { std::move(title), kModeRelative, minutes, std::nullopt, std::move(zone) };
}

ManualReminderInput absolute(std::optional<std::string> due_at)
{
    return ManualReminderInput { "开会", kModeAbsolute, std::nullopt, std::move(due_at), "Asia/Shanghai" };
}

std::string repeat(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

TEST(ManualInput, TitlesAreTrimmedAndCountedInCharacters)
{
    auto trimmed = normalize_manual_input(relative("\u3000喝水\u3000 "));
    ASSERT_TRUE(trimmed) << trimmed.error();
    EXPECT_EQ(trimmed->title, "喝水");
    // Sixty characters pass even though they take 180 bytes, so the limit counts characters.
    EXPECT_TRUE(normalize_manual_input(relative(repeat("水", 60))));

    // Too long, blank, empty, tab, newline, U+0085 or an invalid byte all give kInvalidTitle.
    for (const std::string& bad : { repeat("水", 61), std::string("   "), std::string(""), std::string("喝\t水"),
             std::string("喝\n水"), std::string("喝\u0085水"), std::string("喝\xff水") }) {
        SCOPED_TRACE(bad);
        auto result = normalize_manual_input(relative(bad));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), kInvalidTitle);
    }
}

// Long texts are refused by their bytes before anything is decoded, which must not change what is
// accepted: blanks around the title do not count however many there are, and a title of 60
// four-byte characters (240 bytes) is still within the limit.
TEST(ManualInput, LongTitlesAreMeasuredAfterTrimmingAndWithoutChangingTheLimit)
{
    // A million blanks on each side must not trip the byte check made before decoding.
    const std::string blanks(1'000'000, ' ');
    auto padded = normalize_manual_input(relative(blanks + "\u3000喝水" + blanks + "\u3000"));
    ASSERT_TRUE(padded) << padded.error();
    EXPECT_EQ(padded->title, "喝水");
    // 60 four-byte characters, 240 bytes, still pass.
    EXPECT_TRUE(normalize_manual_input(relative(repeat("\U0001F4A7", 60))));

    // An oversized text, 61 four-byte characters, invalid bytes beside blanks, a control character
    // and a truncated multi-byte sequence are all refused.
    for (const std::string& bad : { std::string(50'000'000, 'a'), repeat("\U0001F4A7", 61), blanks + "\xff" + "a",
             "a\xff" + blanks, "a" + blanks + "\x9f", blanks + "a\x01" + blanks, std::string("\xe6\xb0") }) {
        // Traces the size, not the text, since some inputs are tens of megabytes.
        SCOPED_TRACE(bad.size());
        auto result = normalize_manual_input(relative(bad));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), kInvalidTitle);
    }
}

TEST(ManualInput, ModeMinutesAndZoneAreCheckedInOrder)
{
    struct Case {
        const char* name;
        ManualReminderInput input;
        const char* error;
    };
    ManualReminderInput relative_with_due = relative("喝水");
    relative_with_due.due_at = "2026-03-02T09:00:00+08:00";
    ManualReminderInput absolute_with_minutes = absolute("2026-03-02T09:00:00+08:00");
    absolute_with_minutes.minutes = 5;
    ManualReminderInput other_mode = relative("喝水");
    other_mode.mode = "Relative";
    // 10081 minutes is one past 10080, a week; the last two cases show the title is checked before
    // the zone and the zone before the minutes.
    const std::vector<Case> cases {
        { "zero minutes", relative("喝水", 0), kInvalidSchedule },
        { "more than a week", relative("喝水", 10081), kInvalidSchedule },
        { "no minutes", relative("喝水", std::nullopt), kInvalidSchedule },
        { "relative with a due time", relative_with_due, kInvalidSchedule },
        { "absolute with minutes", absolute_with_minutes, kInvalidSchedule },
        { "absolute without a due time", absolute(std::nullopt), kInvalidSchedule },
        { "mode in other case", other_mode, kInvalidSchedule },
        { "no offset", absolute("2026-03-01T09:00:00"), kInvalidManualTime },
        { "unknown zone even in relative mode", relative("喝水", 30, "Mars/Olympus"), kInvalidTimeZone },
        { "zone in other case", relative("喝水", 30, "asia/shanghai"), kInvalidTimeZone },
        { "title before zone", relative("", 30, "Mars/Olympus"), kInvalidTitle },
        { "zone before mode", relative("喝水", 0, "Mars/Olympus"), kInvalidTimeZone },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = normalize_manual_input(c.input);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
    }
    // Exactly 10080 minutes is accepted, and so is another known zone.
    EXPECT_TRUE(normalize_manual_input(relative("喝水", 10080, "Asia/Chongqing")));
}

TEST(ManualInput, AbsoluteTimesAreRewrittenInUtcAndStayFixed)
{
    auto normalised = normalize_manual_input(absolute("2026-03-01T09:00:00+08:00"));
    ASSERT_TRUE(normalised) << normalised.error();
    // 09:00 at +08:00 becomes 01:00 at +00:00.
    EXPECT_EQ(normalised->due_at, "2026-03-01T01:00:00+00:00");
    // Normalising the result again gives it back unchanged.
    EXPECT_EQ(normalize_manual_input(*normalised).value(), *normalised);
    // A space separator and a one-digit fraction are accepted and rewritten with T and three
    // digits.
    EXPECT_EQ(normalize_manual_input(absolute("2026-03-01 01:00:00.5Z"))->due_at, "2026-03-01T01:00:00.500+00:00");
}

TEST(ManualInput, DueTimeMustLieAfterNow)
{
    const Instant now = *parse_rfc3339("2026-03-01T01:00:00.25Z");
    // Relative minutes are added to now, keeping its quarter-second fraction.
    EXPECT_EQ(manual_due_time(relative("喝水", 10080), now).value(), now.plus_seconds(7 * 24 * 3600));
    // A due time equal to now is refused, while one a nanosecond later is accepted.
    EXPECT_EQ(manual_due_time(absolute("2026-03-01T01:00:00.25Z"), now).error(), kDueNotInFuture);
    EXPECT_EQ(manual_due_time(absolute("2026-03-01T09:00:00.250000001+08:00"), now).value(), now.plus_nanos(1));

    const Instant end_of_time = *parse_rfc3339("9999-12-31T23:59:00Z");
    // One minute past the latest supported instant gives kDueOutOfRange instead of wrapping.
    EXPECT_EQ(manual_due_time(relative("喝水", 1), end_of_time).error(), kDueOutOfRange);
}

} // namespace
} // namespace app::manual_reminders
