#pragma once

#include "domain/snapshot.hpp"

namespace app::lib {

class App;

// What the pet window shows of a snapshot: whether it stays above other windows, whether motion is
// reduced, whether a pet lives in it at all, and whether the active character is the 3-D one.
struct PetWindowState {
    bool always_on_top = true;
    bool reduce_motion = false;
    bool adopted = false;
    bool three_d_character = false;

    friend bool operator==(const PetWindowState&, const PetWindowState&) = default;
};

// The character id whose model is drawn in 3-D; every other character is a flat sprite.
inline constexpr char kThreeDCharacterId[] = "moonbud";

// The four values a snapshot gives the pet window; the character test is on the whole id, exactly.
[[nodiscard]] PetWindowState pet_window_state_of(const domain::Snapshot& snapshot);

// Applies `state` to the pet window on the calling thread. Start-up, get_snapshot and every write that
// returns a snapshot call it after the store lock is released and before any event is sent.
void apply_pet_window_state(App& app, const PetWindowState& state);

} // namespace app::lib
