// Deferred commands of the shell (hover panel, reminder window, idle wandering) and of the backup
// module. Each task reads its arguments, then hands its body to the main thread (or the blocking
// pool) and awaits the answer, holding no lock while it waits.

#include "lib/command_bodies.hpp"
#include "lib/commands/arguments.hpp"
#include "lib/export_backup_command.hpp"
#include "lib/import_backup_command.hpp"
#include "lib/privacy_gate.hpp"
#include "lib/reminder_window.hpp"
#include "lib/runtime/co_return.hpp"
#include "lib/runtime/main_call.hpp"
#include "shell/activity.hpp"
#include "shell/hover.hpp"
#include "shell/reminder_cards.hpp"
#include "shell/shell.hpp"

namespace app::lib {

asio::awaitable<Result<std::string>> handle_pin_hover(App& app, CommandCall call)
{
    APP_CO_ASSIGN_OR_RETURN(PinHoverArgs args, call.args.read<PinHoverArgs>());
    auto* shell_state = app.services().get<shell::ShellState>();
    if (shell_state == nullptr)
        co_return fail(std::string(poison_text::kShell));
    auto body = [shell_state, pinned = args.pinned]() -> Result<std::string> {
        APP_TRY(shell::pin_hover_on_main_thread(*shell_state, pinned));
        return std::string("null");
    };
    co_return co_await runtime::call_on_main(app.platform().main_thread, body, std::string(poison_text::kShell));
}

asio::awaitable<Result<std::string>> handle_close_hover(App& app, CommandCall)
{
    auto* shell_state = app.services().get<shell::ShellState>();
    if (shell_state == nullptr)
        co_return fail(std::string(poison_text::kShell));
    auto body = [shell_state]() -> Result<std::string> {
        APP_TRY(shell::close_hover_on_main_thread(*shell_state));
        return std::string("null");
    };
    co_return co_await runtime::call_on_main(app.platform().main_thread, body, std::string(poison_text::kShell));
}

// The backup commands' bodies are tasks already: these hand them out as they are, without wrapping
// them in a coroutine of their own.
asio::awaitable<Result<std::string>> handle_export_backup_file(App& app, CommandCall call)
{
    return run_export_backup_file(app, std::move(call));
}

asio::awaitable<Result<std::string>> handle_import_backup_file(App& app, CommandCall call)
{
    return run_import_backup_file(app, std::move(call));
}

asio::awaitable<Result<std::string>> handle_get_reminder_delivery(App& app, CommandCall)
{
    auto* shell_state = app.services().get<shell::ShellState>();
    if (shell_state == nullptr)
        co_return fail(std::string(poison_text::kShell));
    // The gate runs on the main thread too, right after the cards were read.
    auto body = [&app, shell_state]() -> Result<std::string> {
        APP_ASSIGN_OR_RETURN(
            shell::ReminderDelivery delivery, shell::load_reminder_delivery_on_main_thread(*shell_state));
        APP_ASSIGN_OR_RETURN(
            privacy::PrivacyEnvelope envelope, wrap_privacy_value(app, reminder_delivery_value(delivery)));
        return envelope_reply_text(envelope);
    };
    co_return co_await runtime::call_on_main(app.platform().main_thread, body, std::string(poison_text::kShell));
}

namespace {

// The three dismissals share one body on the main thread. The dismissal is a named local of the
// calling task, alive until this returns; it is copied into the body (a braced temporary handed to a
// coroutine is destroyed twice by the compiler we build with).
asio::awaitable<Result<std::string>> dismiss_reminder_on_main_thread(
    App& app, const shell::ReminderDismissal& dismissal)
{
    auto* shell_state = app.services().get<shell::ShellState>();
    if (shell_state == nullptr)
        co_return fail(std::string(poison_text::kShell));
    auto body = [shell_state, dismissal]() -> Result<std::string> {
        APP_TRY(shell::dismiss_reminder_card(*shell_state, dismissal));
        return std::string("null");
    };
    co_return co_await runtime::call_on_main(app.platform().main_thread, body, std::string(poison_text::kShell));
}

} // namespace

asio::awaitable<Result<std::string>> handle_dismiss_task_reminder(App& app, CommandCall call)
{
    APP_CO_ASSIGN_OR_RETURN(DismissTaskReminderArgs args, call.args.read<DismissTaskReminderArgs>());
    shell::ReminderDismissal dismissal;
    dismissal.kind = shell::ReminderDismissal::Kind::Task;
    dismissal.id = std::move(args.task_id);
    co_return co_await dismiss_reminder_on_main_thread(app, dismissal);
}

asio::awaitable<Result<std::string>> handle_dismiss_work_reminder(App& app, CommandCall call)
{
    APP_CO_ASSIGN_OR_RETURN(DismissWorkReminderArgs args, call.args.read<DismissWorkReminderArgs>());
    shell::ReminderDismissal dismissal;
    dismissal.kind = shell::ReminderDismissal::Kind::Work;
    dismissal.id = std::move(args.reminder_id);
    co_return co_await dismiss_reminder_on_main_thread(app, dismissal);
}

asio::awaitable<Result<std::string>> handle_dismiss_reminder_delivery(App& app, CommandCall call)
{
    APP_CO_ASSIGN_OR_RETURN(DismissReminderDeliveryArgs args, call.args.read<DismissReminderDeliveryArgs>());
    shell::ReminderDismissal dismissal;
    dismissal.generation = args.generation;
    co_return co_await dismiss_reminder_on_main_thread(app, dismissal);
}

asio::awaitable<Result<std::string>> handle_ack_manual_reminder_delivery(App& app, CommandCall call)
{
    APP_CO_ASSIGN_OR_RETURN(AckManualReminderDeliveryArgs args, call.args.read<AckManualReminderDeliveryArgs>());
    auto* shell_state = app.services().get<shell::ShellState>();
    if (shell_state == nullptr)
        co_return fail(std::string(poison_text::kShell));
    auto body = [shell_state, generation = args.generation, id = std::move(args.delivery_id)]() -> Result<std::string> {
        APP_ASSIGN_OR_RETURN(bool marked, shell::ack_delivery_on_main_thread(*shell_state, generation, id));
        return std::string(marked ? "true" : "false");
    };
    co_return co_await runtime::call_on_main(app.platform().main_thread, body, std::string(poison_text::kShell));
}

asio::awaitable<Result<std::string>> handle_save_idle_activity_settings(App& app, CommandCall call)
{
    APP_CO_ASSIGN_OR_RETURN(SaveIdleActivitySettingsArgs args, call.args.read<SaveIdleActivitySettingsArgs>());
    auto* shell_state = app.services().get<shell::ShellState>();
    if (shell_state == nullptr)
        co_return fail(std::string(poison_text::kShell));
    auto body = [shell_state, enabled = args.enabled]() -> Result<std::string> {
        return shell::save_idle_activity_on_main_thread(*shell_state, enabled);
    };
    co_return co_await runtime::call_on_main(app.platform().main_thread, body, std::string(poison_text::kShell));
}

} // namespace app::lib
