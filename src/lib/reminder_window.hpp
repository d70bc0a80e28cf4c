#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "base/json/record.hpp"
#include "base/result.hpp"
#include "manual_reminders/manual_delivery.hpp"
#include "shell/reminder_cards.hpp"
#include "shell/shell_state.hpp"
#include "task_statistics/task_records.hpp"
#include "work_reminders/work_reminder_records.hpp"

namespace app::lib {

class App;

// The reminder window's part in a change of the work-reminder switches: it drops queued lunch or
// end-of-work cards of a kind now switched off and gives a shown one its closing note. Returns
// nothing and reports no failure, since the switches are already saved when it runs.
void apply_work_reminder_settings(App& app, const work_reminders::WorkReminderSettings& settings);

// Fills the steps through which the reminder cards reach the stores: today's care tasks, the
// work-reminder evaluation and switches, and the user's own reminders. Each step takes the lock of
// its store and releases it before it returns.
void fill_reminder_card_steps(App& app, shell::ShellSteps& steps);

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

// The cards as the pages see them (values, for the privacy envelope).
[[nodiscard]] Result<nlohmann::json> task_card_value(const std::optional<shell::TaskCard>& card);
[[nodiscard]] Result<nlohmann::json> reminder_delivery_value(const shell::ReminderDelivery& delivery);

} // namespace app::lib
