#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace app::privacy {

// What every page is told about the protection. Written with its keys in exactly this order:
// configured, unlocked, remainingSeconds, epoch, retryAfterSeconds.
struct PrivacyStatus {
    bool configured = false;
    bool unlocked = false;
    std::uint64_t remaining_seconds = 0;
    // Rises by one with every change of the lock state, so pages notice a change they missed.
    std::uint64_t epoch = 0;
    std::uint64_t retry_after_seconds = 0;

    bool operator==(const PrivacyStatus&) const = default;
};

// A remaining duration as shown to the user: truncated to whole milliseconds, then rounded up to
// whole seconds, so 0.4 s shows as 1 and less than a millisecond as 0. Negative durations are 0.
[[nodiscard]] std::uint64_t rounded_up_seconds(std::chrono::nanoseconds remaining);

// Seconds of cooldown after `failures` failed checks: none below 5, then 30 s doubling every five
// further failures, at most 300 s (5-9 → 30, 10-14 → 60, 15-19 → 120, 20-24 → 240, 25+ → 300).
[[nodiscard]] std::uint64_t cooldown_seconds_for(std::uint32_t failures);

// The compact JSON text of the status, keys in the order above.
[[nodiscard]] std::string write_privacy_status(const PrivacyStatus& status);
// The same text, for the commands that reply with the bare status.
[[nodiscard]] inline std::string privacy_status_to_text(const PrivacyStatus& status)
{
    return write_privacy_status(status);
}

} // namespace app::privacy
