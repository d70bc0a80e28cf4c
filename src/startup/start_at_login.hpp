#pragma once

// Starting the program at log-in: reading and changing whether the session starts it, through the
// platform's autostart store. The commands that show and change the choice arrive with the desktop
// shell's settings.

namespace app::startup {

} // namespace app::startup
