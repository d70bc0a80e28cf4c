// Commands of the privacy protection: its status and lock, answered at once, and the four
// credential commands, whose Argon2 hashing runs on the blocking pool and never on the main thread.

#include <string>
#include <string_view>
#include <utility>

#include "lib/command_bodies.hpp"
#include "lib/events.hpp"
#include "privacy/credentials.hpp"
#include "privacy/lock_state.hpp"
#include "privacy/privacy_service.hpp"

namespace app::lib {

namespace {

// What the page is told when a credential job ends abnormally; nothing of the job's own failure is
// passed on.
constexpr std::string_view kSetupNotCompleted = "密码设置未完成，请重试。";
constexpr std::string_view kUnlockNotCompleted = "密码验证未完成，请重试。";
constexpr std::string_view kRecoverNotCompleted = "恢复未完成，请重试。";
constexpr std::string_view kChangeNotCompleted = "密码修改未完成，请重试。";

Result<privacy::PrivacyService*> privacy_service(App& app, const CommandCall& call)
{
    return call.service<privacy::PrivacyService>(app, "privacy");
}

privacy::PrivacyChangedSink privacy_changed_sink(App& app)
{
    return [&app](const privacy::PrivacyStatus& status) { emit_privacy_changed(app, status); };
}

std::string recovery_reply_text(const privacy::RecoveryCodeReply& reply)
{
    return privacy::write_recovery_code_reply(reply);
}

struct SetupArgs {
    privacy::PrivacyService* service;
    SecretString password;
    SecretString confirmation;
};

Result<SetupArgs> read_setup_args(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(SecretString password, call.args.secret("password"));
    APP_ASSIGN_OR_RETURN(SecretString confirmation, call.args.secret("confirmation"));
    APP_ASSIGN_OR_RETURN(privacy::PrivacyService * service, privacy_service(app, call));
    return SetupArgs { service, std::move(password), std::move(confirmation) };
}

struct UnlockArgs {
    privacy::PrivacyService* service;
    SecretString password;
};

Result<UnlockArgs> read_unlock_args(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(SecretString password, call.args.secret("password"));
    APP_ASSIGN_OR_RETURN(privacy::PrivacyService * service, privacy_service(app, call));
    return UnlockArgs { service, std::move(password) };
}

// Recovery and change of password: the credential (recovery code or current password) first,
// then the new password and its confirmation.
struct ResetArgs {
    privacy::PrivacyService* service;
    SecretString credential;
    SecretString new_password;
    SecretString confirmation;
};

Result<ResetArgs> read_reset_args(App& app, CommandCall& call, std::string_view credential_key)
{
    APP_ASSIGN_OR_RETURN(SecretString credential, call.args.secret(credential_key));
    APP_ASSIGN_OR_RETURN(SecretString new_password, call.args.secret("newPassword"));
    APP_ASSIGN_OR_RETURN(SecretString confirmation, call.args.secret("confirmation"));
    APP_ASSIGN_OR_RETURN(privacy::PrivacyService * service, privacy_service(app, call));
    return ResetArgs { service, std::move(credential), std::move(new_password), std::move(confirmation) };
}

} // namespace

Result<std::string> handle_get_privacy_status(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(privacy::PrivacyService * service, privacy_service(app, call));
    APP_ASSIGN_OR_RETURN(privacy::PrivacyStatus status, privacy::privacy_status_now(*service));
    emit_privacy_changed(app, status);
    return privacy::write_privacy_status(status);
}

Result<std::string> handle_lock_privacy(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(privacy::PrivacyService * service, privacy_service(app, call));
    APP_ASSIGN_OR_RETURN(privacy::PrivacyStatus status, privacy::lock_view(*service));
    emit_privacy_changed(app, status);
    return privacy::write_privacy_status(status);
}

asio::awaitable<Result<std::string>> handle_setup_privacy(App& app, CommandCall call)
{
    Result<SetupArgs> args = read_setup_args(app, call);
    if (!args)
        co_return fail(std::move(args.error()));
    auto job = [&app, args = std::move(*args)]() mutable -> Result<std::string> {
        return privacy::run_setup_privacy(
            *args.service, privacy_changed_sink(app), std::move(args.password), std::move(args.confirmation))
            .map(recovery_reply_text);
    };
    auto done = co_await app.runtime().run_blocking(job);
    co_return runtime::completed_or(std::move(done), kSetupNotCompleted);
}

asio::awaitable<Result<std::string>> handle_unlock_privacy(App& app, CommandCall call)
{
    Result<UnlockArgs> args = read_unlock_args(app, call);
    if (!args)
        co_return fail(std::move(args.error()));
    auto job = [&app, args = std::move(*args)]() mutable -> Result<std::string> {
        return privacy::run_unlock_privacy(*args.service, privacy_changed_sink(app), std::move(args.password))
            .map([](const privacy::PrivacyStatus& status) { return privacy::write_privacy_status(status); });
    };
    auto done = co_await app.runtime().run_blocking(job);
    co_return runtime::completed_or(std::move(done), kUnlockNotCompleted);
}

asio::awaitable<Result<std::string>> handle_recover_privacy(App& app, CommandCall call)
{
    Result<ResetArgs> args = read_reset_args(app, call, "recoveryCode");
    if (!args)
        co_return fail(std::move(args.error()));
    auto job = [&app, args = std::move(*args)]() mutable -> Result<std::string> {
        return privacy::run_recover_privacy(*args.service, privacy_changed_sink(app), std::move(args.credential),
            std::move(args.new_password), std::move(args.confirmation))
            .map(recovery_reply_text);
    };
    auto done = co_await app.runtime().run_blocking(job);
    co_return runtime::completed_or(std::move(done), kRecoverNotCompleted);
}

asio::awaitable<Result<std::string>> handle_change_privacy_password(App& app, CommandCall call)
{
    Result<ResetArgs> args = read_reset_args(app, call, "currentPassword");
    if (!args)
        co_return fail(std::move(args.error()));
    auto job = [&app, args = std::move(*args)]() mutable -> Result<std::string> {
        return privacy::run_change_privacy_password(*args.service, privacy_changed_sink(app),
            std::move(args.credential), std::move(args.new_password), std::move(args.confirmation))
            .map(recovery_reply_text);
    };
    auto done = co_await app.runtime().run_blocking(job);
    co_return runtime::completed_or(std::move(done), kChangeNotCompleted);
}

} // namespace app::lib
