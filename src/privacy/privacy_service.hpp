#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/poison_mutex.hpp"
#include "base/random.hpp"
#include "base/result.hpp"
#include "privacy/argon2_hash.hpp"
#include "privacy/monotonic_clock.hpp"
#include "privacy/privacy_texts.hpp"
#include "sql/database.hpp"

namespace app::privacy {

inline constexpr std::chrono::seconds kUnlockDuration { 300 };

// The one row of the security database, mirrored in memory.
struct PrivacyVault {
    std::string password_hash;
    std::string recovery_hash;
    // 1 after setup; raised by every change of password and every recovery.
    std::uint64_t revision = 0;
    // Failed checks since the last successful one; stops at the maximum instead of wrapping.
    std::uint32_t failures = 0;
};

// Everything the protection knows. Only touched while the service's state lock is held, and every
// read or write of the security database happens under that lock too.
struct PrivacyState {
    sql::Connection connection;
    // None: no view password has been set, and the protection counts as locked everywhere.
    std::optional<PrivacyVault> vault;
    std::optional<MonotonicInstant> unlock_until;
    std::optional<MonotonicInstant> cooldown_until;
    // Not stored: every program run starts at 0.
    std::uint64_t epoch = 0;
};

// The parts of the protection that tests replace: the clock, the cost of hashing, the random source
// and the hash check. The program uses the defaults.
struct PrivacyOptions {
    MonotonicClock clock = steady_now;
    Argon2Params hashing = kViewPasswordHashing;
    RandomSource random = [](std::span<std::uint8_t> out) { return secure_random_bytes(out); };
    std::function<bool(std::string_view phc, std::string_view secret)> verify = verify_secret;
};

// The privacy protection: its state behind one lock, and a second lock that makes the credential
// operations (setup, unlock, change, recovery) strictly one at a time. Lock order: verify lock, then
// state lock, then the store lock; nothing takes a privacy lock while holding the store lock, and no
// code takes the verify lock while holding the state lock.
class PrivacyService {
public:
    PrivacyService(PrivacyState state, PrivacyOptions options);
    PrivacyService(const PrivacyService&) = delete;
    PrivacyService& operator=(const PrivacyService&) = delete;

    PoisonMutex<PrivacyState>& state() { return m_state; }
    PoisonMutex<>& verify_lock() { return m_verify_lock; }
    const PrivacyOptions& options() const { return m_options; }
    MonotonicInstant now() const { return m_options.clock(); }

private:
    PrivacyOptions m_options;
    PoisonMutex<PrivacyState> m_state;
    PoisonMutex<> m_verify_lock;
};

// Opens (creating when missing) the security database at `path` and loads its row. A damaged row or
// damaged hash stops the open with its text instead of being taken as "not configured", so the
// protection cannot be removed by damaging the file. A stored failure count of 5 or more starts its
// cooldown again, at full length, from the moment of opening.
[[nodiscard]] Result<std::unique_ptr<PrivacyService>> open_privacy_service(
    const std::string& path, PrivacyOptions options = {});

// Writes the row and, only once that succeeded, replaces the in-memory vault, so memory and file
// always agree. Fails with "金额保护设置无法保存。". Call with the state lock held.
//
// The write is a transaction that first checks the stored row still equals the vault in memory. When
// another process changed it in the meantime, nothing is written: memory takes the stored row (a
// changed password also locks, raising the epoch) and the save fails with `changed_text`, so a lost
// race never overwrites an answered change.
[[nodiscard]] Result<void> save_vault(
    PrivacyState& state, PrivacyVault vault, std::string_view changed_text = kStateChangedVerifyText);

} // namespace app::privacy
