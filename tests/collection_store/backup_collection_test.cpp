/*
 * Runs the backup validator over a shop history built by real purchase and claim operations, and
 * checks the coin price rules used for historic purchases. The fixture builds one valid document,
 * and each case tampers with a fresh copy of it. The check must then report that case's own error
 * constant, or pass when none is expected. A separate test checks how far ahead of the validation
 * time a grant may lie, and that an unadopted pet refuses every grant. Prices are checked directly
 * against fixed amounts per catalogue version.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "collection_store/backup_collection.hpp"
#include "collection_store/historic_prices.hpp"
#include "shop_fixture.hpp"
#include "store/request_log.hpp"
#include "store/wallet_ledger.hpp"

namespace app::collection_store {
namespace {

using testing::at;
using testing::kNow;

// A shop history made by the real operations: the beret bought alone, then "set.daily" bought for its
// two missing parts, then "neck.weekly" claimed after five qualified days. The document made from it
// must pass, and each tampering of it must give its own text.
class BackupCollection : public testing::ShopFixture {
protected:
    // Mirrors the fields of CollectionBackupView as owned values so a case can edit any of them;
    // the default schema version 8 is the one the checks apply to.
    struct Document {
        std::uint32_t schema_version = 8;
        store::State state;
        std::vector<store::Request> requests;
        std::vector<store::Entry> entries;
        std::vector<achievement_store::CareOccurrence> occurrences;
    };

    void SetUp() override
    {
        ShopFixture::SetUp();
        // Order matters: the pet is adopted and five working days are qualified before buying.
        // That way the claim of "neck.weekly", which needs a five-day workday streak, succeeds
        // after the two purchases.
        adopt(100000);
        qualify_working_days(5);
        ASSERT_TRUE(buy("head.beret", "buy-beret"));
        // The beret is already owned here, so the set is charged only for its two missing parts,
        // which the first test asserts as 20400.
        ASSERT_TRUE(buy("set.daily", "buy-set"));
        ASSERT_TRUE(claim("neck.weekly", "claim-weekly"));
        auto requests = store::load_requests(db());
        auto entries = store::load_wallet_entries(db());
        ASSERT_TRUE(requests && entries);
        // The document is taken from the database after all three operations, so its requests,
        // ledger entries and care occurrences agree with the state's grants.
        good = Document { 8, state(), *requests, *entries, occurrences() };
    }

    // Builds a view over the document's own members and validates it against the given time,
    // returning the validator's result unchanged.
    Result<void> check(const Document& document, Instant now)
    {
        return validate_backup_collection(CollectionBackupView { document.schema_version, document.state,
                                              document.requests, document.entries, document.occurrences },
            now);
    }

    // Finds a request by id so a case can edit it in place. On a miss it records a non-fatal
    // failure and hands back the first request, so the test goes on.
    store::Request& request(Document& document, const std::string& id)
    {
        for (store::Request& r : document.requests) {
            if (r.id == id)
                return r;
        }
        ADD_FAILURE() << id;
        return document.requests.front();
    }

    Document good;
};

TEST_F(BackupCollection, AHistoryOfTheShopPassesAndEachTamperingGivesItsText)
{
    // Anchors the price cases below: 85% of cardigan 16000 plus glasses 8000 is 20400, not the
    // full set's 30600.
    ASSERT_EQ(good.state.collection_grants.at("buy-set").price_minor, 20400);
    struct Case {
        const char* name;
        std::function<void(Document&)> tamper;
        // Each case pairs a tamper of the good document with the error constant the validator must
        // return for it.
        std::string expected; // empty: passes
    };
    // All grants were made at the fixture's fixed time, so a shift of one second is enough to
    // break the time match.
    const Instant grant_time = at(kNow);
    const std::vector<Case> cases {
        { "as made", [](Document&) {}, "" },
        { "schema 5 holds anything",
            [](Document& d) {
                // At schema 5 the collection checks do not apply, so cleared grants and an unknown
                // active character both still pass.
                d.schema_version = 5;
                d.state.collection_grants.clear();
                d.state.active_character_id = "nobody";
            },
            "" },
        { "unknown active character", [](Document& d) { d.state.active_character_id = "dog"; },
            kActiveCharacterNotOwned },
        { "no outfit of the active character", [](Document& d) { d.state.equipment_by_character.clear(); },
            kActiveOutfitMismatch },
        { "outfit of an unowned character",
            [](Document& d) { d.state.equipment_by_character["moonbud"] = domain::Equipment {}; }, kWardrobeNotOwned },
        { "a skin in the head slot", [](Document& d) { d.state.equipment_by_character["cat"].head = "skin.lilac"; },
            kWardrobeSlotInvalid },
        { "moonbud wearing the beret",
            [](Document& d) {
                // Moonbud is made owned first, so the only fault left is that the beret does not
                // fit it.
                d.state.owned["character.moonbud"]
                    = store::Owned { 0, at(kNow), std::nullopt, "initial", std::nullopt };
                d.state.equipment_by_character["moonbud"].head = "head.beret";
            },
            kNotForCharacterError },
        { "grant under another key",
            [](Document& d) { d.state.collection_grants.at("buy-beret").request_id = "buy-set"; },
            kGrantSourceInvalid },
        { "grant of another catalogue",
            [](Document& d) { d.state.collection_grants.at("buy-beret").catalog_version = 0; }, kGrantSourceInvalid },
        { "grant without a request",
            [](Document& d) {
                // Removing the beret's request leaves its grant with no receipt to point at.
                d.requests.erase(std::remove_if(d.requests.begin(), d.requests.end(),
                                     [](const store::Request& r) { return r.id == "buy-beret"; }),
                    d.requests.end());
            },
            kGrantReceiptMissing },
        { "request for another item",
            [this](Document& d) { request(d, "buy-beret").payload = R"(["purchase","head.stars",false])"; },
            kGrantRequestMismatch },
        { "request that failed",
            [this](Document& d) { request(d, "buy-beret").result = R"({"snapshot":null,"error":"余额不足。"})"; },
            kGrantReceiptFailed },
        { "granted at another time",
            [grant_time](
                Document& d) { d.state.collection_grants.at("buy-beret").acquired_at = grant_time.minus_seconds(1); },
            kGrantTimeMismatch },
        { "part outside the set",
            [](Document& d) { d.state.collection_grants.at("buy-set").component_ids.push_back("head.stars"); },
            kGrantPartInvalid },
        { "part granted twice",
            [](Document& d) { d.state.collection_grants.at("buy-set").component_ids.push_back("head.beret"); },
            kGrantPartInvalid },
        { "granted part not owned", [](Document& d) { d.state.owned.erase("face.round"); }, kGrantPartMissing },
        { "set part with a price", [](Document& d) { d.state.owned.at("face.round").price = 8000; },
            kGrantOwnedMismatch },
        { "beret owned only after the set",
            [grant_time](Document& d) {
                // With its grant gone, the beret reads as owned only from one second after the set
                // was granted. So at the set's grant time the beret was not owned, and the set's
                // parts skip it.
                d.state.collection_grants.erase("buy-beret");
                d.state.owned.at("head.beret")
                    = store::Owned { 0, grant_time.plus_seconds(1), std::nullopt, "initial", std::nullopt };
            },
            kSetPartSkipped },
        { "price of the full set", [](Document& d) { d.state.collection_grants.at("buy-set").price_minor = 30600; },
            kGrantPriceInvalid },
        { "purchase recorded as a claim",
            [this](Document& d) { request(d, "buy-beret").payload = R"(["claim","head.beret",false,null,null])"; },
            kGrantPriceInvalid },
        { "two ledger rows for one purchase",
            [](Document& d) {
                // A copy of an existing ledger row with a new id and source key makes one purchase
                // appear charged twice, which breaks the price check.
                store::Entry copy = d.entries.front();
                copy.id = 99;
                copy.source_key = "purchase:copy";
                d.entries.push_back(copy);
            },
            kGrantPriceInvalid },
        { "ledger row of another item",
            [](Document& d) {
                for (store::Entry& e : d.entries)
                    if (e.request_id == "buy-set")
                        e.item_id = "head.beret";
            },
            kGrantLedgerMismatch },
        { "claim recorded as a purchase",
            [this](Document& d) { request(d, "claim-weekly").payload = R"(["purchase","neck.weekly",false])"; },
            kClaimSourceInvalid },
        { "claim without the streak", [](Document& d) { d.occurrences.resize(12); }, kClaimNotEarned },
        { "grant of an unknown source",
            [](Document& d) { d.state.collection_grants.at("claim-weekly").source = "gift"; }, kGrantSourceUnknown },
        { "shop item without a grant",
            [](Document& d) {
                // The peach skin is given a collection source but no grant entry in
                // collection_grants.
                d.state.owned["skin.peach"] = store::Owned { 68000, at(kNow), "x", "collection", "x" };
            },
            kOwnedWithoutGrant },
    };
    // Each case starts from a fresh copy of the good document, so tampers never add up. A case
    // expected to fail that passes stops the test at once.
    for (const Case& c : cases) {
        Document document = good;
        c.tamper(document);
        auto result = check(document, at(kNow));
        if (c.expected.empty()) {
            EXPECT_TRUE(result) << c.name << ": " << result.error();
        } else {
            ASSERT_FALSE(result) << c.name;
            EXPECT_EQ(result.error(), c.expected) << c.name;
        }
    }
}

TEST_F(BackupCollection, AGrantMayLieAtMostFiveMinutesAheadAndNeedsAnAdoptedPet)
{
    const Instant grant_time = at(kNow);
    // Validating 300 seconds before the grant time still passes, but 301 seconds fails. So a grant
    // may lie at most five minutes after the validation time.
    EXPECT_TRUE(check(good, grant_time.minus_seconds(300)));
    auto early = check(good, grant_time.minus_seconds(301));
    ASSERT_FALSE(early);
    EXPECT_EQ(early.error(), kGrantSourceInvalid);
    Document unadopted = good;
    // Without an adoption time every grant is refused with the same source error.
    unadopted.state.adopted_at.reset();
    auto refused = check(unadopted, grant_time);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), kGrantSourceInvalid);
}

TEST(HistoricPurchasePrice, SetsAtEightyFivePercentOfTheGrantedParts)
{
    // Each set price is 85% of the parts granted, rounded. The full daily set, 12000 + 16000 +
    // 8000 = 36000, gives 30600. The dragon set, 22000 + 26000 = 48000, gives 40800.
    EXPECT_EQ(*historic_purchase_price("set.daily", { "head.beret", "clothes.cardigan", "face.round" }, 1), 30600);
    EXPECT_EQ(*historic_purchase_price("set.dragon", { "head.dragon", "clothes.dragon" }, 1), 40800);
    EXPECT_EQ(*historic_purchase_price("set.daily", { "clothes.cardigan", "face.round" }, 1), 20400);
    // At version 0 a single item keeps its list price. A single item with no granted parts costs
    // nothing.
    EXPECT_EQ(*historic_purchase_price("head.beret", { "head.beret" }, 0), 12000);
    EXPECT_EQ(*historic_purchase_price("head.beret", {}, 1), 0);
    // The daily set is not a purchasable set at version 0, and the festival set, earned by a
    // condition, is not purchasable at version 1.
    EXPECT_EQ(historic_purchase_price("set.daily", { "head.beret" }, 0).error(), "历史目录不包含该可购套装。");
    EXPECT_EQ(historic_purchase_price("set.festival", {}, 1).error(), "历史目录不包含该可购套装。");
    // A part outside the item's own parts fails, as does a different item id listed as a single
    // item's only part.
    EXPECT_EQ(historic_purchase_price("set.daily", { "head.stars" }, 1).error(), "部件不属于历史套装。");
    EXPECT_EQ(historic_purchase_price("head.beret", { "face.round" }, 1).error(), "部件不属于历史套装。");
    // The initial skin cannot be bought at all, and the dragon crown is not in the version 0
    // catalogue.
    EXPECT_EQ(historic_purchase_price("skin.lilac", { "skin.lilac" }, 1).error(), "历史部件不支持购买。");
    EXPECT_EQ(historic_purchase_price("head.dragon", { "head.dragon" }, 0).error(), "历史目录不包含该可购部件。");
}

} // namespace
} // namespace app::collection_store
