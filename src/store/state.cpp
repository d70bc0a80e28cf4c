/*
 * Builds the state of a fresh database: each call gets a new random device id, and every other
 * value is fixed.
 */
#include "store/state.hpp"

#include "base/uuid.hpp"

namespace app::store {

State default_state()
{
    State state;
    state.device_id = new_uuid_v4();
    state.settings = domain::default_settings();
    state.equipment = domain::Equipment {};
    state.equipment.skin = kDefaultSkinId;
    state.economy_version = kCurrentEconomyVersion;
    state.active_character_id = kDefaultCharacterId;
    return state;
}

} // namespace app::store
