/*
 * Holds one wall and one monotonic time point under a single mutex, so a reader never sees advance
 * move one clock without the other. The wall clock starts at a fixed instant; the monotonic clock
 * starts at its epoch, being default-constructed.
 */
#include "platform/fake/fake_clock.hpp"

namespace app::platform::fake {

namespace {

// 2026-03-02T01:00:00Z, a Monday morning in China: a plain working day.
constexpr std::chrono::seconds kDefaultWallSinceEpoch { 1772413200 };

} // namespace

FakeClock::FakeClock()
    : m_wall(kDefaultWallSinceEpoch)
{
}

WallTime FakeClock::now_utc() const
{
    std::lock_guard lock(m_mutex);
    return m_wall;
}

MonoTime FakeClock::now_monotonic() const
{
    std::lock_guard lock(m_mutex);
    return m_mono;
}

void FakeClock::advance(std::chrono::milliseconds duration)
{
    std::lock_guard lock(m_mutex);
    // Both clocks move by the same amount, so 1500 ms of advance adds 1500 ms to each.
    m_mono += duration;
    m_wall += duration;
}

void FakeClock::set_utc(WallTime when)
{
    std::lock_guard lock(m_mutex);
    // Only the wall clock changes, so timers that wait on monotonic time come due no sooner and no
    // later.
    m_wall = when;
}

void FakeClock::shift_utc(std::chrono::milliseconds offset)
{
    std::lock_guard lock(m_mutex);
    m_wall += offset;
}

void FakeClock::set_monotonic(MonoTime when)
{
    std::lock_guard lock(m_mutex);
    m_mono = when;
}

} // namespace app::platform::fake
