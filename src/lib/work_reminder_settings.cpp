#include "lib/work_reminder_settings.hpp"

#include "lib/events.hpp"
#include "lib/reminder_window.hpp"
#include "lib/store_lock.hpp"

namespace app::lib {

Result<work_reminders::WorkReminderSettings> update_work_reminder_settings(
    App& app, work_reminders::WorkReminders& reminders, const work_reminders::WorkReminderSettings& settings)
{
    // The switches' own lock is taken and released inside the write, so the window's lock below is
    // never held together with it.
    APP_ASSIGN_OR_RETURN(work_reminders::WorkReminderSettings saved,
        work_reminders::write_work_reminder_settings(reminders, settings, read_utc_now(app)));
    apply_work_reminder_settings(app, saved);
    emit_work_reminder_changed(app);
    return saved;
}

} // namespace app::lib
