#pragma once

#include <chrono>

namespace app::platform {

using WallTime = std::chrono::system_clock::time_point;
using MonoTime = std::chrono::steady_clock::time_point;

// The two clocks of the program. Stored and sent instants come from the wall clock, which the
// user or the network may move; ages, pacing and unlock durations come from the monotonic clock,
// which never jumps. Every member may be called from any thread; the main loop's timers
// (`MainThread::post_after`) run on the monotonic clock, so a test clock drives them too.
class Clock {
public:
    virtual ~Clock() = default;

    [[nodiscard]] virtual WallTime now_utc() const = 0;
    [[nodiscard]] virtual MonoTime now_monotonic() const = 0;
};

// The real clocks of the operating system.
class SystemClock final : public Clock {
public:
    [[nodiscard]] WallTime now_utc() const override;
    [[nodiscard]] MonoTime now_monotonic() const override;
};

} // namespace app::platform
