/*
 * Derives the protection's status from the shared state and builds the lock operations on it.
 * Every function here takes the state lock and goes through privacy_status_at, which is also where
 * an expired unlock is found and turned into a lock.
 */
#include "privacy/lock_state.hpp"

namespace app::privacy {

PrivacyStatus privacy_status_at(PrivacyState& state, MonotonicInstant now)
{
    PrivacyStatus status;
    // At exactly the deadline the unlock already counts as expired.
    if (state.unlock_until && now >= *state.unlock_until) {
        // An expired unlock counts as locked from its deadline on; whichever computation notices it
        // first tells the pages through the epoch.
        state.unlock_until.reset();
        ++state.epoch;
    } else if (state.unlock_until) {
        status.unlocked = true;
        status.remaining_seconds = rounded_up_seconds(*state.unlock_until - now);
    }
    if (state.cooldown_until)
        status.retry_after_seconds = rounded_up_seconds(*state.cooldown_until - now);
    status.configured = state.vault.has_value();
    status.epoch = state.epoch;
    return status;
}

Result<PrivacyStatus> privacy_status_now(PrivacyService& service)
{
    APP_ASSIGN_OR_RETURN(auto guard, service.state().lock());
    return privacy_status_at(*guard, service.now());
}

Result<PrivacyStatus> lock_view(PrivacyService& service)
{
    APP_ASSIGN_OR_RETURN(auto guard, service.state().lock());
    guard->unlock_until.reset();
    // Raised even when already locked, so pages always see the lock request.
    ++guard->epoch;
    return privacy_status_at(*guard, service.now());
}

Result<void> require_unlocked(PrivacyService& service)
{
    APP_ASSIGN_OR_RETURN(PrivacyStatus status, privacy_status_now(service));
    // Expiry is checked through the status, so an unlock at its deadline is refused here.
    if (!status.unlocked)
        return fail(std::string(kLockedText));
    return {};
}

} // namespace app::privacy
