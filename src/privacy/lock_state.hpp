#pragma once

#include <string>
#include <type_traits>
#include <utility>

#include "base/result.hpp"
#include "privacy/privacy_service.hpp"
#include "privacy/privacy_status.hpp"
#include "privacy/privacy_texts.hpp"

namespace app::privacy {

// The status at monotonic instant `now`, computed on a state whose lock the caller holds. The first
// computation at or after the unlock deadline removes the deadline and raises the epoch, once; a
// passed cooldown deadline is reported as 0 but left in place.
[[nodiscard]] PrivacyStatus privacy_status_at(PrivacyState& state, MonotonicInstant now);

// The status now. Fails only with "金额保护暂不可用。" when the state lock is poisoned.
[[nodiscard]] Result<PrivacyStatus> privacy_status_now(PrivacyService& service);

// Locks the protection (ends any unlock) and raises the epoch, even when it was already locked.
[[nodiscard]] Result<PrivacyStatus> lock_view(PrivacyService& service);

// Succeeds only while unlocked; otherwise "privacy_locked: 请先解锁金额保护。".
[[nodiscard]] Result<void> require_unlocked(PrivacyService& service);

// Runs `operation` only while the protection is unlocked, holding the privacy state lock for its
// whole length, so the protection cannot expire, be locked or be reset in the middle of it. Refused
// with "privacy_locked: 请先解锁金额保护。" (or the poisoned-lock text) before `operation` is called, so
// a refused call never touches the store. `operation` takes the store lock itself (privacy lock
// first, store lock second), reads the UTC time after that, and must not call back into this
// service. Its result, a Result<T>, is passed on unchanged.
template<typename Operation>
auto run_unlocked(PrivacyService& service, Operation&& operation) -> std::invoke_result_t<Operation&>
{
    auto guard = service.state().lock();
    if (!guard)
        return fail(std::move(guard.error()));
    if (!privacy_status_at(**guard, service.now()).unlocked)
        return fail(std::string(kLockedText));
    return operation();
}

} // namespace app::privacy
