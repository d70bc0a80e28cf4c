#pragma once

#include "shell/shell_state.hpp"

namespace app::lib {

class App;

// Fills the steps through which the reminder cards reach the stores: today's care tasks, the
// work-reminder evaluation and switches, and the user's own reminders. Each step takes the lock of
// its store and releases it before it returns. The cards carry their records as the records' own
// writers wrote them, which is also how the shell tells whether a card changed.
void fill_reminder_card_steps(App& app, shell::ShellSteps& steps);

} // namespace app::lib
