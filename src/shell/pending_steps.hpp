#pragma once

#include "base/result.hpp"
#include "shell/shell_state.hpp"

namespace app::shell {

// The steps of the shell that the pet's motion, the hover panel and the reminder cards fill in. The
// windows, threads and session handling already call each at the moment it is due; what each does
// today is said beside it.

// Calms the pet (ends a walk, optionally puts it back where it stood, restarts the idle wait).
// Today: nothing, since the pet does not walk yet.
void reset_pet_activity(ShellState& shell, bool restore_position, bool restart_idle);

// Moves the pet back onto the visible desktop when a monitor change left it off screen. Today:
// nothing; the pet keeps its place.
[[nodiscard]] Result<void> keep_pet_on_screen(ShellState& shell);

// Ends a drag once the left button is up: records where the pet was dropped.
void finish_pet_drag(ShellState& shell);

// The hover panel. Hiding works today; placing and updating follow with the panel itself.
void hide_hover_window(ShellState& shell);
void place_hover_window(ShellState& shell);
void update_hover_window(ShellState& shell, std::uint64_t generation);

// The reminder window. It stays hidden until the cards arrive; closing it hides it.
void place_reminder_window(ShellState& shell);
void close_reminder_window(ShellState& shell);
// Drops the queued lunch and end-of-work cards and takes the window down. Today: nothing is
// queued and no card is shown.
void clear_work_reminder_queue(ShellState& shell);
// Puts the next queued work-reminder card up when the desktop is free. Today: nothing is queued.
void pump_work_reminder_queue(ShellState& shell);

} // namespace app::shell
