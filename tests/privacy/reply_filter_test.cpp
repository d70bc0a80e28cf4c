/*
 * Checks the filter that hides salary-derived amounts in JSON replies while privacy is locked, and
 * the envelope that pairs a filtered reply with the current privacy status. The pure tests call
 * mask_reply_amounts and mark_reply_unlocked on parsed JSON. The envelope tests use a real
 * PrivacyService from PrivacyFixture, where set_up leaves the service unlocked and advancing the
 * fake clock 300 s makes it locked again.
 */
#include <chrono>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "privacy/reply_filter.hpp"
#include "privacy_fixture.hpp"

namespace app::privacy::testing {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// The JSON form of a snapshot, reduced to the members the filter cares about.
json snapshot()
{
    // Wallet, growth and catalog amounts carry Minor names too but are not salary-derived. This
    // lets the tests show that the filter leaves them alone.
    return json::parse(R"({
        "adopted": true,
        "settings": {"salaryMinor": "1500000", "privacyMode": true, "petName": "团子"},
        "hourlyMinor": "8620", "perMinuteMinor": "143", "earnedTodayMinor": "51720",
        "earnedMonthMinor": "103440", "dailyTargetMinor": "68965",
        "wallet": {"balanceMinor": "1200", "earnedMinor": "1500", "spentMinor": "300", "taskEarnedMinor": "90"},
        "growth": {"progress": 50.0},
        "catalog": [{"priceMinor": "500", "rewardMinor": "20", "awardedMinor": "5"}]
    })");
}

// Masking nulls settings.salaryMinor and the five top-level rate and earnings keys, and sets
// privacyMode to true. Wallet, catalog and growth values stay as they were.
TEST(ReplyFilter, MaskingNullsTheSixSalaryKeysAndKeepsCoins)
{
    json value = snapshot();
    mask_reply_amounts(value);
    json expected = snapshot();
    expected["settings"]["salaryMinor"] = nullptr;
    expected["settings"]["privacyMode"] = true;
    for (const char* key :
        { "hourlyMinor", "perMinuteMinor", "earnedTodayMinor", "earnedMonthMinor", "dailyTargetMinor" })
        expected[key] = nullptr;
    EXPECT_EQ(value, expected);
}

// Unlocking leaves every amount in place and only sets privacyMode to false.
TEST(ReplyFilter, MarkingUnlockedOnlyClearsPrivacyMode)
{
    json value = snapshot();
    mark_reply_unlocked(value);
    json expected = snapshot();
    expected["settings"]["privacyMode"] = false;
    EXPECT_EQ(value, expected);
}

// Keys are matched exactly and case-sensitively at any depth. An object or array under a masked
// key becomes a single null. The same names as string values, and the differently cased
// SalaryMinor, are left. privacyMode nested in pendingSettings is forced too, while a null
// pendingSettings stays null.
TEST(ReplyFilter, KeysMatchAtEveryDepthButNeverAsValues)
{
    json preview = json::parse(R"({
        "current": {"salaryMinor": "1", "privacyMode": false, "pendingSettings": {"salaryMinor": "2", "privacyMode": false}},
        "proposed": {"salaryMinor": "3", "pendingSettings": null},
        "notice": "salaryMinor",
        "rows": [[{"hourlyMinor": "4", "amountMinor": "5"}], [], ["dailyTargetMinor"]],
        "earnedTodayMinor": {"nested": {"privacyMode": false}},
        "earnedMonthMinor": ["6", "7"],
        "SalaryMinor": "8"
    })");
    mask_reply_amounts(preview);
    EXPECT_EQ(preview, json::parse(R"({
        "current": {"salaryMinor": null, "privacyMode": true, "pendingSettings": {"salaryMinor": null, "privacyMode": true}},
        "proposed": {"salaryMinor": null, "pendingSettings": null},
        "notice": "salaryMinor",
        "rows": [[{"hourlyMinor": null, "amountMinor": "5"}], [], ["dailyTargetMinor"]],
        "earnedTodayMinor": null,
        "earnedMonthMinor": null,
        "SalaryMinor": "8"
    })"));

    // Arrays at the top level are walked too. A privacyMode of any type becomes false, and bare
    // numbers and nulls are untouched.
    json list = json::parse(R"([{"id": 1, "amountMinor": "-300", "privacyMode": "odd"}, 3, null])");
    mark_reply_unlocked(list);
    EXPECT_EQ(list, json::parse(R"([{"id": 1, "amountMinor": "-300", "privacyMode": false}, 3, null])"));
}

using PrivacyEnvelopeTest = PrivacyFixture;

// Three states in turn. Unconfigured masks as if locked. Right after set_up the data is kept and
// privacyMode cleared. After the clock moves, masking returns while coins stay.
TEST_F(PrivacyEnvelopeTest, FiltersWithTheStatusItCarries)
{
    open();
    auto unconfigured = privacy_envelope(*service, snapshot());
    ASSERT_TRUE(unconfigured);
    EXPECT_TRUE(unconfigured->data["hourlyMinor"].is_null()) << "not configured counts as locked";
    EXPECT_EQ(unconfigured->privacy, (PrivacyStatus { false, false, 0, 0, 0 }));

    set_up();
    auto unlocked = privacy_envelope(*service, snapshot());
    ASSERT_TRUE(unlocked);
    EXPECT_EQ(unlocked->data["settings"]["salaryMinor"], "1500000");
    EXPECT_EQ(unlocked->data["settings"]["privacyMode"], false);
    EXPECT_TRUE(unlocked->privacy.unlocked);

    // After 300 s the unlock no longer holds. The status then reports unlocked false,
    // remainingSeconds 0 and epoch 2.
    clock.advance(300s);
    auto expired = privacy_envelope(*service, snapshot());
    ASSERT_TRUE(expired);
    EXPECT_TRUE(expired->data["settings"]["salaryMinor"].is_null());
    EXPECT_EQ(expired->data["settings"]["privacyMode"], true);
    EXPECT_EQ(expired->data["wallet"]["balanceMinor"], "1200");
    EXPECT_EQ(expired->privacy, (PrivacyStatus { true, false, 0, 2, 0 }));
}

// A null reply passes through as null. A failed Result and a converter that throws both become the
// same fixed UI-data text, so "bad record" and the exception message do not reach the caller.
TEST_F(PrivacyEnvelopeTest, AbsentAndUnconvertibleReplies)
{
    open();
    auto absent = privacy_envelope(*service, json());
    ASSERT_TRUE(absent);
    EXPECT_TRUE(absent->data.is_null());

    auto failed = privacy_envelope(*service, fail(std::string("bad record")));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "无法生成界面数据。");

    auto thrown = privacy_envelope_of(*service, []() -> json { throw std::runtime_error("no JSON form"); });
    ASSERT_FALSE(thrown);
    EXPECT_EQ(thrown.error(), "无法生成界面数据。");

    // A converter's result goes through the same masking as a direct reply.
    auto converted = privacy_envelope_of(*service, [] { return json { { "salaryMinor", "1" } }; });
    ASSERT_TRUE(converted);
    EXPECT_TRUE(converted->data["salaryMinor"].is_null());
}

// The data member comes before privacy, keys inside data are sorted, and 50.0 keeps its decimal
// point instead of being written as 50.
TEST_F(PrivacyEnvelopeTest, IsWrittenDataFirstWithSortedDataKeysAndExactFloats)
{
    open();
    auto envelope = privacy_envelope(*service,
        json::parse(
            R"({"settings": {"salaryMinor": "1", "privacyMode": false}, "growth": {"progress": 50.0, "level": 2}, "adopted": true})"));
    ASSERT_TRUE(envelope);
    EXPECT_EQ(write_privacy_envelope(*envelope),
        R"({"data":{"adopted":true,"growth":{"level":2,"progress":50.0},"settings":{"privacyMode":true,"salaryMinor":null}},)"
        R"("privacy":{"configured":false,"unlocked":false,"remainingSeconds":0,"epoch":0,"retryAfterSeconds":0}})");

    // Null data is written as a literal null. The status is written as given, without checking it
    // against any service.
    EXPECT_EQ(write_privacy_envelope(PrivacyEnvelope { json(), PrivacyStatus { true, true, 12, 3, 0 } }),
        R"({"data":null,"privacy":{"configured":true,"unlocked":true,"remainingSeconds":12,"epoch":3,"retryAfterSeconds":0}})");
}

} // namespace
} // namespace app::privacy::testing
