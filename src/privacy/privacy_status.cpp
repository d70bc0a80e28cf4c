/*
 * Turns remaining durations and failure counts into the whole seconds shown to pages, and writes
 * the status record as JSON.
 */
#include "privacy/privacy_status.hpp"

#include <algorithm>

#include "privacy/privacy_records_json.hpp"

namespace app::privacy {

std::uint64_t rounded_up_seconds(std::chrono::nanoseconds remaining)
{
    auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(remaining).count();
    if (milliseconds <= 0)
        return 0;
    return (static_cast<std::uint64_t>(milliseconds) + 999) / 1000;
}

std::uint64_t cooldown_seconds_for(std::uint32_t failures)
{
    if (failures < 5)
        return 0;
    // Example: 12 failures give (12 - 5) / 5 = 1, so 30 << 1 = 60 s. The step stops at 4, where 30
    // << 4 = 480 is capped to 300.
    std::uint32_t step = std::min((failures - 5) / 5, 4U);
    return std::min<std::uint64_t>(30ULL << step, 300);
}

std::string write_privacy_status(const PrivacyStatus& status)
{
    return json::write_record(status);
}

} // namespace app::privacy
