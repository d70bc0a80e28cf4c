#include "lib/app/pet_window.hpp"

#include "lib/app/app.hpp"
#include "shell/shell.hpp"

namespace app::lib {

PetWindowState pet_window_state_of(const domain::Snapshot& snapshot)
{
    return PetWindowState { snapshot.settings.always_on_top, snapshot.settings.reduce_motion, snapshot.adopted,
        snapshot.active_character_id == kThreeDCharacterId };
}

void apply_pet_window_state(App& app, const PetWindowState& state)
{
    // Before the shell is set up (a failed start-up) there is no pet window to apply anything to.
    if (auto* shell_state = app.services().get<shell::ShellState>())
        shell::apply_pet_window_state(*shell_state,
            shell::PetWindowFlags { state.always_on_top, state.reduce_motion, state.adopted, state.three_d_character });
}

} // namespace app::lib
