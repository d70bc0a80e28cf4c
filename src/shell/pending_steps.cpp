/*
 * Reminder-window steps. The card check takes the reminder lock, so a failing lock is reported,
 * but otherwise it always answers that no card is held. Closing hides an existing window.
 */
#include "shell/pending_steps.hpp"

#include "shell/placement.hpp"

namespace app::shell {

Result<bool> reminder_card_held(ShellState& shell)
{
    APP_ASSIGN_OR_RETURN(auto reminder, shell.reminder.lock());
    (void)reminder;
    return false;
}

void place_reminder_window(ShellState& shell)
{
    (void)shell;
}

void close_reminder_window(ShellState& shell)
{
    if (shell.platform.windows.has_window(kReminderWindow))
        (void)shell.platform.windows.hide(kReminderWindow);
}

void clear_work_reminder_queue(ShellState& shell)
{
    (void)shell;
}

void pump_work_reminder_queue(ShellState& shell)
{
    (void)shell;
}

} // namespace app::shell
