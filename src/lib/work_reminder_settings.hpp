#pragma once

#include "base/result.hpp"
#include "work_reminders/work_reminder_records.hpp"
#include "work_reminders/work_reminders.hpp"

namespace app::lib {

class App;

// Saving the work-reminder switches from the page: stores both in `reminders` at the current time,
// hands them to the reminder window, then sends `work_reminder_changed`, and answers them as stored.
// A failed save ("作息提醒暂不可用。", "无法保存作息提醒。") is returned as it is, and neither the window
// nor the pages hear of it.
[[nodiscard]] Result<work_reminders::WorkReminderSettings> update_work_reminder_settings(
    App& app, work_reminders::WorkReminders& reminders, const work_reminders::WorkReminderSettings& settings);

} // namespace app::lib
