// Commands of the privacy protection: its status and lock, answered at once, and the four
// credential commands, whose Argon2 hashing runs on the blocking pool and never on the main thread.

#include <string>
#include <string_view>
#include <utility>

#include "lib/bridge/command_bodies.hpp"
#include "lib/bridge/events.hpp"
#include "lib/commands/privacy_args.hpp"
#include "lib/commands/services.hpp"
#include "lib/runtime/co_return.hpp"
#include "privacy/credentials.hpp"
#include "privacy/lock_state.hpp"
#include "privacy/privacy_service.hpp"

namespace app::lib {

// The function-local static builds the table once, on first use; C++ makes that initialisation
// thread-safe. Every later lookup gets the same reference. The wire names on the left are what the
// page sends, and each is bound to a field through its member pointer.
const ArgsDecl<SetupPrivacyArgs>& command_args_decl(ArgsTag<SetupPrivacyArgs>)
{
    static const ArgsDecl<SetupPrivacyArgs> decl { {
        arg("password", &SetupPrivacyArgs::password),
        arg("confirmation", &SetupPrivacyArgs::confirmation),
    } };
    return decl;
}

const ArgsDecl<UnlockPrivacyArgs>& command_args_decl(ArgsTag<UnlockPrivacyArgs>)
{
    static const ArgsDecl<UnlockPrivacyArgs> decl { {
        arg("password", &UnlockPrivacyArgs::password),
    } };
    return decl;
}

// The wire names are camelCase and the fields snake_case, so "recoveryCode" fills recovery_code
// and "newPassword" fills new_password.
const ArgsDecl<RecoverPrivacyArgs>& command_args_decl(ArgsTag<RecoverPrivacyArgs>)
{
    static const ArgsDecl<RecoverPrivacyArgs> decl { {
        arg("recoveryCode", &RecoverPrivacyArgs::recovery_code),
        arg("newPassword", &RecoverPrivacyArgs::new_password),
        arg("confirmation", &RecoverPrivacyArgs::confirmation),
    } };
    return decl;
}

const ArgsDecl<ChangePrivacyPasswordArgs>& command_args_decl(ArgsTag<ChangePrivacyPasswordArgs>)
{
    static const ArgsDecl<ChangePrivacyPasswordArgs> decl { {
        arg("currentPassword", &ChangePrivacyPasswordArgs::current_password),
        arg("newPassword", &ChangePrivacyPasswordArgs::new_password),
        arg("confirmation", &ChangePrivacyPasswordArgs::confirmation),
    } };
    return decl;
}

namespace {

// What the page is told when a credential job ends abnormally; nothing of the job's own failure is
// passed on.
constexpr std::string_view kSetupNotCompleted = "密码设置未完成，请重试。";
// These texts stand in place of the job's error, so the page sees the same wording whatever went
// wrong inside the job.
constexpr std::string_view kUnlockNotCompleted = "密码验证未完成，请重试。";
constexpr std::string_view kRecoverNotCompleted = "恢复未完成，请重试。";
constexpr std::string_view kChangeNotCompleted = "密码修改未完成，请重试。";

// The sink lets a credential routine report a status change to the pages through
// emit_privacy_changed. It holds app by reference, so App must outlive every call of the sink,
// including calls made from the blocking pool.
privacy::PrivacyChangedSink privacy_changed_sink(App& app)
{
    return [&app](const privacy::PrivacyStatus& status) { emit_privacy_changed(app, status); };
}

// Setup, recover and change all succeed with a recovery code reply. Each of them maps that reply
// to text through this one helper.
std::string recovery_reply_text(const privacy::RecoveryCodeReply& reply)
{
    return privacy::write_recovery_code_reply(reply);
}

} // namespace

// The status is emitted to the pages before it is returned, so every page hears the same status
// that this caller gets. A failed service lookup or status read returns its error and emits
// nothing.
Result<std::string> handle_get_privacy_status(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(privacy::PrivacyService * service, privacy_service(app, call));
    APP_ASSIGN_OR_RETURN(privacy::PrivacyStatus status, privacy::privacy_status_now(*service));
    emit_privacy_changed(app, status);
    return privacy::write_privacy_status(status);
}

// Follows the same order as the status command: lock, emit the resulting status, then reply with
// it.
Result<std::string> handle_lock_privacy(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(privacy::PrivacyService * service, privacy_service(app, call));
    APP_ASSIGN_OR_RETURN(privacy::PrivacyStatus status, privacy::lock_view(*service));
    emit_privacy_changed(app, status);
    return privacy::write_privacy_status(status);
}

// The arguments are read and the service looked up on the calling coroutine before any job is
// built. A bad argument or an absent service therefore fails without using the pool. The call is
// taken by value so the coroutine frame owns it across the await.
asio::awaitable<Result<std::string>> handle_setup_privacy(App& app, CommandCall call)
{
    APP_CO_ASSIGN_OR_RETURN(SetupPrivacyArgs args, call.args.read<SetupPrivacyArgs>());
    APP_CO_ASSIGN_OR_RETURN(privacy::PrivacyService * service, privacy_service(app, call));
    // The lambda is mutable because the captured secrets are moved out into run_setup_privacy. A
    // second run of the same job would hand on moved-from strings.
    auto job = [&app, service, args = std::move(args)]() mutable -> Result<std::string> {
        return privacy::run_setup_privacy(
            *service, privacy_changed_sink(app), std::move(args.password), std::move(args.confirmation))
            .map(recovery_reply_text);
    };
    // completed_or returns the job's own result, or an error carrying kSetupNotCompleted when the
    // job ends abnormally.
    auto done = co_await app.runtime().run_blocking(job);
    co_return runtime::completed_or(std::move(done), kSetupNotCompleted);
}

// Unlock replies with the resulting privacy status as text rather than a recovery code.
asio::awaitable<Result<std::string>> handle_unlock_privacy(App& app, CommandCall call)
{
    APP_CO_ASSIGN_OR_RETURN(UnlockPrivacyArgs args, call.args.read<UnlockPrivacyArgs>());
    APP_CO_ASSIGN_OR_RETURN(privacy::PrivacyService * service, privacy_service(app, call));
    auto job = [&app, service, args = std::move(args)]() mutable -> Result<std::string> {
        return privacy::run_unlock_privacy(*service, privacy_changed_sink(app), std::move(args.password))
            .map([](const privacy::PrivacyStatus& status) { return privacy::write_privacy_status(status); });
    };
    auto done = co_await app.runtime().run_blocking(job);
    co_return runtime::completed_or(std::move(done), kUnlockNotCompleted);
}

// Recovery and change of password hand on the credential (recovery code or current password) first,
// then the new password and its confirmation.
asio::awaitable<Result<std::string>> handle_recover_privacy(App& app, CommandCall call)
{
    APP_CO_ASSIGN_OR_RETURN(RecoverPrivacyArgs args, call.args.read<RecoverPrivacyArgs>());
    APP_CO_ASSIGN_OR_RETURN(privacy::PrivacyService * service, privacy_service(app, call));
    auto job = [&app, service, args = std::move(args)]() mutable -> Result<std::string> {
        return privacy::run_recover_privacy(*service, privacy_changed_sink(app), std::move(args.recovery_code),
            std::move(args.new_password), std::move(args.confirmation))
            .map(recovery_reply_text);
    };
    auto done = co_await app.runtime().run_blocking(job);
    co_return runtime::completed_or(std::move(done), kRecoverNotCompleted);
}

// The current password is checked and replaced inside the job, so no password work runs on the
// calling thread.
asio::awaitable<Result<std::string>> handle_change_privacy_password(App& app, CommandCall call)
{
    APP_CO_ASSIGN_OR_RETURN(ChangePrivacyPasswordArgs args, call.args.read<ChangePrivacyPasswordArgs>());
    APP_CO_ASSIGN_OR_RETURN(privacy::PrivacyService * service, privacy_service(app, call));
    auto job = [&app, service, args = std::move(args)]() mutable -> Result<std::string> {
        return privacy::run_change_privacy_password(*service, privacy_changed_sink(app),
            std::move(args.current_password), std::move(args.new_password), std::move(args.confirmation))
            .map(recovery_reply_text);
    };
    auto done = co_await app.runtime().run_blocking(job);
    co_return runtime::completed_or(std::move(done), kChangeNotCompleted);
}

} // namespace app::lib
