#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

// Arithmetic of window sizes and positions in physical pixels, shared by the pet, the hover panel and
// the reminder window: a size or gap scaled from logical pixels, sums that saturate instead of
// wrapping, and a coordinate kept inside a monitor's work area.
namespace app::shell {

// A logical length at `scale`: halves round away from zero, negative or not a number gives 0, and the
// result saturates at the unsigned 32-bit limit.
inline std::uint32_t scaled_u32(double logical, double scale)
{
    const double value = std::round(logical * scale);
    if (!(value > 0))
        return 0;
    if (value >= 4294967295.0)
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

// The same for a signed length (a gap): not a number gives 0, the result saturates both ways.
inline std::int32_t scaled_i32(double logical, double scale)
{
    const double value = std::round(logical * scale);
    if (std::isnan(value))
        return 0;
    return static_cast<std::int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

inline std::int32_t saturate(std::int64_t value)
{
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The area's start when the value lies before it, else the smaller of the value and the far end of
// the area less the window.
inline std::int32_t clamp_into(std::int32_t value, std::int32_t start, std::uint32_t area, std::uint32_t window)
{
    if (value < start)
        return start;
    return std::min(value, saturate(std::int64_t { start } + (area > window ? area - window : 0)));
}

} // namespace app::shell
