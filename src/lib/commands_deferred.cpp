// Deferred commands whose bodies arrive with the shell (hover panel, reminder window, idle
// wandering) and with the backup module. Each task reads its arguments exactly as it will and then
// says the command is not available yet.

#include "lib/command_bodies.hpp"
#include "lib/export_backup_command.hpp"
#include "lib/import_backup_command.hpp"

namespace app::lib {

// Reads "pinned" as a boolean. A missing or mistyped value returns the reader's own error before
// the not-yet-available reply, so a caller sees argument errors first.
asio::awaitable<Result<std::string>> handle_pin_hover(App&, CommandCall call)
{
    if (auto pinned = call.args.boolean("pinned"); !pinned)
        co_return fail(std::move(pinned.error()));
    co_return call.not_yet_available();
}

// Takes no arguments, so every call ends in the not-yet-available reply.
asio::awaitable<Result<std::string>> handle_close_hover(App&, CommandCall call)
{
    co_return call.not_yet_available();
}

// Unlike the hover and reminder commands here, the backup commands already run their full bodies.
// The call is taken by value and moved on to the coroutine that does the work.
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

// Only checks that "taskId" reads as a string; the value is dropped.
asio::awaitable<Result<std::string>> handle_dismiss_task_reminder(App&, CommandCall call)
{
    if (auto task_id = call.args.string("taskId"); !task_id)
        co_return fail(std::move(task_id.error()));
    co_return call.not_yet_available();
}

asio::awaitable<Result<std::string>> handle_dismiss_work_reminder(App&, CommandCall call)
{
    if (auto reminder_id = call.args.string("reminderId"); !reminder_id)
        co_return fail(std::move(reminder_id.error()));
    co_return call.not_yet_available();
}

// "generation" must read as an unsigned 64-bit number; its value is not kept.
asio::awaitable<Result<std::string>> handle_dismiss_reminder_delivery(App&, CommandCall call)
{
    if (auto generation = call.args.u64("generation"); !generation)
        co_return fail(std::move(generation.error()));
    co_return call.not_yet_available();
}

// Checks run in order, so a bad generation is reported even when "deliveryId" is also wrong.
asio::awaitable<Result<std::string>> handle_ack_manual_reminder_delivery(App&, CommandCall call)
{
    if (auto generation = call.args.u64("generation"); !generation)
        co_return fail(std::move(generation.error()));
    if (auto delivery_id = call.args.string("deliveryId"); !delivery_id)
        co_return fail(std::move(delivery_id.error()));
    co_return call.not_yet_available();
}

// "enabled" must read as a boolean before the reply.
asio::awaitable<Result<std::string>> handle_save_idle_activity_settings(App&, CommandCall call)
{
    if (auto enabled = call.args.boolean("enabled"); !enabled)
        co_return fail(std::move(enabled.error()));
    co_return call.not_yet_available();
}

} // namespace app::lib
