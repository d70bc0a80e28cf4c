#pragma once

#include <chrono>
#include <functional>

namespace app::privacy {

// The lock state runs on monotonic time: a wall-clock change must neither extend an unlock nor cut
// a cooldown short. The clock is injected so tests can step through deadlines exactly.
using MonotonicInstant = std::chrono::steady_clock::time_point;
using MonotonicClock = std::function<MonotonicInstant()>;

inline MonotonicInstant steady_now()
{
    return std::chrono::steady_clock::now();
}

} // namespace app::privacy
