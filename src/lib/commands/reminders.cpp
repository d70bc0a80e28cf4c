// Commands of the user's own reminders, the work-reminder switches and the reminder window. The
// reminder commands hold the store lock around their one operation and, once it is released, tell the
// pages with manual_reminders_changed and reminder_delivery_changed, a replayed request included; a
// failed one sends nothing. Their replies carry no amount, so none passes the privacy gate. The
// reminder window's care-task card does pass it, like every task the pages show.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lib/command_bodies.hpp"
#include "lib/commands/arguments.hpp"
#include "lib/events.hpp"
#include "lib/privacy_gate.hpp"
#include "lib/reminder_window.hpp"
#include "lib/store_lock.hpp"
#include "lib/work_reminder_settings.hpp"
#include "manual_reminders/manual_commands.hpp"
#include "manual_reminders/manual_records.hpp"
#include "manual_reminders/manual_records_json.hpp"
#include "manual_reminders/manual_tables.hpp"
#include "shell/reminder_cards.hpp"
#include "store/app_store.hpp"
#include "work_reminders/work_reminder_records.hpp"
#include "work_reminders/work_reminder_records_json.hpp"
#include "work_reminders/work_reminders.hpp"

namespace app::lib {

namespace {

Result<store::AppStore*> main_store(App& app, const CommandCall& call)
{
    return call.service<store::AppStore>(app, "store");
}

// After a reminder write, with no lock held.
Result<std::string> reply_written_reminder(App& app, Result<manual_reminders::ManualReminder> written)
{
    if (!written)
        return fail(std::move(written.error()));
    emit_manual_reminders_changed(app);
    return manual_reminders::manual_reminder_to_string(*written);
}

// complete, snooze and cancel differ only in the kind handed on.
Result<std::string> manual_action(App& app, CommandCall& call, std::string_view kind)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    APP_ASSIGN_OR_RETURN(ManualActionArgs args, call.args.read<ManualActionArgs>());
    return reply_written_reminder(app, with_store_at_now(app, *store, [&](sql::Connection& connection, Instant now) {
        return manual_reminders::submit_manual_action(
            connection, kind, args.id, args.expected_revision, args.request_id, now);
    }));
}

Result<work_reminders::WorkReminders*> work_reminder_service(App& app, const CommandCall& call)
{
    return call.service<work_reminders::WorkReminders>(app, "workReminders");
}

} // namespace

Result<std::string> handle_list_manual_reminders(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    // Every status, without the delivery state; no clock and no event.
    return with_store(
        *store, [](sql::Connection& connection) { return manual_reminders::list_manual_reminders_json(connection); });
}

Result<std::string> handle_create_manual_reminder(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    APP_ASSIGN_OR_RETURN(CreateManualReminderArgs args, call.args.read<CreateManualReminderArgs>());
    // The journal compares a repeated request with this record field by field, so it is filled the
    // same way on every call: a create names no reminder and no revision.
    const manual_reminders::ManualCommand command { manual_reminders::kKindCreate, std::nullopt, std::move(args.input),
        std::nullopt };
    return reply_written_reminder(app, with_store_at_now(app, *store, [&](sql::Connection& connection, Instant now) {
        return manual_reminders::execute_manual_command(connection, command, args.request_id, now);
    }));
}

Result<std::string> handle_update_manual_reminder(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(store::AppStore * store, main_store(app, call));
    APP_ASSIGN_OR_RETURN(UpdateManualReminderArgs args, call.args.read<UpdateManualReminderArgs>());
    return reply_written_reminder(app, with_store_at_now(app, *store, [&](sql::Connection& connection, Instant now) {
        return manual_reminders::submit_manual_update(
            connection, args.id, args.input, args.expected_revision, args.request_id, now);
    }));
}

Result<std::string> handle_complete_manual_reminder(App& app, CommandCall& call)
{
    return manual_action(app, call, manual_reminders::kKindComplete);
}

Result<std::string> handle_snooze_manual_reminder(App& app, CommandCall& call)
{
    return manual_action(app, call, manual_reminders::kKindSnooze);
}

Result<std::string> handle_cancel_manual_reminder(App& app, CommandCall& call)
{
    return manual_action(app, call, manual_reminders::kKindCancel);
}

Result<std::string> handle_get_task_reminder(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    APP_ASSIGN_OR_RETURN(std::optional<shell::TaskCard> card, shell::get_task_reminder(*shell_state));
    APP_ASSIGN_OR_RETURN(privacy::PrivacyEnvelope envelope, wrap_privacy_value(app, task_card_value(card)));
    return envelope_reply_text(envelope);
}

Result<std::string> handle_reminder_delivery_interacting(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(ReminderDeliveryInteractingArgs args, call.args.read<ReminderDeliveryInteractingArgs>());
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    APP_TRY(shell::reminder_delivery_interacting(*shell_state, args.generation, args.active));
    return std::string("null");
}

Result<std::string> handle_task_reminder_interacting(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(TaskReminderInteractingArgs args, call.args.read<TaskReminderInteractingArgs>());
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    APP_TRY(shell::task_reminder_interacting(*shell_state, args.active));
    return std::string("null");
}

Result<std::string> handle_get_work_reminder(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(shell::ShellState * shell_state, call.service<shell::ShellState>(app, "shell"));
    APP_ASSIGN_OR_RETURN(std::optional<shell::WorkCard> card, shell::get_work_reminder(*shell_state));
    return card ? card->json : std::string("null");
}

Result<std::string> handle_get_work_reminder_settings(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(work_reminders::WorkReminders * reminders, work_reminder_service(app, call));
    return work_reminders::load_work_reminder_settings(*reminders)
        .map(work_reminders::write_work_reminder_settings_json);
}

Result<std::string> handle_save_work_reminder_settings(App& app, CommandCall& call)
{
    APP_ASSIGN_OR_RETURN(SaveWorkReminderSettingsArgs args, call.args.read<SaveWorkReminderSettingsArgs>());
    APP_ASSIGN_OR_RETURN(work_reminders::WorkReminders * reminders, work_reminder_service(app, call));
    return update_work_reminder_settings(app, *reminders, args.settings)
        .map(work_reminders::write_work_reminder_settings_json);
}

} // namespace app::lib
