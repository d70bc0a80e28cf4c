/*
 * Checks acquiring catalog items through a shop fixture. The tests cover buying with coins,
 * claiming once a condition is met, sets that charge only for missing parts, wearing on purchase,
 * request ids that replay the first reply, and checks that fail before any change. Refused
 * requests snapshot everything() first and compare it afterwards to show nothing was written.
 * Successful ones read the resulting state, the ledger and the wallet_entries table.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "collection_store/price_quote.hpp"
#include "domain/amount.hpp"
#include "shop_fixture.hpp"
#include "store/request_id.hpp"
#include "store/request_log.hpp"

namespace app::collection_store {
namespace {

using Acquisition = testing::ShopFixture;
using testing::at;
using testing::kNow;

// Ownership here is decided against a plain store::State, with no database involved.
TEST(StateOwnership, CharactersAreOwnedByRuleAndEverythingElseByKey)
{
    store::State state = store::default_state();
    state.owned.emplace("character.wolf", store::Owned {});
    state.owned.emplace("head.beret", store::Owned {});
    EXPECT_FALSE(is_unowned_in_state(state, "character.cat")); // a default character needs no key
    // The dog is not a default character, so without a key it is unowned.
    EXPECT_TRUE(is_unowned_in_state(state, "character.dog"));
    EXPECT_TRUE(is_unowned_in_state(state, "character.wolf")); // no such character, whatever the key says
    EXPECT_FALSE(is_unowned_in_state(state, "head.beret"));
    EXPECT_TRUE(is_unowned_in_state(state, "set.daily")); // a set is never owned itself, only its parts
    // head.beret is left out of the missing parts because the state already owns it.
    EXPECT_EQ(missing_parts_for_state(*find_catalog_item("set.daily"), state),
        (std::vector<std::string> { "clothes.cardigan", "face.round" }));
    EXPECT_EQ(missing_parts_for_state(*find_catalog_item("head.beret"), state), std::vector<std::string> {});
    // Once its key is added the dog counts as owned, unlike the unknown wolf above.
    state.owned.emplace("character.dog", store::Owned {});
    EXPECT_FALSE(is_unowned_in_state(state, "character.dog"));
}

TEST_F(Acquisition, BuyingWithTheExactBalanceSpendsItAllAndRecordsTheGrantAndLedgerRow)
{
    // The balance equals the price of skin.peach, 68000 minor units, so the purchase leaves
    // exactly zero.
    adopt(68000);
    auto bought = buy("skin.peach", "buy-1");
    ASSERT_TRUE(bought) << bought.error();

    const store::State s = state();
    EXPECT_EQ(s.balance, 0);
    EXPECT_EQ(s.spent, 68000);
    EXPECT_EQ(s.owned.at("skin.peach"), (store::Owned { 68000, at(kNow), "buy-1", "collection", "buy-1" }));
    EXPECT_EQ(s.collection_grants.at("buy-1"),
        (store::CollectionGrant { "skin.peach", { "skin.peach" }, 68000, at(kNow), "buy-1", "purchase", 1 }));
    // The ledger row is a negative amount tagged with the request id, and the owned entry and
    // grant both carry that id too.
    EXPECT_EQ(ledger(), "1 purchase -68000 purchase:buy-1\n");
    EXPECT_EQ(store::testing::query_text(db(), "SELECT description||' '||item_id||' '||request_id FROM wallet_entries"),
        "购买蜜桃奶霜 skin.peach buy-1");
    // The reply gives the balance as a decimal string of minor units.
    EXPECT_EQ(bought->wallet.balance_minor, "0");
    EXPECT_NE(std::find(bought->owned_item_ids.begin(), bought->owned_item_ids.end(), "skin.peach"),
        bought->owned_item_ids.end());
}

TEST_F(Acquisition, OneUnitShortOfThePriceChangesNothing)
{
    // One minor unit below the price.
    adopt(67999);
    const std::string before = everything();
    EXPECT_EQ(buy("skin.peach", "buy-1").error(), kBalanceTooLowError);
    EXPECT_EQ(everything(), before);
}

TEST_F(Acquisition, ASetChargesOnlyItsMissingPartsAndGrantsNothingOnceComplete)
{
    adopt(100000);
    own({ "head.beret" });
    // head.beret is already owned, so the quoted "20400" covers only the two missing parts, and
    // the quote must equal that reduced price.
    auto bought = buy("set.daily", "set-1", false, "20400");
    ASSERT_TRUE(bought) << bought.error();

    store::State s = state();
    EXPECT_EQ(s.balance, 100000 - 20400);
    // Parts gained through a set get price 0 each; the set's total is kept on the grant.
    EXPECT_EQ(s.owned.at("clothes.cardigan").price, 0);
    EXPECT_EQ(s.owned.at("face.round").price, 0);
    EXPECT_EQ(s.owned.at("head.beret").source_kind, "initial"); // the owned part is left as it was
    const store::CollectionGrant& grant = s.collection_grants.at("set-1");
    EXPECT_EQ(grant.component_ids, (std::vector<std::string> { "clothes.cardigan", "face.round" }));
    EXPECT_EQ(grant.price_minor, 20400);
    EXPECT_EQ(grant.item_id, "set.daily");
    EXPECT_EQ(store::testing::query_text(db(), "SELECT description||' '||amount FROM wallet_entries"),
        "购买奶油书房套装 -20400");

    // Complete now: nothing is charged or granted, yet the request is recorded and may put the set on.
    const std::string ledger_before = ledger();
    // With every part owned the expected price is "0", and wearing the set is still allowed.
    auto again = buy("set.daily", "set-2", true, "0");
    ASSERT_TRUE(again) << again.error();
    s = state();
    EXPECT_EQ(s.balance, 100000 - 20400);
    EXPECT_EQ(s.collection_grants.count("set-2"), 0U);
    EXPECT_EQ(ledger(), ledger_before);
    EXPECT_EQ(s.equipment.head, "head.beret");
    EXPECT_EQ(s.equipment.clothes, "clothes.cardigan");
    EXPECT_EQ(s.equipment.face, "face.round");
    // The request log still records set-2, so a retry of that id can be replayed.
    EXPECT_NE(request_log().find("set-2 "), std::string::npos);
    // Any quote other than the current missing-parts price, here 1 against 0, is refused as a
    // price change.
    EXPECT_EQ(buy("set.daily", "set-3", false, "1").error(), kPriceChangedError);
}

TEST_F(Acquisition, ClaimingNeedsTheStreakOfTheCondition)
{
    // Runs the claim once at one day short and once at the five-day streak the condition needs.
    // Calling SetUp again starts each pass from a fresh fixture.
    for (int streak : { 4, 5 }) {
        SCOPED_TRACE(streak);
        SetUp();
        adopt(0);
        qualify_working_days(streak);
        auto claimed = claim("character.dog", "claim-1", true);
        if (streak < 5) {
            EXPECT_EQ(claimed.error(), kConditionNotMetError);
            EXPECT_EQ(state().owned.count("character.dog"), 0U);
            continue;
        }
        ASSERT_TRUE(claimed) << claimed.error();
        const store::State s = state();
        EXPECT_EQ(s.owned.at("character.dog"), (store::Owned { 0, at(kNow), "claim-1", "collection", "claim-1" }));
        EXPECT_EQ(s.collection_grants.at("claim-1").source, "condition");
        EXPECT_EQ(s.collection_grants.at("claim-1").price_minor, 0);
        // A claim costs nothing, so the ledger stays empty.
        EXPECT_EQ(ledger(), "");
        EXPECT_NE(std::find(claimed->owned_character_ids.begin(), claimed->owned_character_ids.end(), "dog"),
            claimed->owned_character_ids.end());
        // Claimed to wear: the pet becomes the dog in its base outfit, the old outfit kept for tolv.
        EXPECT_EQ(s.active_character_id, "dog");
        // The newly worn character starts in default Equipment.
        EXPECT_EQ(s.equipment, domain::Equipment {});
        EXPECT_EQ(s.equipment_by_character.count("tolv"), 1U);
    }
}

TEST_F(Acquisition, EvidenceNoStoredTaskBacksUnlocksNothing)
{
    adopt(0);
    qualify_working_days(5);
    // The health record claims five days, but the care-task tables hold none of their completions.
    auto claimed = acquire_item(db(), "neck.weekly", "claim-1", false, AcquireMode::Claim, std::nullopt, std::nullopt,
        at(kNow), [](sql::Transaction&) { return Result<std::vector<achievement_store::CareOccurrence>>(); });
    // The injected loader returns no care occurrences, so the claim is refused even though the
    // streak data says five days.
    EXPECT_EQ(claimed.error(), kConditionNotMetError);
}

TEST_F(Acquisition, ConditionItemsAreNotSoldAndCoinItemsAreNotClaimed)
{
    adopt(1000000);
    own({ "head.bamboo" });
    const std::string before = everything();
    // Each of these items can only be claimed, so buying them is refused despite the large
    // balance.
    for (const char* id : { "character.dog", "neck.weekly", "set.festival", "character.moonbud" }) {
        SCOPED_TRACE(id);
        EXPECT_EQ(buy(id, "r-1").error(), kConditionOnlyError);
    }
    EXPECT_EQ(claim("skin.peach", "r-1").error(), kClaimNotSupportedError);
    // An id missing from the catalog is refused before any other check.
    EXPECT_EQ(buy("skin.none", "r-1").error(), kUnknownItemError);
    EXPECT_EQ(everything(), before);
}

TEST_F(Acquisition, BadExpectationsAndRequestIdsFailBeforeAnyChange)
{
    adopt(100000);
    const std::string before = everything();
    struct Case {
        const char* request_id;
        std::optional<std::string> price;
        std::optional<std::string> character;
        std::string error;
    };
    // An expected price must be a canonical non-negative integer of minor units. Leading zeros,
    // empty text and signs share one message, and a value above the limit has another. A
    // well-formed but different number is a price change. An expected character other than the
    // active one is a character change. Empty ids, and ids with a slash or non-ASCII letters, are
    // refused.
    const std::vector<Case> cases = {
        { "r", "068000", std::nullopt, "金额必须为规范的非负整数分。" },
        { "r", "", std::nullopt, "金额必须为规范的非负整数分。" },
        { "r", "-68000", std::nullopt, "金额必须为规范的非负整数分。" },
        { "r", "+68000", std::nullopt, "金额必须为规范的非负整数分。" },
        { "r", "9000000000000001", std::nullopt, "金额超出范围。" },
        { "r", "68001", std::nullopt, kPriceChangedError },
        { "r", "67999", std::nullopt, kPriceChangedError },
        { "r", "68000", "cat", kCharacterChangedError },
        { "", std::nullopt, std::nullopt, store::kInvalidRequestId },
        { "a/b", std::nullopt, std::nullopt, store::kInvalidRequestId },
        { "请求", std::nullopt, std::nullopt, store::kInvalidRequestId },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error + " " + c.price.value_or("-"));
        EXPECT_EQ(buy("skin.peach", c.request_id, true, c.price, c.character).error(), c.error);
    }
    // 129 characters is one past the longest allowed request id.
    EXPECT_EQ(buy("skin.peach", std::string(129, 'a')).error(), store::kInvalidRequestId);
    EXPECT_EQ(everything(), before);
    // The longest request id is fine.
    EXPECT_TRUE(buy("skin.peach", std::string(128, 'a'), false, "68000", "tolv"));
}

TEST_F(Acquisition, AWearableThatDoesNotFitTheActiveCharacterIsNotBoughtToWear)
{
    adopt(100000);
    own({ "character.moonbud" });
    // Makes moonbud the active character, so later purchases to wear are checked against it.
    ASSERT_TRUE(switch_to("moonbud", "switch-1"));
    const std::string before = everything();
    // head.beret does not fit moonbud, so buying it to wear is refused as a whole.
    EXPECT_EQ(buy("head.beret", "buy-1", true).error(), kNotForCharacterError);
    EXPECT_EQ(everything(), before);
    // Bought without wearing it, it is simply kept; a skin fits the moon creature.
    EXPECT_TRUE(buy("head.beret", "buy-2"));
    // A skin fits moonbud; the expected character matches the active one, so the purchase goes
    // through.
    auto skin = buy("skin.mint", "buy-3", true, "68000", "moonbud");
    ASSERT_TRUE(skin) << skin.error();
    // Equipment is stored per character, so the skin lands under moonbud.
    EXPECT_EQ(state().equipment_by_character.at("moonbud").skin, "skin.mint");
}

TEST_F(Acquisition, ARepeatedRequestReplaysItsFirstReplyAndChargesOnce)
{
    adopt(200000);
    auto first = buy("skin.peach", "buy-1", true);
    ASSERT_TRUE(first) << first.error();
    const std::string after_first = everything();
    // The same request id with an identical payload returns the stored reply and writes nothing
    // more.
    auto again = buy("skin.peach", "buy-1", true);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(*again, *first);
    EXPECT_EQ(everything(), after_first);

    // Reusing the id with a different item, wear flag, price form or mode is refused as reuse,
    // even though the first request succeeded.
    EXPECT_EQ(buy("skin.mint", "buy-1", true).error(), store::kRequestIdReused);
    EXPECT_EQ(buy("skin.peach", "buy-1", false).error(), store::kRequestIdReused);
    // The same purchase with a quoted price is another payload form.
    EXPECT_EQ(buy("skin.peach", "buy-1", true, "68000").error(), store::kRequestIdReused);
    EXPECT_EQ(claim("skin.peach", "buy-1", true).error(), store::kRequestIdReused);
    EXPECT_EQ(everything(), after_first);
}

} // namespace
} // namespace app::collection_store
