/*
 * Implements the credential operations: checking a typed password or recovery code with failure
 * counting and cooldown, first setup, unlock, and change or recovery. Each public operation except
 * verify_credential takes the verify lock for its whole run, which serialises attempts. It copies
 * what it needs under the state lock and releases that lock while Argon2 runs. It then retakes the
 * lock and goes on only if the epoch and the vault revision are unchanged. Every write goes
 * through save_vault, which refuses when the stored row changed elsewhere. The run_* wrappers send
 * the status after each attempt.
 */
#include "privacy/credentials.hpp"

#include <limits>
#include <utility>

#include "privacy/lock_state.hpp"
#include "privacy/password_rule.hpp"
#include "privacy/privacy_records_json.hpp"
#include "privacy/privacy_texts.hpp"
#include "privacy/recovery_code.hpp"

namespace app::privacy {

namespace {

struct CheckInput {
    std::string expected_hash;
    CheckedView view;
    std::uint32_t failures = 0;
};

bool unchanged_since(const PrivacyState& state, const CheckedView& view)
{
    // The epoch catches lock, unlock and expiry. The revision catches a credential change. A vault
    // that has disappeared also counts as a change.
    return state.epoch == view.epoch && state.vault && state.vault->revision == view.revision;
}

// Copies what a check needs and releases the state lock before the caller hashes.
Result<CheckInput> begin_check(PrivacyService& service, CredentialKind kind)
{
    APP_ASSIGN_OR_RETURN(auto state, service.state().lock());
    // Computing the status may end an expired unlock and raise the epoch, so the recorded epoch
    // already includes that change.
    PrivacyStatus status = privacy_status_at(*state, service.now());
    // A running cooldown refuses before any hashing, so the refused attempt is not counted as a
    // failure.
    if (status.retry_after_seconds != 0)
        return fail(
            std::string(kCooldownPrefix) + ": 请在" + std::to_string(status.retry_after_seconds) + "秒后再试。");
    if (!state->vault)
        return fail(std::string(kNotConfiguredText));
    const PrivacyVault& vault = *state->vault;
    return CheckInput {
        kind == CredentialKind::Password ? vault.password_hash : vault.recovery_hash,
        CheckedView { status.epoch, vault.revision },
        vault.failures,
    };
}

struct NewCredentials {
    SecretString recovery_code;
    std::string password_hash;
    std::string recovery_hash;
};

// The slow part of setup, change and recovery; runs without the state lock.
Result<NewCredentials> make_credentials(PrivacyService& service, std::string_view password)
{
    const PrivacyOptions& options = service.options();
    // Both secrets are made before anything is stored; any failure returns with the vault
    // untouched. The recovery code is hashed in its normalised form, the same form
    // verify_credential hashes.
    APP_ASSIGN_OR_RETURN(SecretString code, generate_recovery_code(options.random));
    APP_ASSIGN_OR_RETURN(std::string password_hash, hash_secret(password, options.hashing, options.random));
    SecretString normalized = normalize_recovery_code(code.view());
    APP_ASSIGN_OR_RETURN(std::string recovery_hash, hash_secret(normalized.view(), options.hashing, options.random));
    return NewCredentials { std::move(code), std::move(password_hash), std::move(recovery_hash) };
}

template<typename T> Result<T> notify_after(PrivacyService& service, const PrivacyChangedSink& notify, Result<T> result)
{
    // The status is sent whether the operation failed or succeeded. It is skipped only when the
    // status cannot be read or the sink is empty.
    if (auto status = privacy_status_now(service); status && notify)
        notify(*status);
    return result;
}

} // namespace

Result<CheckedView> verify_credential(PrivacyService& service, std::string_view input, CredentialKind kind)
{
    APP_ASSIGN_OR_RETURN(CheckInput check, begin_check(service, kind));

    SecretString prepared = kind == CredentialKind::RecoveryCode ? normalize_recovery_code(input) : SecretString(input);
    // The injected verifier runs with no lock held; this is the slow step.
    bool matched = service.options().verify(check.expected_hash, prepared.view());

    APP_ASSIGN_OR_RETURN(auto state, service.state().lock());
    // Any change during hashing aborts before the failure count is touched.
    if (!unchanged_since(*state, check.view))
        return fail(std::string(kStateChangedVerifyText));

    // This works on a copy: save_vault compares the stored row with the unchanged state->vault and
    // only adopts the copy once the write commits.
    PrivacyVault vault = *state->vault;
    if (matched) {
        state->cooldown_until.reset();
        // Written on every match, so the file never keeps a stale count.
        vault.failures = 0;
        APP_TRY(save_vault(*state, std::move(vault)));
        return check.view;
    }

    // The count saturates at the maximum instead of wrapping to 0, which would otherwise lift the
    // cooldown.
    std::uint32_t failures = check.failures;
    if (failures != std::numeric_limits<std::uint32_t>::max())
        ++failures;
    std::uint64_t cooldown = cooldown_seconds_for(failures);
    vault.failures = failures;
    // The count is saved before any cooldown is set. If the save fails, the error returns and the
    // cooldown stays as it was.
    APP_TRY(save_vault(*state, std::move(vault)));
    if (cooldown != 0) {
        state->cooldown_until = service.now() + std::chrono::seconds(cooldown);
        return fail(std::string(kCooldownPrefix) + ": 验证未通过，请在" + std::to_string(cooldown) + "秒后再试。 ");
    }
    // A count with no cooldown clears any earlier deadline.
    state->cooldown_until.reset();
    return fail(std::string(kWrongCredentialText));
}

Result<RecoveryCodeReply> setup_view_password(PrivacyService& service, SecretString password, SecretString confirmation)
{
    APP_TRY(check_password_rule(password.view(), confirmation.view()));
    // The rule check comes first, so a malformed password fails without waiting for the verify
    // lock.
    APP_ASSIGN_OR_RETURN(auto verify_guard, service.verify_lock().lock());

    std::uint64_t epoch = 0;
    {
        APP_ASSIGN_OR_RETURN(auto state, service.state().lock());
        if (state->vault)
            return fail(std::string(kAlreadyConfiguredText));
        // The epoch is read through the status, so an expiry noticed here is already included.
        epoch = privacy_status_at(*state, service.now()).epoch;
    }

    APP_ASSIGN_OR_RETURN(NewCredentials fresh, make_credentials(service, password.view()));

    APP_ASSIGN_OR_RETURN(auto state, service.state().lock());
    // A vault that appeared in the meantime, or any lock or unlock during hashing, aborts the
    // setup without writing.
    if (state->vault || state->epoch != epoch)
        return fail(std::string(kStateChangedSetupText));
    // Revision 1 and no failures; if another process wrote the row first, the failure carries the
    // setup-changed text.
    APP_TRY(save_vault(*state, PrivacyVault { std::move(fresh.password_hash), std::move(fresh.recovery_hash), 1, 0 },
        kStateChangedSetupText));
    MonotonicInstant now = service.now();
    // The epoch is raised only after the write succeeds, so a failed save leaves the pages' view
    // unchanged.
    ++state->epoch;
    state->unlock_until = now + kUnlockDuration;
    return RecoveryCodeReply { privacy_status_at(*state, now), std::move(fresh.recovery_code) };
}

Result<PrivacyStatus> unlock_view(PrivacyService& service, SecretString password)
{
    APP_ASSIGN_OR_RETURN(auto verify_guard, service.verify_lock().lock());
    APP_ASSIGN_OR_RETURN(CheckedView seen, verify_credential(service, password.view(), CredentialKind::Password));

    APP_ASSIGN_OR_RETURN(auto state, service.state().lock());
    // verify_credential released the state lock after saving the reset count. That save keeps the
    // revision, so only a real change fails here.
    if (!unchanged_since(*state, seen))
        return fail(std::string(kStateChangedVerifyText));
    MonotonicInstant now = service.now();
    state->unlock_until = now + kUnlockDuration;
    ++state->epoch;
    return privacy_status_at(*state, now);
}

Result<RecoveryCodeReply> reset_view_password(PrivacyService& service, SecretString credential,
    SecretString new_password, SecretString confirmation, CredentialKind kind)
{
    APP_TRY(check_password_rule(new_password.view(), confirmation.view()));
    APP_ASSIGN_OR_RETURN(auto verify_guard, service.verify_lock().lock());
    APP_ASSIGN_OR_RETURN(CheckedView seen, verify_credential(service, credential.view(), kind));

    // New hashes are made only after the credential matched, and with no state lock held.
    APP_ASSIGN_OR_RETURN(NewCredentials fresh, make_credentials(service, new_password.view()));

    APP_ASSIGN_OR_RETURN(auto state, service.state().lock());
    if (!unchanged_since(*state, seen))
        return fail(std::string(kStateChangedVerifyText));
    APP_TRY(save_vault(*state,
        PrivacyVault {
            std::move(fresh.password_hash), std::move(fresh.recovery_hash), state->vault->revision + 1, 0 }));
    // A new password or a recovery always ends with the protection locked.
    state->cooldown_until.reset();
    state->unlock_until.reset();
    ++state->epoch;
    return RecoveryCodeReply { privacy_status_at(*state, service.now()), std::move(fresh.recovery_code) };
}

Result<RecoveryCodeReply> run_setup_privacy(
    PrivacyService& service, const PrivacyChangedSink& notify, SecretString password, SecretString confirmation)
{
    // All four wrappers move their secrets into the operation and report the status afterwards.
    return notify_after(service, notify, setup_view_password(service, std::move(password), std::move(confirmation)));
}

Result<PrivacyStatus> run_unlock_privacy(
    PrivacyService& service, const PrivacyChangedSink& notify, SecretString password)
{
    return notify_after(service, notify, unlock_view(service, std::move(password)));
}

Result<RecoveryCodeReply> run_recover_privacy(PrivacyService& service, const PrivacyChangedSink& notify,
    SecretString recovery_code, SecretString new_password, SecretString confirmation)
{
    return notify_after(service, notify,
        reset_view_password(service, std::move(recovery_code), std::move(new_password), std::move(confirmation),
            CredentialKind::RecoveryCode));
}

Result<RecoveryCodeReply> run_change_privacy_password(PrivacyService& service, const PrivacyChangedSink& notify,
    SecretString current_password, SecretString new_password, SecretString confirmation)
{
    return notify_after(service, notify,
        reset_view_password(service, std::move(current_password), std::move(new_password), std::move(confirmation),
            CredentialKind::Password));
}

std::string write_recovery_code_reply(const RecoveryCodeReply& reply)
{
    return json::write_record(reply);
}

} // namespace app::privacy
