// Deferred commands whose bodies arrive with the shell (hover panel, reminder window, idle
// wandering) and with the backup module. Each task reads its arguments exactly as it will and then
// says the command is not available yet.

#include "lib/command_bodies.hpp"
#include "lib/commands/arguments.hpp"
#include "lib/export_backup_command.hpp"
#include "lib/import_backup_command.hpp"
#include "lib/runtime/co_return.hpp"
#include "lib/runtime/main_call.hpp"
#include "shell/activity.hpp"
#include "shell/hover.hpp"
#include "shell/shell.hpp"

namespace app::lib {

asio::awaitable<Result<std::string>> handle_pin_hover(App& app, CommandCall call)
{
    Result<PinHoverArgs> args = call.args.read<PinHoverArgs>();
    if (!args)
        co_return fail(std::move(args.error()));
    auto* shell_state = app.services().get<shell::ShellState>();
    if (shell_state == nullptr)
        co_return fail(std::string(poison_text::kShell));
    auto body = [shell_state, pinned = args->pinned]() -> Result<std::string> {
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

asio::awaitable<Result<std::string>> handle_export_backup_file(App& app, CommandCall call)
{
    co_return co_await run_export_backup_file(app, std::move(call));
}

asio::awaitable<Result<std::string>> handle_import_backup_file(App& app, CommandCall call)
{
    co_return co_await run_import_backup_file(app, std::move(call));
}

asio::awaitable<Result<std::string>> handle_get_reminder_delivery(App&, CommandCall call)
{
    co_return call.not_yet_available();
}

asio::awaitable<Result<std::string>> handle_dismiss_task_reminder(App&, CommandCall call)
{
    APP_CO_TRY(call.args.read<DismissTaskReminderArgs>());
    co_return call.not_yet_available();
}

asio::awaitable<Result<std::string>> handle_dismiss_work_reminder(App&, CommandCall call)
{
    APP_CO_TRY(call.args.read<DismissWorkReminderArgs>());
    co_return call.not_yet_available();
}

asio::awaitable<Result<std::string>> handle_dismiss_reminder_delivery(App&, CommandCall call)
{
    APP_CO_TRY(call.args.read<DismissReminderDeliveryArgs>());
    co_return call.not_yet_available();
}

asio::awaitable<Result<std::string>> handle_ack_manual_reminder_delivery(App&, CommandCall call)
{
    APP_CO_TRY(call.args.read<AckManualReminderDeliveryArgs>());
    co_return call.not_yet_available();
}

asio::awaitable<Result<std::string>> handle_save_idle_activity_settings(App& app, CommandCall call)
{
    Result<SaveIdleActivitySettingsArgs> args = call.args.read<SaveIdleActivitySettingsArgs>();
    if (!args)
        co_return fail(std::move(args.error()));
    auto* shell_state = app.services().get<shell::ShellState>();
    if (shell_state == nullptr)
        co_return fail(std::string(poison_text::kShell));
    auto body = [shell_state, enabled = args->enabled]() -> Result<std::string> {
        return shell::save_idle_activity_on_main_thread(*shell_state, enabled);
    };
    co_return co_await runtime::call_on_main(app.platform().main_thread, body, std::string(poison_text::kShell));
}

} // namespace app::lib
