/*
 * Checks the pure helpers behind the privacy status: the cooldown table for failed unlocks, the
 * rounding of durations to whole seconds, and the compact JSON text of a status. Each test calls a
 * helper directly, with no service or database.
 */
#include <chrono>

#include <gtest/gtest.h>

#include "privacy/privacy_status.hpp"

namespace app::privacy {
namespace {

using namespace std::chrono_literals;

// Traced bands: 0 to 4 failures give no wait, 5 give 30 s, and each further five doubles it (10 to
// 60, 15 to 120, 20 to 240). From 25 the wait stays at 300, even for the largest 32-bit count.
TEST(PrivacyStatus, CooldownGrowsEveryFiveFailuresUpToFiveMinutes)
{
    struct Case {
        std::uint32_t failures;
        std::uint64_t seconds;
    };
    const Case cases[] = { { 0, 0 }, { 4, 0 }, { 5, 30 }, { 9, 30 }, { 10, 60 }, { 14, 60 }, { 15, 120 }, { 20, 240 },
        { 24, 240 }, { 25, 300 }, { 60, 300 }, { 4294967295U, 300 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failures);
        EXPECT_EQ(cooldown_seconds_for(c.failures), c.seconds);
    }
}

// 299,999,600 µs truncates to 299,999 ms, which rounds up to 300. 999 µs truncates to 0 ms and so
// gives 0. A negative duration gives 0.
TEST(PrivacyStatus, DurationsAreTruncatedToMillisecondsThenRoundedUp)
{
    EXPECT_EQ(rounded_up_seconds(299'999'600us), 300U);
    EXPECT_EQ(rounded_up_seconds(300s), 300U);
    EXPECT_EQ(rounded_up_seconds(400ms), 1U);
    EXPECT_EQ(rounded_up_seconds(1001ms), 2U);
    EXPECT_EQ(rounded_up_seconds(999us), 0U);
    EXPECT_EQ(rounded_up_seconds(0ns), 0U);
    EXPECT_EQ(rounded_up_seconds(-5s), 0U);
}

// The largest 64-bit epoch must come out as its full digits. A default status writes every field
// as false or 0.
TEST(PrivacyStatus, IsWrittenCompactInDeclaredKeyOrder)
{
    EXPECT_EQ(write_privacy_status(PrivacyStatus { true, true, 300, 18446744073709551615ULL, 0 }),
        R"({"configured":true,"unlocked":true,"remainingSeconds":300,"epoch":18446744073709551615,"retryAfterSeconds":0})");
    EXPECT_EQ(privacy_status_to_text(PrivacyStatus {}),
        R"({"configured":false,"unlocked":false,"remainingSeconds":0,"epoch":0,"retryAfterSeconds":0})");
}

} // namespace
} // namespace app::privacy
