#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/state.hpp"

namespace app::collection_store {

// Whether the state owns the character: a catalogue character that every pet has from the start, or
// one whose item "character.{id}" has been bought or claimed. Unknown ids are owned by nobody.
[[nodiscard]] bool owns_character(const store::State& state, std::string_view character_id);

// The ids of the characters the state owns, in the catalogue's order. The store's snapshot reaches it
// through the step `lib` fills at start-up.
[[nodiscard]] std::vector<std::string> owned_character_ids(const store::State& state);

} // namespace app::collection_store
