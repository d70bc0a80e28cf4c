/*
 * Decides which characters a state owns: the five starters always, and the rest only through an
 * owned entry keyed "character.{id}".
 */
#include "collection_store/character_ownership.hpp"

#include <algorithm>
#include <array>

#include "collection_store/catalog.hpp"

namespace app::collection_store {

namespace {

// The characters every pet has without buying them; the others are sold in the shop.
constexpr std::array<std::string_view, 5> kStarterCharacterIds
    = { "tolv", "cat", "cat-mochi", "cat-ragdoll", "cat-bluebell" };

bool contains(const auto& list, std::string_view id)
{
    return std::find(list.begin(), list.end(), id) != list.end();
}

} // namespace

bool owns_character(const store::State& state, std::string_view character_id)
{
    // Unknown ids are refused first, so a stray owned key such as "character.x" never makes x
    // owned.
    if (!contains(kCharacterIds, character_id))
        return false;
    if (contains(kStarterCharacterIds, character_id))
        return true;
    // For example, dog counts as owned only when state.owned has the key "character.dog".
    return state.owned.find(std::string(kCharacterItemPrefix) + std::string(character_id)) != state.owned.end();
}

std::vector<std::string> owned_character_ids(const store::State& state)
{
    std::vector<std::string> ids;
    // Walking kCharacterIds keeps the result in catalogue order.
    for (std::string_view id : kCharacterIds) {
        if (owns_character(state, id))
            ids.emplace_back(id);
    }
    return ids;
}

} // namespace app::collection_store
