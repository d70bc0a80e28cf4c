// Commands of the user's own reminders. Each holds the store lock around its one operation and, once it
// is released, tells the pages with manual_reminders_changed and reminder_delivery_changed, a replayed
// request included; a failed one sends nothing. Their replies carry no amount, so none passes the
// privacy gate.

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "lib/app/store_lock.hpp"
#include "lib/bridge/command_bodies.hpp"
#include "lib/bridge/events.hpp"
#include "lib/commands/manual_reminders_args.hpp"
#include "lib/commands/services.hpp"
#include "manual_reminders/manual_commands.hpp"
#include "manual_reminders/manual_records.hpp"
#include "manual_reminders/manual_records_json.hpp"
#include "manual_reminders/manual_tables.hpp"

namespace app::lib {

const ArgsDecl<CreateManualReminderArgs>& command_args_decl(ArgsTag<CreateManualReminderArgs>)
{
    static const ArgsDecl<CreateManualReminderArgs> decl { {
        arg("input", &CreateManualReminderArgs::input),
        arg("requestId", &CreateManualReminderArgs::request_id),
    } };
    return decl;
}

const ArgsDecl<UpdateManualReminderArgs>& command_args_decl(ArgsTag<UpdateManualReminderArgs>)
{
    static const ArgsDecl<UpdateManualReminderArgs> decl { {
        arg("id", &UpdateManualReminderArgs::id),
        arg("input", &UpdateManualReminderArgs::input),
        arg("requestId", &UpdateManualReminderArgs::request_id),
        arg("expectedRevision", &UpdateManualReminderArgs::expected_revision),
    } };
    return decl;
}

const ArgsDecl<ManualActionArgs>& command_args_decl(ArgsTag<ManualActionArgs>)
{
    static const ArgsDecl<ManualActionArgs> decl { {
        arg("id", &ManualActionArgs::id),
        arg("requestId", &ManualActionArgs::request_id),
        arg("expectedRevision", &ManualActionArgs::expected_revision),
    } };
    return decl;
}

namespace {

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

} // namespace app::lib
