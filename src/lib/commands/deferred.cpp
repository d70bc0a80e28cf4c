// Deferred commands whose bodies arrive with the shell (hover panel, reminder window, idle
// wandering) and with the backup module. Each task reads its arguments exactly as it will and then
// says the command is not available yet.

#include "lib/command_bodies.hpp"
#include "lib/export_backup_command.hpp"
#include "lib/commands/arguments.hpp"
#include "lib/runtime/co_return.hpp"

namespace app::lib {

asio::awaitable<Result<std::string>> handle_pin_hover(App&, CommandCall call)
{
    APP_CO_TRY(call.args.read<PinHoverArgs>());
    co_return call.not_yet_available();
}

asio::awaitable<Result<std::string>> handle_close_hover(App&, CommandCall call)
{
    co_return call.not_yet_available();
}

asio::awaitable<Result<std::string>> handle_export_backup_file(App& app, CommandCall call)
{
    co_return co_await run_export_backup_file(app, std::move(call));
}

asio::awaitable<Result<std::string>> handle_import_backup_file(App&, CommandCall call)
{
    co_return call.not_yet_available();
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

asio::awaitable<Result<std::string>> handle_save_idle_activity_settings(App&, CommandCall call)
{
    APP_CO_TRY(call.args.read<SaveIdleActivitySettingsArgs>());
    co_return call.not_yet_available();
}

} // namespace app::lib
