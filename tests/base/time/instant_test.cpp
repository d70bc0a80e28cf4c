/*
 * Checks Instant, a whole-seconds-plus-nanoseconds time point. The tests cover normalising of
 * out-of-range nanoseconds, ordering, arithmetic at the last instant of year 9999, differences
 * truncated toward zero, and conversion to and from std::chrono clock values.
 */
#include <gtest/gtest.h>

#include "base/time/instant.hpp"

namespace {

using app::Instant;

TEST(Instant, NormalisesNanosecondsIntoSecondsOnBothSidesOfTheEpoch)
{
    // A negative nanosecond borrows a second, keeping the subsecond part in [0, 999999999]: 0 s
    // and -1 ns equals -1 s and 999999999 ns.
    EXPECT_EQ(Instant::from_unix(0, -1), Instant::from_unix(-1, 999'999'999));
    // 2500000000 ns carries 2 s, giving 1 + 2 = 3 s with 500000000 ns left.
    EXPECT_EQ(Instant::from_unix(1, 2'500'000'000), Instant::from_unix(3, 500'000'000));
    Instant before_epoch = Instant::from_unix(0, -500'000'000);
    // Half a second before the epoch is stored as -1 s plus 0.5 s, not as 0 s minus 0.5 s.
    EXPECT_EQ(before_epoch.unix_seconds(), -1);
    EXPECT_EQ(before_epoch.subsecond_nanos(), 500'000'000);
    // Cutting to whole seconds drops the written fraction: 23:59:59.5 becomes 23:59:59.
    EXPECT_EQ(before_epoch.whole_seconds(), Instant::from_unix(-1));
}

TEST(Instant, OrdersByNanosecondAndDoesArithmeticBeyondTheYear2262)
{
    Instant a = Instant::from_unix(100, 1);
    Instant b = Instant::from_unix(100, 2);
    EXPECT_LT(a, b);
    EXPECT_LT(Instant::from_unix(99, 999'999'999), a);
    EXPECT_EQ(a.plus_nanos(1), b);

    // 9999-12-31T23:59:59Z lies far beyond what a 64-bit nanosecond count can hold.
    Instant last = Instant::from_unix(253402300799, 999'999'999);
    // Adding and taking away seconds at the largest year-9999 instant must come back unchanged.
    EXPECT_EQ(last.plus_seconds(10).minus_seconds(10), last);
    // One nanosecond past 999999999 carries into the next whole second.
    EXPECT_EQ(last.plus_nanos(1), Instant::from_unix(253402300800));
    // The span from 0000-01-01T00:00:00Z, a negative count, to the last second of 9999 is the sum
    // of both magnitudes.
    EXPECT_EQ(app::seconds_between(Instant::from_unix(-62167219200), last), 253402300799 + 62167219200);
}

TEST(Instant, SecondsBetweenTruncatesTowardZero)
{
    struct Case {
        Instant from;
        Instant to;
        std::int64_t seconds;
        std::int64_t nanos;
    };
    // Each case gives the whole-second difference, cut toward zero, and the exact nanosecond
    // difference. From 10.5 s to 12.4 s is 1.9 s, so 1 second; the reverse is -1, not -2.
    const Case cases[] = {
        { Instant::from_unix(10), Instant::from_unix(10, 900'000'000), 0, 900'000'000 },
        { Instant::from_unix(10, 900'000'000), Instant::from_unix(10), 0, -900'000'000 },
        { Instant::from_unix(10, 500'000'000), Instant::from_unix(12, 400'000'000), 1, 1'900'000'000 },
        { Instant::from_unix(12, 400'000'000), Instant::from_unix(10, 500'000'000), -1, -1'900'000'000 },
        { Instant::from_unix(-1, 500'000'000), Instant::from_unix(1), 1, 1'500'000'000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(app::seconds_between(c.from, c.to), c.seconds);
        EXPECT_EQ(app::nanos_between(c.from, c.to), c.nanos);
    }
}

TEST(Instant, ConvertsToAndFromClockValues)
{
    // -1500000001 ns is 1.500000001 s before the epoch, which normalises to -2 s plus 499999999
    // ns.
    auto point = std::chrono::system_clock::time_point { std::chrono::nanoseconds { -1'500'000'001 } };
    Instant instant = Instant::from_time_point(point);
    EXPECT_EQ(instant, Instant::from_unix(-2, 499'999'999));
    // Converting to sys_seconds keeps the whole-second part, -2, which is the floor and not -1.
    EXPECT_EQ(instant.to_sys_seconds().time_since_epoch().count(), -2);
    EXPECT_EQ(Instant::from_sys_seconds(date::sys_seconds { std::chrono::seconds { 42 } }), Instant::from_unix(42));
}

} // namespace
