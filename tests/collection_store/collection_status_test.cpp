/*
 * Checks how the collection status judges each catalogue item against a snapshot. It decides
 * ownership, fit with the active character, whether the item can be bought or claimed, missing set
 * parts, price, condition progress and the blocked reason. View builds a minimal snapshot with
 * designated initializers, and status_of picks one item's status from the full result. Further
 * tests cover coverage and order, refusal of malformed balances, building the status from a stored
 * state, and the JSON forms.
 */
#include <gtest/gtest.h>

#include "base/time/rfc3339.hpp"
#include "collection_store/collection_status.hpp"
#include "collection_store/collection_status_json.hpp"
#include "domain/snapshot_json.hpp"
#include "lib/app/composed_store_steps.hpp"

namespace app::collection_store {
namespace {

// A snapshot holding only what the status reads: ownership lists, active character, coin balance
// and achievement counts. It starts with the lilac skin and the five starter characters, as a new pet.
struct View {
    // Only the fields the status reads are filled. Balance is kept as text because the snapshot
    // wallet stores it that way and the status must parse it.
    std::vector<std::string> items = { "skin.lilac" };
    std::string active = "tolv";
    std::string balance = "0";
    std::uint32_t best_streak = 0;
    std::uint32_t qualified_days = 0;

    domain::Snapshot snapshot() const
    {
        domain::Snapshot s;
        s.owned_item_ids = items;
        s.active_character_id = active;
        s.wallet.balance_minor = balance;
        s.achievements.best_streak = best_streak;
        s.achievements.qualified_days = qualified_days;
        return s;
    }
};

// Returns an empty status on failure so the comparison fails visibly instead of crashing.
CollectionItemStatus status_of(const View& view, const std::string& item_id)
{
    auto status = collection_status(view.snapshot());
    EXPECT_TRUE(status) << status.error();
    if (!status)
        return {};
    for (const CollectionItemStatus& item : status->items) {
        if (item.item_id == item_id)
            return item;
    }
    ADD_FAILURE() << "no status for " << item_id;
    return {};
}

using Ids = std::vector<std::string>;

TEST(CollectionStatus, JudgesEachItemAgainstTheSnapshot)
{
    struct Case {
        const char* name;
        View view;
        const char* item;
        CollectionItemStatus expected;
    };
    const std::optional<std::string> none;
    // Status fields in order: item id, owned, compatible, can purchase, claimable, missing parts,
    // price, condition progress, condition target, blocked reason.
    const Case cases[] = {
        { "owned coin item costs nothing more", { .items = { "skin.lilac", "skin.peach" } }, "skin.peach",
            { "skin.peach", true, true, false, false, {}, 0, 0, 0, none } },
        { "set with two of three parts quotes the missing part only",
            { .items = { "head.beret", "clothes.cardigan" }, .balance = "6800" }, "set.daily",
            { "set.daily", false, true, true, false, Ids { "face.round" }, 6800, 0, 0, none } },
        { "balance one short", { .balance = "11999" }, "head.beret",
            { "head.beret", false, true, false, false, Ids { "head.beret" }, 12000, 0, 0, "装扮币不足" } },
        { "balance exactly the price", { .balance = "12000" }, "head.beret",
            { "head.beret", false, true, true, false, Ids { "head.beret" }, 12000, 0, 0, none } },
        { "not fitting wins over too few coins", { .active = "moonbud" }, "head.beret",
            { "head.beret", false, false, false, false, Ids { "head.beret" }, 12000, 0, 0, "不适用于当前角色" } },
        { "the wing cape fits the default character only", { .active = "cat", .balance = "99999" }, "clothes.wing",
            { "clothes.wing", false, false, false, false, Ids { "clothes.wing" }, 30000, 0, 0, "不适用于当前角色" } },
        { "skins fit the moon creature", { .active = "moonbud", .balance = "68000" }, "skin.mint",
            { "skin.mint", false, true, true, false, Ids { "skin.mint" }, 68000, 0, 0, none } },
        { "character items fit whoever is active", { .active = "moonbud", .best_streak = 5 }, "character.dog",
            { "character.dog", false, true, false, true, Ids { "character.dog" }, 0, 5, 5, none } },
        { "streak below target", { .best_streak = 4, .qualified_days = 9 }, "neck.weekly",
            { "neck.weekly", false, true, false, false, Ids { "neck.weekly" }, 0, 4, 5, "尚未达成陪伴条件" } },
        { "streak at target", { .best_streak = 5 }, "neck.weekly",
            { "neck.weekly", false, true, false, true, Ids { "neck.weekly" }, 0, 5, 5, none } },
        { "condition set lists its missing parts", { .items = { "head.bamboo" }, .best_streak = 5 }, "set.festival",
            { "set.festival", false, true, false, true, Ids { "clothes.bamboo" }, 0, 5, 5, none } },
        { "condition met but not fitting", { .active = "moonbud", .best_streak = 5 }, "head.bamboo",
            { "head.bamboo", false, false, false, false, Ids { "head.bamboo" }, 0, 5, 5, "不适用于当前角色" } },
        { "missing initial item has no way and no reason", { .items = {} }, "skin.lilac",
            { "skin.lilac", false, true, false, false, Ids { "skin.lilac" }, 0, 0, 0, none } },
        { "starter character is owned", {}, "character.cat",
            { "character.cat", true, true, false, false, {}, 0, 0, 0, none } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(status_of(c.view, c.item), c.expected);
    }
}

TEST(CollectionStatus, CoversTheCatalogueInOrderAndHandsTheSnapshotBack)
{
    const domain::Snapshot snapshot = View { .items = { "skin.lilac", "head.beret" }, .balance = "500" }.snapshot();
    auto status = collection_status(snapshot);
    ASSERT_TRUE(status) << status.error();
    // The status hands back the snapshot it judged, and lists one entry per catalogue item in
    // catalogue order.
    EXPECT_EQ(status->snapshot, snapshot);
    const std::vector<CatalogItem> catalog = build_catalog();
    ASSERT_EQ(status->items.size(), catalog.size());
    for (std::size_t i = 0; i < catalog.size(); ++i)
        EXPECT_EQ(status->items[i].item_id, catalog[i].id);
}

TEST(CollectionStatus, RefusesABalanceThatIsNoAmount)
{
    // A negative amount, an empty string and a leading zero are each refused with the same amount
    // error.
    for (const char* balance : { "-1", "", "012" }) {
        SCOPED_TRACE(balance);
        auto status = collection_status(View { .balance = balance }.snapshot());
        ASSERT_FALSE(status);
        EXPECT_EQ(status.error(), "金额必须为规范的非负整数分。");
    }
}

TEST(CollectionStatus, FromAStoredStateUsesItsOwnershipAndCoins)
{
    const Instant adopted = *parse_rfc3339("2026-03-02T01:00:00Z");
    store::State state = store::default_state();
    state.adopted_at = adopted;
    state.settled_through = adopted;
    state.last_clock = adopted;
    // A balance of 12000 exactly pays for the beret, but not for the stars at 24000.
    state.balance = 12000;
    state.earned = 12000;
    for (const char* id : { "skin.lilac", "character.tolv", "character.dog" })
        state.owned.emplace(id, store::Owned { 0, adopted, std::nullopt, "initial", std::nullopt });

    // The state is turned into a snapshot by the composed store step at the adoption time, then
    // judged like any snapshot.
    auto status = collection_status_for_state(state, adopted, lib::composed_store_steps().snapshot);
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(status->snapshot.wallet.balance_minor, "12000");
    auto find = [&](const char* id) {
        for (const CollectionItemStatus& item : status->items) {
            if (item.item_id == id)
                return item;
        }
        return CollectionItemStatus {};
    };
    EXPECT_TRUE(find("character.dog").owned);
    EXPECT_FALSE(find("character.moonbud").owned);
    EXPECT_TRUE(find("head.beret").can_purchase);
    EXPECT_EQ(find("head.stars").blocked_reason, "装扮币不足");
}

TEST(CollectionStatusJson, WritesPriceAsTextAndAbsentReasonAsNull)
{
    const CollectionItemStatus item { "set.daily", false, true, true, false, Ids { "face.round" }, 6800, 0, 0,
        std::nullopt };
    // In the value form the keys come out sorted, the price is quoted text and an absent reason is
    // null.
    EXPECT_EQ(item_status_to_json_value(item).dump(),
        R"({"blockedReason":null,"canPurchase":true,"claimable":false,"compatible":true,"conditionProgress":0,)"
        R"("conditionTarget":0,"itemId":"set.daily","missingComponentIds":["face.round"],"owned":false,)"
        R"("priceMinor":"6800"})");

    CollectionItemStatus blocked = item;
    blocked.blocked_reason = "装扮币不足";
    blocked.condition_progress = 4;
    blocked.condition_target = 5;
    const CollectionStatus status { View {}.snapshot(), { blocked } };
    // The record writer keeps declared key order and embeds the snapshot exactly as the snapshot
    // writer writes it.
    EXPECT_EQ(json::write_record(status),
        R"({"snapshot":)" + domain::write_snapshot_json(status.snapshot)
            + R"(,"items":[{"itemId":"set.daily","owned":false,"compatible":true,"canPurchase":true,)"
              R"("claimable":false,"missingComponentIds":["face.round"],"priceMinor":"6800",)"
              R"("conditionProgress":4,"conditionTarget":5,"blockedReason":"装扮币不足"}]})");

    const nlohmann::json value = collection_status_to_json_value(status);
    EXPECT_EQ(value.at("snapshot"), domain::snapshot_to_json_value(status.snapshot));
    EXPECT_EQ(value.at("items").at(0), item_status_to_json_value(blocked));
}

} // namespace
} // namespace app::collection_store
