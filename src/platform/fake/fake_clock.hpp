#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/clock.hpp"

namespace app::platform::fake {

// Virtual wall and monotonic clocks that move only when the test says so.
//
// advance() moves both together, as real time does; set_utc() and shift_utc() move the wall clock
// alone, as a user or a time server does. sleep_for() blocks the calling thread until the virtual
// monotonic time reaches its deadline, so a real thread loop driven by this clock ticks exactly
// when the test advances time; release_sleepers() lets every sleep return at once (for shut-down).
class FakeClock final : public Clock {
public:
    // Starts at 2026-03-02T01:00:00Z on the wall clock and at zero on the monotonic clock.
    FakeClock();

    [[nodiscard]] WallTime now_utc() const override;
    [[nodiscard]] MonoTime now_monotonic() const override;
    void sleep_for(std::chrono::milliseconds duration) override;

    void advance(std::chrono::milliseconds duration);
    void set_utc(WallTime when);
    void shift_utc(std::chrono::milliseconds offset);
    void set_monotonic(MonoTime when); // Never backwards in a real system; tests may still need it.
    void release_sleepers();

    // The number of threads blocked in sleep_for right now, so a test can wait for a loop to settle.
    [[nodiscard]] int sleepers() const;
    // Waits (in real time, at most `timeout`) until `count` threads sleep; returns whether they do.
    [[nodiscard]] bool wait_for_sleepers(int count, std::chrono::milliseconds timeout) const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    WallTime m_wall;
    MonoTime m_mono;
    int m_sleepers = 0;
    bool m_released = false;
};

} // namespace app::platform::fake
