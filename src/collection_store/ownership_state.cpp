/*
 * Judges ownership from the stored state. is_unowned_in_state sends character items to the
 * character check and every other id to the owned map. missing_parts_for_state applies it to a
 * set's components or to an item's own id.
 */
#include "collection_store/ownership_state.hpp"

#include "collection_store/character_ownership.hpp"

namespace app::collection_store {

bool is_unowned_in_state(const store::State& state, std::string_view item_id)
{
    if (auto character = character_of_item_id(item_id))
        return !owns_character(state, *character);
    return state.owned.find(std::string(item_id)) == state.owned.end();
}

std::vector<std::string> missing_parts_for_state(const CatalogItem& item, const store::State& state)
{
    std::vector<std::string> missing;
    if (item.kind == "set") {
        // A component listed twice in the set and not owned appears twice in the result.
        for (const std::string& part : item.component_ids) {
            if (is_unowned_in_state(state, part))
                missing.push_back(part);
        }
    } else if (is_unowned_in_state(state, item.id)) {
        missing.push_back(item.id);
    }
    return missing;
}

Result<void> check_expected_character(
    const std::optional<std::string>& expected_character_id, const store::State& state)
{
    // The expected id is compared byte for byte with the active character id.
    if (expected_character_id && *expected_character_id != state.active_character_id)
        return fail(kCharacterChangedError);
    return {};
}

} // namespace app::collection_store
