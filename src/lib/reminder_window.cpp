#include "lib/reminder_window.hpp"

namespace app::lib {

// NOT YET BUILT: the reminder window, its card queue and its closing note belong to the desktop shell
// and arrive with it. The save already calls this at the moment the shell expects, so only this body
// is left to fill.
void apply_work_reminder_settings(App& app, const work_reminders::WorkReminderSettings& settings)
{
    (void)app;
    (void)settings;
}

} // namespace app::lib
