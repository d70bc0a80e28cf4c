/*
 * Builds normalized instants and measures spans between them. from_unix folds any nanosecond count
 * into the seconds. The two span functions subtract the seconds and nanosecond parts separately,
 * so the endpoints never need one 64-bit nanosecond total.
 */
#include "base/time/instant.hpp"

#include <limits>

namespace app {

Instant Instant::from_unix(std::int64_t seconds, std::int64_t nanoseconds)
{
    seconds += nanoseconds / kNanosPerSecond;
    // Division truncates toward zero, so -1500000000 ns gives seconds -1 and remainder -500000000;
    // the step below turns that into (-2, 500000000).
    nanoseconds %= kNanosPerSecond;
    if (nanoseconds < 0) {
        nanoseconds += kNanosPerSecond;
        --seconds;
    }
    return Instant { seconds, static_cast<std::int32_t>(nanoseconds) };
}

Instant Instant::from_time_point(std::chrono::system_clock::time_point point)
{
    auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(point.time_since_epoch()).count();
    return from_unix(0, nanos);
}

std::int64_t seconds_between(Instant from, Instant to)
{
    std::int64_t seconds = to.unix_seconds() - from.unix_seconds();
    std::int32_t nanos = to.subsecond_nanos() - from.subsecond_nanos();
    // Normalise so that both parts carry the same sign, then dropping the nanoseconds truncates toward zero.
    if (seconds > 0 && nanos < 0)
        --seconds;
    else if (seconds < 0 && nanos > 0)
        ++seconds;
    return seconds;
}

std::int64_t nanos_between(Instant from, Instant to)
{
    // One second is kept in reserve so the nanosecond difference added at the end, within
    // ±999999999, cannot overflow after the multiplication.
    constexpr std::int64_t kMaxSeconds = std::numeric_limits<std::int64_t>::max() / Instant::kNanosPerSecond - 1;
    std::int64_t seconds = to.unix_seconds() - from.unix_seconds();
    if (seconds > kMaxSeconds)
        return std::numeric_limits<std::int64_t>::max();
    if (seconds < -kMaxSeconds)
        return std::numeric_limits<std::int64_t>::min();
    return seconds * Instant::kNanosPerSecond + (to.subsecond_nanos() - from.subsecond_nanos());
}

} // namespace app
