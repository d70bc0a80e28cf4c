#pragma once

// The pet's activity and motion on the desktop: what the pet does while the user works, how it moves
// between the edges of the work area, and the reduced motion a user can ask for. The rules arrive
// with the desktop shell, which drives them through its tick functions; this module keeps them apart
// from the windows they move.

namespace app::platform_activity {

} // namespace app::platform_activity
