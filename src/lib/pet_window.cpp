#include "lib/pet_window.hpp"

namespace app::lib {

PetWindowState pet_window_state_of(const domain::Snapshot& snapshot)
{
    return PetWindowState { snapshot.settings.always_on_top, snapshot.settings.reduce_motion, snapshot.adopted,
        snapshot.active_character_id == kThreeDCharacterId };
}

// NOT YET BUILT: keeping the pet window above others, its reduced motion, and which of the 2-D and
// 3-D presenters it shows belong to the desktop shell and arrive with it. Every caller already
// passes the values at the moment the shell expects them, so only this body is left to fill.
void apply_pet_window_state(App& app, const PetWindowState& state)
{
    (void)app;
    (void)state;
}

} // namespace app::lib
