// Commands of the user's own reminders, the work reminders and the reminder window. Their bodies
// arrive with the reminders and the shell; until then each reads its arguments exactly as it will
// and then says it is not available yet.

#include "lib/command_bodies.hpp"
#include "store/app_store.hpp"

namespace app::lib {

// The "store" service is looked up first, so a missing store fails before any argument check.
Result<std::string> handle_list_manual_reminders(App& app, CommandCall& call)
{
    APP_TRY(call.service<store::AppStore>(app, "store"));
    return call.not_yet_available();
}

Result<std::string> handle_create_manual_reminder(App& app, CommandCall& call)
{
    APP_TRY(call.service<store::AppStore>(app, "store"));
    // any_value takes whatever JSON value "input" holds; it is not parsed into a record here.
    APP_TRY(call.args.any_value("input"));
    APP_TRY(call.args.string("requestId"));
    return call.not_yet_available();
}

Result<std::string> handle_update_manual_reminder(App& app, CommandCall& call)
{
    APP_TRY(call.service<store::AppStore>(app, "store"));
    APP_TRY(call.args.string("id"));
    APP_TRY(call.args.any_value("input"));
    APP_TRY(call.args.string("requestId"));
    // The revision must read as an unsigned 64-bit number; any failure of the checks above it
    // returns first.
    APP_TRY(call.args.u64("expectedRevision"));
    return call.not_yet_available();
}

namespace {

// Shared checks of the complete, snooze and cancel commands: store, then id, requestId and
// expectedRevision. The first failure returns at once.
Result<std::string> manual_action(App& app, CommandCall& call)
{
    APP_TRY(call.service<store::AppStore>(app, "store"));
    APP_TRY(call.args.string("id"));
    APP_TRY(call.args.string("requestId"));
    APP_TRY(call.args.u64("expectedRevision"));
    return call.not_yet_available();
}

} // namespace

Result<std::string> handle_complete_manual_reminder(App& app, CommandCall& call)
{
    return manual_action(app, call);
}

Result<std::string> handle_snooze_manual_reminder(App& app, CommandCall& call)
{
    return manual_action(app, call);
}

Result<std::string> handle_cancel_manual_reminder(App& app, CommandCall& call)
{
    return manual_action(app, call);
}

// Needs neither the store nor any argument.
Result<std::string> handle_get_task_reminder(App&, CommandCall& call)
{
    return call.not_yet_available();
}

// "generation" is checked before "active".
Result<std::string> handle_reminder_delivery_interacting(App&, CommandCall& call)
{
    APP_TRY(call.args.u64("generation"));
    APP_TRY(call.args.boolean("active"));
    return call.not_yet_available();
}

Result<std::string> handle_task_reminder_interacting(App&, CommandCall& call)
{
    APP_TRY(call.args.boolean("active"));
    return call.not_yet_available();
}

Result<std::string> handle_get_work_reminder(App&, CommandCall& call)
{
    return call.not_yet_available();
}

Result<std::string> handle_get_work_reminder_settings(App&, CommandCall& call)
{
    return call.not_yet_available();
}

// "settings" is accepted as any JSON value here, without the typed read of WorkReminderSettings.
Result<std::string> handle_save_work_reminder_settings(App&, CommandCall& call)
{
    APP_TRY(call.args.any_value("settings"));
    return call.not_yet_available();
}

} // namespace app::lib
