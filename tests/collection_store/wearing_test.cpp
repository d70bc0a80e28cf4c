/*
 * Tests the wearing operations (slot equip, set wear and character switch) through ShopFixture,
 * which adopts a pet and calls each operation at a fixed time under a request id. The tests check
 * that each character keeps its own outfit in equipment_by_character and that refused calls leave
 * the state, ledger and request log unchanged. They also check that a set is worn whole or not at
 * all, and that a reused request id replays the stored reply. Random mixes of shop operations must
 * keep the saved outfit, ownership and wallet consistent after every step.
 */
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shop_fixture.hpp"
#include "store/request_log.hpp"

namespace app::collection_store {
namespace {

using Wearing = testing::ShopFixture;

// Builds an expected outfit in slot order skin, head, neck, face, clothes, with every unspecified
// slot left empty.
domain::Equipment outfit(std::string skin, std::optional<std::string> head = std::nullopt,
    std::optional<std::string> neck = std::nullopt, std::optional<std::string> face = std::nullopt,
    std::optional<std::string> clothes = std::nullopt)
{
    return domain::Equipment { std::move(skin), std::move(head), std::move(neck), std::move(face), std::move(clothes) };
}

TEST_F(Wearing, EachCharacterKeepsItsOwnOutfit)
{
    adopt(0);
    own({ "skin.peach", "head.beret" });
    // w-1 names tolv, the active character, as the expected one; w-2 passes no expected character
    // at all.
    ASSERT_TRUE(equip("skin", "skin.peach", "w-1", "tolv"));
    ASSERT_TRUE(equip("head", "head.beret", "w-2"));

    // cat starts wearing only skin.lilac, and that outfit is saved under cat as soon as it becomes
    // active.
    auto cat = switch_to("cat", "s-1");
    ASSERT_TRUE(cat) << cat.error();
    EXPECT_EQ(cat->active_character_id, "cat");
    EXPECT_EQ(cat->equipment, outfit("skin.lilac"));
    EXPECT_EQ(state().equipment_by_character.at("cat"), outfit("skin.lilac"));

    // Switching back restores tolv's saved outfit, including the peach skin and the beret.
    auto back = switch_to("tolv", "s-2");
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->equipment, outfit("skin.peach", "head.beret"));
    // Switching to the character already active keeps its outfit.
    auto same = switch_to("tolv", "s-3");
    ASSERT_TRUE(same) << same.error();
    EXPECT_EQ(same->equipment, outfit("skin.peach", "head.beret"));
    EXPECT_EQ(state().equipment_by_character.at("tolv"), state().equipment);
}

TEST_F(Wearing, SwitchingNeedsAnOwnedCharacter)
{
    adopt(0);
    const std::string before = everything();
    // dog is a catalogue character that is not owned, wolf is not in the catalogue, and an empty
    // id is just as unknown; none of these refusals may write anything.
    EXPECT_EQ(switch_to("dog", "s-1").error(), kCharacterNotClaimedError);
    EXPECT_EQ(switch_to("wolf", "s-1").error(), kUnknownItemError);
    EXPECT_EQ(switch_to("", "s-1").error(), kUnknownItemError);
    EXPECT_EQ(everything(), before);
    own({ "character.dog" });
    // Reusing s-1 works here because the refused calls left no entry in the request log.
    EXPECT_TRUE(switch_to("dog", "s-1"));
    // A default character needs no grant.
    EXPECT_TRUE(switch_to("cat-mochi", "s-2"));
}

TEST_F(Wearing, SlotChecksComeAfterOwnershipAndFit)
{
    adopt(0);
    own({ "head.beret", "face.round", "skin.peach", "character.moonbud" });
    struct Case {
        const char* slot;
        std::optional<std::string> item;
        const char* error;
    };
    // Ownership is checked before the slot name: an unowned item in the bad slot hat reports not
    // owned, while an owned item there reports the invalid slot. set.daily counts as not owned for
    // a slot, and the skin slot cannot be emptied.
    const std::vector<Case> tolv_cases = {
        { "hat", "head.stars", kNotOwnedWearableError },
        { "hat", "head.beret", kInvalidSlotError },
        { "hat", std::nullopt, kInvalidSlotError },
        { "head", "face.round", kWrongSlotError },
        { "head", "set.daily", kNotOwnedWearableError },
        { "skin", std::nullopt, kBaseSkinRemovalError },
    };
    const std::string before = everything();
    for (const Case& c : tolv_cases) {
        SCOPED_TRACE(std::string(c.slot) + " " + c.item.value_or("none"));
        EXPECT_EQ(equip(c.slot, c.item, "w-1").error(), c.error);
    }
    // Naming cat as the expected character while tolv is active is refused as a character change.
    EXPECT_EQ(equip("head", "head.beret", "w-1", "cat").error(), kCharacterChangedError);
    EXPECT_EQ(everything(), before);

    ASSERT_TRUE(equip("head", "head.beret", "w-1"));
    // Passing no item empties the slot, and the emptied outfit is saved under tolv as well.
    auto emptied = equip("head", std::nullopt, "w-2", "tolv");
    ASSERT_TRUE(emptied) << emptied.error();
    EXPECT_EQ(emptied->equipment.head, std::nullopt);
    EXPECT_EQ(emptied->equipment_by_character.at("tolv"), emptied->equipment);

    ASSERT_TRUE(switch_to("moonbud", "s-1"));
    // After the switch to moonbud, the beret is refused as not for this character, but the owned
    // peach skin can be worn, and moonbud's outfit holds nothing else.
    EXPECT_EQ(equip("head", "head.beret", "w-3").error(), kNotForCharacterError);
    auto skin = equip("skin", "skin.peach", "w-3");
    ASSERT_TRUE(skin) << skin.error();
    EXPECT_EQ(skin->equipment, outfit("skin.peach"));
}

TEST_F(Wearing, ASetIsWornWholeOrNotAtAll)
{
    adopt(0);
    own({ "head.beret", "clothes.cardigan", "neck.caramel" });
    ASSERT_TRUE(equip("neck", "neck.caramel", "w-1"));
    const std::string before = everything();
    // The third part is missing: the first two are not left on.
    EXPECT_EQ(equip_set("set.daily", "e-1").error(), kSetPartNotOwnedError);
    // A single item or a character is refused here because this operation wears only sets.
    EXPECT_EQ(equip_set("head.beret", "e-1", "tolv").error(), kWrongWearKindError);
    EXPECT_EQ(equip_set("character.cat", "e-1").error(), kWrongWearKindError);
    EXPECT_EQ(equip_set("set.daily", "e-1", "cat").error(), kCharacterChangedError);
    EXPECT_EQ(everything(), before);

    own({ "face.round" });
    auto worn = equip_set("set.daily", "e-1", "tolv");
    ASSERT_TRUE(worn) << worn.error();
    // The neck item worn beforehand stays, and the set fills head, face and clothes.
    EXPECT_EQ(worn->equipment, outfit("skin.lilac", "head.beret", "neck.caramel", "face.round", "clothes.cardigan"));
}

TEST_F(Wearing, WearingRepliesFromTheStoreAndReplaysUnchanged)
{
    adopt(0);
    own({ "head.beret" });
    auto first = equip("head", "head.beret", "w-1", "tolv");
    ASSERT_TRUE(first) << first.error();
    ASSERT_TRUE(equip("head", std::nullopt, "w-2"));
    // The same id with the same arguments returns the reply stored for w-1 instead of running
    // again.
    auto again = equip("head", "head.beret", "w-1", "tolv");
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(*again, *first); // the stored reply, though the head is empty by now
    EXPECT_EQ(state().equipment.head, std::nullopt);
    // The same id with different arguments (no expected character) is refused as a reused request
    // id.
    EXPECT_EQ(equip("head", "head.beret", "w-1").error(), store::kRequestIdReused);
    // The log keeps each request's payload: with an expected character the operation is logged as
    // equip_character_item, and without one as equip.
    EXPECT_NE(request_log().find(R"(w-1 ["equip_character_item","head","head.beret","tolv"])"), std::string::npos);
    EXPECT_NE(request_log().find(R"(w-2 ["equip","head",null])"), std::string::npos);
}

// After every shop operation, successful or refused, the active character's saved outfit is the
// outfit worn, every worn item is owned, and the wallet still adds up.
TEST_F(Wearing, RandomShopSequencesKeepTheActiveOutfitSaved)
{
    // Condition items and sets are included so that many calls are refused, which exercises the
    // no-change path too.
    const std::vector<std::string> items = { "skin.peach", "skin.night", "head.beret", "head.stars", "neck.lilac",
        "face.sun", "clothes.wing", "clothes.cardigan", "set.daily", "set.dragon", "character.dog", "character.moonbud",
        "head.bamboo", "set.festival" };
    const std::vector<std::string> characters = { "tolv", "cat", "dog", "moonbud", "cat-bluebell" };
    const std::vector<std::string> slots = { "skin", "head", "neck", "face", "clothes" };
    int successes = 0;
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        // The fixture's setup runs again for each seed, and adopt then stores a new state holding
        // 400000 coins.
        SetUp();
        adopt(400000);
        // Even seeds record five qualified working days so that condition claims can succeed; odd
        // seeds record none.
        qualify_working_days(seed % 2 == 0 ? 5 : 0);
        // Every draw comes from this seeded generator in a fixed order, so each seed replays the
        // same 40 operations, and adding or removing a draw shifts all later ones.
        std::mt19937 random(seed);
        auto pick = [&](const std::vector<std::string>& list) { return list[random() % list.size()]; };
        for (int step = 0; step < 40; ++step) {
            const std::string id = "r-" + std::to_string(seed) + "-" + std::to_string(step);
            const bool equip_after = random() % 2 == 0;
            const std::optional<std::string> expected
                = random() % 4 == 0 ? std::optional<std::string>(pick(characters)) : std::nullopt;
            Result<domain::Snapshot> reply;
            // The five kinds are buy, claim, slot equip (which empties the slot one time in
            // three), set wear and switch.
            switch (random() % 5) {
            case 0:
                reply = buy(pick(items), id, equip_after, std::nullopt, expected);
                break;
            case 1:
                reply = claim(pick(items), id, equip_after, expected);
                break;
            case 2: {
                const std::string slot = pick(slots);
                std::optional<std::string> item = pick(items);
                if (random() % 3 == 0)
                    item.reset();
                reply = equip(slot, item, id, expected);
                break;
            }
            case 3:
                reply = equip_set(pick(items), id, expected);
                break;
            default:
                reply = switch_to(pick(characters), id);
            }
            const store::State s = state();
            // The active character must have exactly one saved outfit, and it must equal the one
            // worn.
            ASSERT_EQ(s.equipment_by_character.count(s.active_character_id), 1U);
            ASSERT_EQ(s.equipment_by_character.at(s.active_character_id), s.equipment);
            for (const auto& worn : { std::optional<std::string>(s.equipment.skin), s.equipment.head, s.equipment.neck,
                     s.equipment.face, s.equipment.clothes }) {
                if (worn) {
                    ASSERT_EQ(s.owned.count(*worn), 1U) << *worn;
                }
            }
            // The wallet rule set up by adopt must keep holding: earned minus spent equals
            // balance, and balance is never below 0.
            ASSERT_EQ(s.earned - s.spent, s.balance);
            ASSERT_GE(s.balance, 0);
            if (reply) {
                ++successes;
                // Each successful reply must match the outfit stored after it.
                ASSERT_EQ(reply->equipment, s.equipment);
                ASSERT_EQ(reply->equipment_by_character.at(reply->active_character_id), reply->equipment);
            }
        }
    }
    // The sequences are only worth something when many operations get through.
    EXPECT_GT(successes, 80);
}

} // namespace
} // namespace app::collection_store
