/*
 * Declares the argument records of the task-schedule and task-action commands. Each record is
 * paired with a command_args_decl overload that is chosen by its ArgsTag, so the bridge can read a
 * command's named arguments into the record's fields.
 */
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "lib/bridge/command_args.hpp"

namespace app::lib {

struct PreviewTaskScheduleArgs {
    nlohmann::json schedule;
};
const ArgsDecl<PreviewTaskScheduleArgs>& command_args_decl(ArgsTag<PreviewTaskScheduleArgs>);

struct SaveTaskScheduleArgs {
    nlohmann::json schedule;
    std::string request_id;
};
const ArgsDecl<SaveTaskScheduleArgs>& command_args_decl(ArgsTag<SaveTaskScheduleArgs>);

struct SaveTaskSchedulePatchArgs {
    nlohmann::json patch;
    // The schedule the caller believes is stored, sent next to the patch; the store stub reads it
    // from "expectedSchedule".
    nlohmann::json expected_schedule;
    std::string request_id;
};
const ArgsDecl<SaveTaskSchedulePatchArgs>& command_args_decl(ArgsTag<SaveTaskSchedulePatchArgs>);

// complete_task, snooze_task and skip_task.
struct TaskActionArgs {
    std::string id;
    std::string request_id;
};
const ArgsDecl<TaskActionArgs>& command_args_decl(ArgsTag<TaskActionArgs>);

} // namespace app::lib
