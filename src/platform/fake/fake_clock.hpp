#pragma once

#include <chrono>
#include <mutex>

#include "platform/clock.hpp"

namespace app::platform::fake {

// Virtual wall and monotonic clocks that move only when the test says so.
//
// advance() moves both together, as real time does; set_utc() and shift_utc() move the wall clock
// alone, as a user or a time server does. The fake main loop's timers come due on the monotonic
// clock, so a test that advances it and drains the loop runs exactly the timers whose time came.
class FakeClock final : public Clock {
public:
    // Starts at 2026-03-02T01:00:00Z on the wall clock and at zero on the monotonic clock.
    FakeClock();

    [[nodiscard]] WallTime now_utc() const override;
    [[nodiscard]] MonoTime now_monotonic() const override;

    void advance(std::chrono::milliseconds duration);
    void set_utc(WallTime when);
    void shift_utc(std::chrono::milliseconds offset);
    void set_monotonic(MonoTime when); // Never backwards in a real system; tests may still need it.

private:
    mutable std::mutex m_mutex;
    WallTime m_wall;
    MonoTime m_mono;
};

} // namespace app::platform::fake
