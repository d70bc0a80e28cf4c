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

void FakeClock::sleep_for(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_mutex);
    const MonoTime deadline = m_mono + duration;
    ++m_sleepers;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return m_released || m_mono >= deadline; });
    --m_sleepers;
    m_changed.notify_all();
}

void FakeClock::advance(std::chrono::milliseconds duration)
{
    {
        std::lock_guard lock(m_mutex);
        m_mono += duration;
        m_wall += duration;
    }
    m_changed.notify_all();
}

void FakeClock::set_utc(WallTime when)
{
    std::lock_guard lock(m_mutex);
    m_wall = when;
}

void FakeClock::shift_utc(std::chrono::milliseconds offset)
{
    std::lock_guard lock(m_mutex);
    m_wall += offset;
}

void FakeClock::set_monotonic(MonoTime when)
{
    {
        std::lock_guard lock(m_mutex);
        m_mono = when;
    }
    m_changed.notify_all();
}

void FakeClock::release_sleepers()
{
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
    }
    m_changed.notify_all();
}

int FakeClock::sleepers() const
{
    std::lock_guard lock(m_mutex);
    return m_sleepers;
}

bool FakeClock::wait_for_sleepers(int count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_sleepers >= count; });
}

} // namespace app::platform::fake
