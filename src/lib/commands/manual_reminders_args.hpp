/*
 * Argument records of the manual-reminder commands. The command_args_decl definitions in
 * manual_reminders.cpp map the pages' keys onto these fields, and every request id goes on to the
 * journal unchanged.
 */
#pragma once

#include <cstdint>
#include <string>

#include "lib/bridge/command_args.hpp"
#include "manual_reminders/manual_records.hpp"

namespace app::lib {

// Carries no id and no revision: the create handler fills both with std::nullopt.
struct CreateManualReminderArgs {
    manual_reminders::ManualReminderInput input;
    std::string request_id;
};
const ArgsDecl<CreateManualReminderArgs>& command_args_decl(ArgsTag<CreateManualReminderArgs>);

struct UpdateManualReminderArgs {
    std::string id;
    manual_reminders::ManualReminderInput input;
    std::string request_id;
    // Handed to submit_manual_update together with the request id.
    std::uint64_t expected_revision = 0;
};
const ArgsDecl<UpdateManualReminderArgs>& command_args_decl(ArgsTag<UpdateManualReminderArgs>);

// complete_manual_reminder, snooze_manual_reminder and cancel_manual_reminder.
struct ManualActionArgs {
    std::string id;
    std::string request_id;
    std::uint64_t expected_revision = 0;
};
const ArgsDecl<ManualActionArgs>& command_args_decl(ArgsTag<ManualActionArgs>);

} // namespace app::lib
