#include "platform/clock.hpp"

#include <thread>

namespace app::platform {

WallTime SystemClock::now_utc() const
{
    return std::chrono::system_clock::now();
}

MonoTime SystemClock::now_monotonic() const
{
    return std::chrono::steady_clock::now();
}

void SystemClock::sleep_for(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}

} // namespace app::platform
