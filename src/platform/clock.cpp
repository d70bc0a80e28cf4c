/*
 * Reads the operating system's wall and steady clocks directly, with no caching or adjustment.
 */
#include "platform/clock.hpp"

namespace app::platform {

WallTime SystemClock::now_utc() const
{
    return std::chrono::system_clock::now();
}

MonoTime SystemClock::now_monotonic() const
{
    return std::chrono::steady_clock::now();
}

} // namespace app::platform
