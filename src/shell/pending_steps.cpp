#include "shell/pending_steps.hpp"

#include "shell/placement.hpp"

namespace app::shell {

void reset_pet_activity(ShellState& shell, bool restore_position, bool restart_idle)
{
    (void)shell;
    (void)restore_position;
    (void)restart_idle;
}

Result<void> keep_pet_on_screen(ShellState& shell)
{
    (void)shell;
    return {};
}

void finish_pet_drag(ShellState& shell)
{
    if (!shell.dragging.exchange(false))
        return;
    (void)record_pet_placement(shell);
}

void hide_hover_window(ShellState& shell)
{
    if (shell.platform.windows.has_window(kHoverWindow))
        (void)shell.platform.windows.hide(kHoverWindow);
}

void place_hover_window(ShellState& shell)
{
    (void)shell;
}

void update_hover_window(ShellState& shell, std::uint64_t generation)
{
    (void)shell;
    (void)generation;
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
