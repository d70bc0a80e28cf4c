/*
 * Argument records for the reminder-window commands. Each record has a command_args_decl overload,
 * chosen by its ArgsTag, that maps the page's argument names to its fields. The delivery-level
 * commands name a delivery by its generation, while card dismissals name it by a string id.
 */
#pragma once

#include <cstdint>
#include <string>

#include "lib/bridge/command_args.hpp"

namespace app::lib {

struct ReminderDeliveryInteractingArgs {
    std::uint64_t generation = 0;
    bool active = false;
};
const ArgsDecl<ReminderDeliveryInteractingArgs>& command_args_decl(ArgsTag<ReminderDeliveryInteractingArgs>);

struct TaskReminderInteractingArgs {
    bool active = false;
};
const ArgsDecl<TaskReminderInteractingArgs>& command_args_decl(ArgsTag<TaskReminderInteractingArgs>);

struct DismissTaskReminderArgs {
    std::string task_id;
};
const ArgsDecl<DismissTaskReminderArgs>& command_args_decl(ArgsTag<DismissTaskReminderArgs>);

struct DismissWorkReminderArgs {
    std::string reminder_id;
};
const ArgsDecl<DismissWorkReminderArgs>& command_args_decl(ArgsTag<DismissWorkReminderArgs>);

struct DismissReminderDeliveryArgs {
    std::uint64_t generation = 0;
};
const ArgsDecl<DismissReminderDeliveryArgs>& command_args_decl(ArgsTag<DismissReminderDeliveryArgs>);

// The generation and the delivery id together pick out one manual delivery to acknowledge.
struct AckManualReminderDeliveryArgs {
    std::uint64_t generation = 0;
    std::string delivery_id;
};
const ArgsDecl<AckManualReminderDeliveryArgs>& command_args_decl(ArgsTag<AckManualReminderDeliveryArgs>);

} // namespace app::lib
