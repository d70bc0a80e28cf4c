#pragma once

#include "base/result.hpp"
#include "shell/activity.hpp"
#include "shell/hover.hpp"
#include "shell/placement.hpp"
#include "shell/shell_state.hpp"

namespace app::shell {

// The steps of the shell that the pet's motion, the hover panel and the reminder cards fill in. The
// windows, threads and session handling already call each at the moment it is due; what each does
// today is said beside it.

// Whether the reminder window holds a card (task, work or manual); the hover panel stays hidden
// while one is up and the pet does not wander. Today: no card is ever held.
[[nodiscard]] Result<bool> reminder_card_held(ShellState& shell);

// The reminder window. It stays hidden until the cards arrive; closing it hides it.
void place_reminder_window(ShellState& shell);
void close_reminder_window(ShellState& shell);
// Drops the queued lunch and end-of-work cards and takes the window down. Today: nothing is
// queued and no card is shown.
void clear_work_reminder_queue(ShellState& shell);
// Puts the next queued work-reminder card up when the desktop is free. Today: nothing is queued.
void pump_work_reminder_queue(ShellState& shell);

} // namespace app::shell
