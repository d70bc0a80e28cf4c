/*
 * Checks that the owned characters of a state are the five starters followed by each bought
 * catalogue character in catalogue order. Character items not in the catalogue and non-character
 * items add nothing.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "collection_store/character_ownership.hpp"
#include "store/state.hpp"
#include "support/instants.hpp"

namespace app::collection_store {
namespace {

using app::testing::at;

TEST(CharacterOwnership, OwnedCharactersFollowTheCatalogueOrder)
{
    const std::vector<std::string> defaults = { "tolv", "cat", "cat-mochi", "cat-ragdoll", "cat-bluebell" };
    struct Case {
        const char* name;
        std::vector<const char*> items; // items the state holds
        std::vector<std::string> expected;
    };
    // "head.bow" is not a character item and "character.unicorn" names no catalogue character, so
    // neither changes the list beyond the defaults.
    const Case cases[] = {
        { "a state without a pet owns the characters every pet starts with", {}, defaults },
        { "a bought character joins at its catalogue place", { "character.dog", "head.bow" },
            { "tolv", "cat", "cat-mochi", "cat-ragdoll", "cat-bluebell", "dog" } },
        { "an item of no catalogue character owns nothing", { "character.unicorn" }, defaults },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store::State state = store::default_state();
        for (const char* item : c.items)
            state.owned.emplace(item, store::Owned { 0, at("2026-03-02T10:00:00+08:00"), "r1", "collection", "r1" });
        EXPECT_EQ(owned_character_ids(state), c.expected);
    }
}

} // namespace
} // namespace app::collection_store
