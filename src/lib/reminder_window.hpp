#pragma once

#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "base/result.hpp"
#include "shell/reminder_cards.hpp"
#include "shell/shell_state.hpp"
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

// The cards as the pages see them (values, for the privacy envelope).
[[nodiscard]] Result<nlohmann::json> task_card_value(const std::optional<shell::TaskCard>& card);
[[nodiscard]] Result<nlohmann::json> reminder_delivery_value(const shell::ReminderDelivery& delivery);

} // namespace app::lib
