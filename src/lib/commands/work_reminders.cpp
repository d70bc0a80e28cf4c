// Commands of the lunch and end-of-work reminder switches. A save stores both switches, hands them to
// the reminder window and tells the pages; a failed save is returned as it is, and neither the window
// nor the pages hear of it.

#include "work_reminders/work_reminders.hpp"

#include <string>

#include "lib/app/store_lock.hpp"
#include "lib/bridge/command_bodies.hpp"
#include "lib/bridge/events.hpp"
#include "lib/commands/work_reminders_args.hpp"
#include "shell/reminder_cards.hpp"
#include "work_reminders/work_reminder_records_json.hpp"

namespace app::lib {

const ArgsDecl<SaveWorkReminderSettingsArgs>& command_args_decl(ArgsTag<SaveWorkReminderSettingsArgs>)
{
    static const ArgsDecl<SaveWorkReminderSettingsArgs> decl { {
        arg("settings", &SaveWorkReminderSettingsArgs::settings),
    } };
    return decl;
}

namespace {

Result<work_reminders::WorkReminders*> work_reminder_service(App& app, const CommandCall& call)
{
    return call.service<work_reminders::WorkReminders>(app, "workReminders");
}

// Stores both switches at the current time, then the reminder window drops queued lunch or
// end-of-work cards of a kind now switched off and gives a shown one its closing note, then
// `work_reminder_changed`. The switches' own lock is taken and released inside the write, so the
// window's lock is never held together with it.
Result<work_reminders::WorkReminderSettings> save_work_reminder_settings(
    App& app, work_reminders::WorkReminders& reminders, const work_reminders::WorkReminderSettings& settings)
{
    APP_ASSIGN_OR_RETURN(work_reminders::WorkReminderSettings saved,
        work_reminders::write_work_reminder_settings(reminders, settings, read_utc_now(app)));
    if (auto* shell_state = app.services().get<shell::ShellState>())
        shell::apply_work_reminder_settings(*shell_state, saved.lunch_enabled, saved.off_enabled);
    emit_work_reminder_changed(app);
    return saved;
}

} // namespace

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
    return save_work_reminder_settings(app, *reminders, args.settings)
        .map(work_reminders::write_work_reminder_settings_json);
}

} // namespace app::lib
