#pragma once

#include <chrono>
#include <compare>
#include <cstdint>

#include <date/date.h>

namespace app {

// A UTC instant to the nanosecond. It is kept as whole seconds since 1970-01-01T00:00:00Z plus a
// nanosecond part in 0..999999999, so every instant that RFC 3339 text can hold (years 0000 to 9999)
// fits; a single 64-bit count of nanoseconds would stop at the year 2262. Instants before 1970 have
// negative seconds and a non-negative nanosecond part, so 1969-12-31T23:59:59.5Z is (-1, 500000000).
class Instant {
public:
    static constexpr std::int32_t kNanosPerSecond = 1'000'000'000;

    // 1970-01-01T00:00:00Z.
    constexpr Instant() = default;

    // `nanoseconds` outside 0..999999999 is carried into the seconds, so any pair is accepted.
    static Instant from_unix(std::int64_t seconds, std::int64_t nanoseconds = 0);
    static Instant from_sys_seconds(date::sys_seconds seconds) { return from_unix(seconds.time_since_epoch().count()); }
    // The system clock's time points are nanosecond counts on this platform; nothing below the command
    // layer reads the clock, so this is the one door through which "now" enters.
    static Instant from_time_point(std::chrono::system_clock::time_point point);

    constexpr std::int64_t unix_seconds() const { return m_seconds; }
    constexpr std::int32_t subsecond_nanos() const { return m_nanos; }
    // The whole second the instant lies in (the fraction is dropped, as when it is written).
    date::sys_seconds to_sys_seconds() const { return date::sys_seconds { std::chrono::seconds { m_seconds } }; }

    // The instant with its fraction of a second dropped. Operations that work in whole seconds
    // (the store's effective time) cut the caller's instant with this.
    constexpr Instant whole_seconds() const { return Instant { m_seconds, 0 }; }

    Instant plus_seconds(std::int64_t seconds) const { return Instant { m_seconds + seconds, m_nanos }; }
    Instant minus_seconds(std::int64_t seconds) const { return Instant { m_seconds - seconds, m_nanos }; }
    Instant plus_nanos(std::int64_t nanoseconds) const { return from_unix(m_seconds, m_nanos + nanoseconds); }

    friend constexpr bool operator==(const Instant&, const Instant&) = default;
    friend constexpr std::strong_ordering operator<=>(const Instant&, const Instant&) = default;

private:
    constexpr Instant(std::int64_t seconds, std::int32_t nanos)
        : m_seconds(seconds)
        , m_nanos(nanos)
    {
    }

    std::int64_t m_seconds = 0;
    std::int32_t m_nanos = 0;
};

// Whole seconds from `from` to `to`, truncated toward zero: 0.9 s counts as 0 and -0.9 s as 0, so a
// running interval never counts a second before it has fully passed.
std::int64_t seconds_between(Instant from, Instant to);

// Nanoseconds from `from` to `to`. Spans longer than about 292 years do not fit and saturate.
std::int64_t nanos_between(Instant from, Instant to);

} // namespace app
