#pragma once

#include <cstdint>
#include <optional>

#include "base/json/record.hpp"
#include "manual_reminders/manual_delivery.hpp"
#include "shell/shell_state.hpp"
#include "task_statistics/task_records.hpp"
#include "work_reminders/work_reminder_records.hpp"

namespace app::lib {

// Everything the reminder window shows, as get_reminder_delivery replies it: the cards' records read
// back from the texts their own writers made for the shell.
struct ReminderDeliveryReply {
    std::uint64_t generation = 0;
    std::optional<task_statistics::DailyTask> task;
    std::optional<work_reminders::WorkReminderEvent> work;
    std::optional<manual_reminders::ManualDelivery> manual;
    std::optional<shell::ReminderResolution> resolution;
};
// ReminderDelivery {generation, task, work, manual, resolution}, none written as null.
const json::RecordDecl<ReminderDeliveryReply>& json_record(json::Tag<ReminderDeliveryReply>);

} // namespace app::lib
