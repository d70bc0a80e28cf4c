#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/secret_string.hpp"
#include "privacy/privacy_service.hpp"
#include "privacy/privacy_status.hpp"

namespace app::privacy {

// Which stored hash a typed credential is checked against.
enum class CredentialKind { Password, RecoveryCode };

// Reply of setup, change of password and recovery: the status right after the operation and the
// new recovery code, shown to the user this once and kept nowhere.
struct RecoveryCodeReply {
    PrivacyStatus privacy;
    SecretString recovery_code;
};

// What a successful check saw when it began; the caller acts only if nothing changed since.
struct CheckedView {
    std::uint64_t epoch = 0;
    std::uint64_t revision = 0;
};

// Checks a typed password or recovery code, counting failures with a growing cooldown. The state
// lock is released while Argon2 runs; afterwards any lock, unlock, expiry, setup, change or recovery
// in between fails the check with "保护状态已变化，请重新验证。" and nothing is counted. The failure count
// is written to the file before the caller sees the result. Call with the verify lock held.
[[nodiscard]] Result<CheckedView> verify_credential(
    PrivacyService& service, std::string_view input, CredentialKind kind);

// Sets the first view password and unlocks for 300 seconds. Every operation here takes its secrets
// by value; they wipe themselves when the operation returns, on every path.
[[nodiscard]] Result<RecoveryCodeReply> setup_view_password(
    PrivacyService& service, SecretString password, SecretString confirmation);

// Unlocks for 300 seconds (anew when already unlocked). The password rule is not applied: whatever
// was typed is simply checked.
[[nodiscard]] Result<PrivacyStatus> unlock_view(PrivacyService& service, SecretString password);

// Changes the password (credential = the current password) or recovers (credential = the recovery
// code): new hashes, a new recovery code, revision + 1, failures and cooldown cleared, and the
// protection locked. The new password's rule is checked before the credential, so a badly formed new
// password never costs a failure.
[[nodiscard]] Result<RecoveryCodeReply> reset_view_password(PrivacyService& service, SecretString credential,
    SecretString new_password, SecretString confirmation, CredentialKind kind);

// Receives the status after every credential attempt, successful or not, so pages see a new
// cooldown at once. The command layer passes its `privacy_changed` sender.
using PrivacyChangedSink = std::function<void(const PrivacyStatus&)>;

// Bodies of the deferred credential commands, run on the pool for blocking work (each hash costs
// 64 MiB and three passes, never on the main thread). Each runs its operation, then sends the
// current status when it can be read, and returns the operation's result unchanged.
[[nodiscard]] Result<RecoveryCodeReply> run_setup_privacy(
    PrivacyService& service, const PrivacyChangedSink& notify, SecretString password, SecretString confirmation);
[[nodiscard]] Result<PrivacyStatus> run_unlock_privacy(
    PrivacyService& service, const PrivacyChangedSink& notify, SecretString password);
[[nodiscard]] Result<RecoveryCodeReply> run_recover_privacy(PrivacyService& service, const PrivacyChangedSink& notify,
    SecretString recovery_code, SecretString new_password, SecretString confirmation);
[[nodiscard]] Result<RecoveryCodeReply> run_change_privacy_password(PrivacyService& service,
    const PrivacyChangedSink& notify, SecretString current_password, SecretString new_password,
    SecretString confirmation);

// {"privacy":…,"recoveryCode":"…"}, compact.
[[nodiscard]] std::string write_recovery_code_reply(const RecoveryCodeReply& reply);

} // namespace app::privacy
