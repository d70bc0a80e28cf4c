/*
 * Tests the shop commands end to end through the command fixture: buying, wearing, buying a set,
 * switching characters, and refusing purchases without touching disk. SetUp adopts, credits 200000
 * coins straight into the stored state and drains the events, so every test starts from a known
 * balance. The buy, equip and switch_to helpers build the JSON arguments, and buy and equip send
 * the fixture's character as the expected character. After each write, expect_reads_agree checks
 * that both read commands report the snapshot the write returned. data_files captures the data
 * folder's bytes so a test can show that a refused call changed nothing.
 */
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lib/command_fixture.hpp"
#include "store/state_store.hpp"

namespace app::lib {
namespace {

class ShopCommandsTest : public testing::CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        adopt_unlocked();
        // 200000 coins leave 99600 after the 68000 peach, 12000 beret and 20400 set, and only 4000
        // after the peach plus the 128000 night skin.
        give_coins(200000);
        // Drains the events from setup so each test's first take_events sees only its own calls.
        take_events();
    }

    // Coins as completed care tasks would have earned them, written straight into the stored state.
    void give_coins(std::int64_t amount)
    {
        // Loads, changes and saves under the store's lock guard, and raises balance, earned and
        // task earned by the same amount, as a task reward would.
        auto* store = app.services().get<store::AppStore>();
        ASSERT_NE(store, nullptr);
        auto guard = store->lock();
        ASSERT_TRUE(guard) << guard.error();
        auto state = store::load_state(**guard);
        ASSERT_TRUE(state) << state.error();
        state->balance += amount;
        state->earned += amount;
        state->task_earned += amount;
        ASSERT_TRUE(store::save_state(**guard, *state));
    }

    std::string buy(
        const std::string& item, const std::string& request_id, const std::string& price, bool equip_after = false)
    {
        // All five fields are sent every time; expectedPriceMinor goes as a string, because a
        // plain number is refused by the argument reader, as the refused-purchase test shows.
        return call("purchase_item",
            nlohmann::json { { "itemId", item }, { "requestId", request_id }, { "equipAfter", equip_after },
                { "expectedPriceMinor", price }, { "expectedCharacterId", character } }
                .dump());
    }

    std::string equip(const std::string& slot, const std::string& item, const std::string& request_id)
    {
        return call("equip_item",
            nlohmann::json { { "slot", slot }, { "itemId", item }, { "requestId", request_id },
                { "expectedCharacterId", character } }
                .dump());
    }

    std::string switch_to(const std::string& character_id, const std::string& request_id)
    {
        return call(
            "switch_character", nlohmann::json { { "characterId", character_id }, { "requestId", request_id } }.dump());
    }

    // The snapshot of a write must be what the pages read next: get_snapshot's, and the one inside the
    // collection status, whose items agree with it on ownership and price.
    void expect_reads_agree(const nlohmann::json& written)
    {
        nlohmann::json snapshot = data_of(call("get_snapshot"));
        nlohmann::json status = data_of(call("get_collection_status"));
        for (const char* key : { "wallet", "equipment", "ownedItemIds", "activeCharacterId", "ownedCharacterIds",
                 "equipmentByCharacter" }) {
            EXPECT_EQ(snapshot[key], written[key]) << key;
            EXPECT_EQ(status["snapshot"][key], written[key]) << key;
        }
        // The active character's entry in equipmentByCharacter must be the same outfit as
        // equipment.
        EXPECT_EQ(
            snapshot["equipmentByCharacter"][snapshot["activeCharacterId"].get<std::string>()], snapshot["equipment"]);
        const nlohmann::json& owned = written["ownedItemIds"];
        for (const nlohmann::json& item : status["items"]) {
            const std::string id = item["itemId"];
            // Only wearable parts are compared with ownedItemIds; items under other prefixes, such
            // as set., are not checked here.
            if (id.starts_with("skin.") || id.starts_with("head.") || id.starts_with("face.")
                || id.starts_with("clothes.") || id.starts_with("neck.")) {
                EXPECT_EQ(item["owned"], std::find(owned.begin(), owned.end(), id) != owned.end()) << id;
            }
        }
        // Drains the events the two reads sent, so the caller's next take_events starts clean.
        take_events();
    }

    nlohmann::json status_of(const std::string& item_id)
    {
        const nlohmann::json status = data_of(call("get_collection_status"));
        for (const nlohmann::json& item : status["items"]) {
            if (item["itemId"] == item_id)
                return item;
        }
        // Records the failure and returns null instead of stopping the test.
        ADD_FAILURE() << item_id;
        return nullptr;
    }

    // Every file of the data folder with its bytes: the databases and their journals.
    std::map<std::string, std::string> data_files()
    {
        std::map<std::string, std::string> files;
        // Walks nested folders too, keyed by full path, so a new file, a removed file or any
        // changed byte makes the two maps differ.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
            if (!entry.is_regular_file())
                continue;
            // Opened in binary mode so the bytes are read unchanged.
            std::ifstream in(entry.path(), std::ios::binary);
            files[entry.path().string()]
                = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        return files;
    }

    // Sent as expectedCharacterId by buy and equip; a test changes it so the command sees a
    // character other than the active one.
    std::string character = "tolv";
};

TEST_F(ShopCommandsTest, BuyWearBuyASetAndSwitchCharacters)
{
    // The price the collection status quotes is what the purchase charges.
    EXPECT_EQ(status_of("skin.peach")["priceMinor"], "68000");
    take_events();
    const std::string peach = buy("skin.peach", "buy-peach", "68000");
    nlohmann::json written = data_of(peach);
    // 200000 - 68000 = 132000.
    EXPECT_EQ(written["wallet"]["balanceMinor"], "132000");
    // A purchase announces in this order: the state change with its new revision, the task list,
    // privacy, then its own reply.
    EXPECT_EQ(take_events(),
        (std::vector<std::string> { "state_changed " + std::to_string(written["revision"].get<std::uint64_t>()),
            "daily_tasks_changed null", "privacy_changed", "ok" }));
    expect_reads_agree(written);

    written = data_of(equip("skin", "skin.peach", "wear-peach"));
    EXPECT_EQ(written["equipment"]["skin"], "skin.peach");
    expect_reads_agree(written);

    written = data_of(buy("head.beret", "buy-beret", "12000", true));
    EXPECT_EQ(written["equipment"]["head"], "head.beret");
    expect_reads_agree(written);

    // The set costs 85 % of the two parts still missing.
    EXPECT_EQ(status_of("set.daily")["priceMinor"], "20400");
    written = data_of(buy("set.daily", "buy-set", "20400", true));
    // 120000 was left after the peach and the beret, minus 20400 gives 99600; spent is 68000 +
    // 12000 + 20400.
    EXPECT_EQ(written["wallet"]["balanceMinor"], "99600");
    EXPECT_EQ(written["wallet"]["spentMinor"], "100400");
    // With equipAfter, buying the set also wears its face part.
    EXPECT_EQ(written["equipment"]["face"], "face.round");
    expect_reads_agree(written);
    EXPECT_EQ(status_of("set.daily")["owned"], true);

    written = data_of(switch_to("cat", "to-cat"));
    EXPECT_EQ(written["activeCharacterId"], "cat");
    // The cat keeps its own outfit, a default skin and nothing else, whatever tolv wears.
    EXPECT_EQ(written["equipment"],
        (nlohmann::json { { "skin", "skin.lilac" }, { "head", nullptr }, { "neck", nullptr }, { "face", nullptr },
            { "clothes", nullptr } }));
    expect_reads_agree(written);
    // Kept from the stored per-character outfits so the switch back can be compared with it.
    const nlohmann::json tolv_outfit = written["equipmentByCharacter"]["tolv"];

    written = data_of(switch_to("tolv", "to-tolv"));
    EXPECT_EQ(written["equipment"], tolv_outfit);
    EXPECT_EQ(written["equipment"]["head"], "head.beret");
    expect_reads_agree(written);

    auto ledger = [&] { return data_of(call("list_wallet_entries", R"({"limit":50})")); };
    const nlohmann::json rows = ledger();
    ASSERT_GE(rows.size(), 3U);
    // Newest entry first: the set purchase, as a negative amount.
    EXPECT_EQ(rows[0]["description"], "购买奶油书房套装");
    EXPECT_EQ(rows[0]["amountMinor"], "-20400");

    // A repeat of the first purchase replies as the first time and charges nothing more.
    EXPECT_EQ(data_of(buy("skin.peach", "buy-peach", "68000")), data_of(peach));
    EXPECT_EQ(ledger(), rows);
    // Reusing a request id with different arguments is refused instead of replayed.
    EXPECT_EQ(buy("skin.mint", "buy-peach", "68000"), "err 相同请求标识不能用于不同操作。");
}

TEST_F(ShopCommandsTest, ARefusedPurchaseLeavesTheFilesAsTheyWere)
{
    ASSERT_TRUE(buy("skin.peach", "buy-1", "68000").starts_with("ok "));
    ASSERT_TRUE(buy("skin.night", "buy-2", "128000").starts_with("ok ")); // 4000 coins are left
    ASSERT_TRUE(call("get_snapshot").starts_with("ok ")); // settles, so the refusal below has nothing to save
    take_events();
    const auto before = data_files();
    // Too few coins: 4000 left against 68000.
    EXPECT_EQ(buy("skin.mint", "buy-3", "68000"), "err 装扮余额不足，健康关怀完成后可以积攒装扮币。");
    // The price mismatch is reported even though the balance is also too low, so the price check
    // comes before the balance check.
    EXPECT_EQ(buy("skin.mint", "buy-3", "67000"), "err 套装缺件或价格已改变，请刷新报价后重试。");
    character = "cat";
    // The fixture now expects cat while tolv is active, so the expected-character check refuses
    // the purchase.
    EXPECT_EQ(buy("skin.mint", "buy-4", "68000"), "err 当前角色已改变，请刷新试穿和报价后重试。");
    EXPECT_EQ(call("claim_item",
                  R"({"itemId":"character.dog","requestId":"c-1","equipAfter":true,)"
                  R"("expectedCharacterId":"tolv"})"),
        "err 还未达到领取条件，请继续按自己的节奏照顾自己。");
    // A plain item id sent to equip_set is refused as the wrong kind of wear.
    EXPECT_EQ(call("equip_set", R"({"itemId":"head.beret","requestId":"e-1","expectedCharacterId":"tolv"})"),
        "err 穿戴类型无效。");
    // An unknown character id is refused as an item that does not exist.
    EXPECT_EQ(switch_to("wolf", "s-1"), "err 商品不存在。");
    // Arguments of the wrong kind never reach the store.
    EXPECT_TRUE(call("purchase_item",
        R"({"itemId":"skin.mint","requestId":"b","equipAfter":false,)"
        R"("expectedPriceMinor":68000,"expectedCharacterId":"tolv"})")
                    .starts_with("err "));
    // The folder is byte-for-byte the same, so none of the refusals above wrote to a database or
    // its journal.
    EXPECT_TRUE(data_files() == before);
    // Each refused call sent only its error event and nothing about state.
    for (const std::string& event : take_events())
        EXPECT_TRUE(event.starts_with("err ")) << event;
}

} // namespace
} // namespace app::lib
