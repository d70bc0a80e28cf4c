/*
 * Argument record of save_work_reminder_settings: the decl reads "settings" into one
 * WorkReminderSettings, which the save passes on whole.
 */
#pragma once

#include "lib/bridge/command_args.hpp"
#include "work_reminders/work_reminder_records.hpp"

namespace app::lib {

struct SaveWorkReminderSettingsArgs {
    work_reminders::WorkReminderSettings settings;
};
const ArgsDecl<SaveWorkReminderSettingsArgs>& command_args_decl(ArgsTag<SaveWorkReminderSettingsArgs>);

} // namespace app::lib
