#pragma once

#include "work_reminders/work_reminder_records.hpp"

namespace app::lib {

class App;

// The reminder window's part in a change of the work-reminder switches: it drops queued lunch or
// end-of-work cards of a kind now switched off and closes a shown one with a closing note. Returns
// nothing and reports no failure, since the switches are already saved when it runs.
void apply_work_reminder_settings(App& app, const work_reminders::WorkReminderSettings& settings);

} // namespace app::lib
