#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lib/command_fixture.hpp"

namespace app::lib {
namespace {

constexpr char kStoreUnavailable[] = "本地存档暂时不可用，请重启应用。";

using CollectionCommandsTest = testing::CommandTest;

TEST_F(CollectionCommandsTest, TheCatalogueComesInTheEnvelopeWithoutTouchingTheStore)
{
    // The catalogue is built in memory, so even a store that can no longer be used serves it.
    poison_store();
    const std::string reply = call("get_catalog");
    const nlohmann::json items = data_of(reply);
    ASSERT_TRUE(items.is_array());
    EXPECT_EQ(items.size(), 27U);
    EXPECT_EQ(items[0]["id"], "skin.lilac");
    // Inside the envelope every object's keys stand in ascending byte order.
    EXPECT_TRUE(reply.starts_with(R"(ok {"data":[{"acquisition":)")) << reply.substr(0, 60);
    EXPECT_EQ(take_events(), (std::vector<std::string> { "privacy_changed", "ok" }));
}

TEST_F(CollectionCommandsTest, TheCollectionStatusJudgesAFreshSnapshotAndPassesTheGate)
{
    ASSERT_TRUE(call("setup_privacy", R"({"password":"abcd1234","confirmation":"abcd1234"})").starts_with("ok "));
    ASSERT_TRUE(call("unlock_privacy", R"({"password":"abcd1234"})").starts_with("ok "));
    ASSERT_TRUE(call("adopt_pet", testing::kAdoptWorkday).starts_with("ok "));
    take_events();

    // Unlocked, the snapshot inside the status shows the salary; only privacy_changed goes out even
    // though the snapshot transaction may have saved settlement work.
    nlohmann::json shown = data_of(call("get_collection_status"));
    EXPECT_EQ(shown["snapshot"]["adopted"], true);
    EXPECT_EQ(shown["snapshot"]["settings"]["salaryMinor"], "1200000");
    ASSERT_EQ(shown["items"].size(), 27U);
    EXPECT_EQ(shown["items"][0]["itemId"], "skin.lilac");
    EXPECT_EQ(take_events(), (std::vector<std::string> { "privacy_changed", "ok" }));

    // Locked, the same amounts are hidden, inside the nested snapshot too.
    ASSERT_TRUE(call("lock_privacy").starts_with("ok "));
    nlohmann::json hidden = data_of(call("get_collection_status"));
    EXPECT_EQ(hidden["snapshot"]["settings"]["salaryMinor"], nullptr);
    EXPECT_EQ(hidden["items"], shown["items"]);
}

TEST_F(CollectionCommandsTest, TheCollectionStatusOnAnUnusableStoreFailsAndSendsNothing)
{
    poison_store();
    EXPECT_EQ(call("get_collection_status"), "err " + std::string(kStoreUnavailable));
    EXPECT_EQ(take_events(), std::vector<std::string> { "err " + std::string(kStoreUnavailable) });
}

} // namespace
} // namespace app::lib
