/*
 * Tests the store-backed commands through the command fixture: what get_snapshot shows before
 * adoption, how adoption and the settings writes are gated by the view password, what each call
 * announces to the pages and in what order, and how failures behave. Each reply is a string
 * starting with "ok " or "err ", and take_events returns the events the calls sent, with each
 * call's own ok or error coming last. A successful write announces state_changed with its
 * revision, then daily_tasks_changed, privacy_changed and ok, while refused calls send only their
 * error. A poisoned store and a failing emit show which parts still answer.
 */
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lib/app/app.hpp"
#include "lib/app/setup.hpp"
#include "lib/bridge/dispatcher.hpp"
#include "lib/command_fixture.hpp"
#include "lib/lib_test_support.hpp"
#include "platform/fake/fake_platform.hpp"
#include "store/app_store.hpp"

namespace app::lib {
namespace {

using namespace std::chrono_literals;
using testing::reply_text;

// The reply while the protection is locked or not yet set up; adoption and the salary commands
// give it.
constexpr char kLockedText[] = "privacy_locked: 请先解锁金额保护。";
// The error text every store command returns once the store is poisoned.
constexpr char kStoreUnavailable[] = "本地存档暂时不可用，请重启应用。";

// A full settings object: a gross monthly salary of 1200000 minor units, a 09:00 to 18:00 day with
// a 12:00 to 13:30 break, Monday to Friday, Shanghai time.
const std::string kSettings
    = R"({"petName":"小禾","salaryMinor":"1200000","salaryBasis":"gross","workStart":"09:00","breakStart":"12:00",)"
      R"("breakEnd":"13:30","workEnd":"18:00","weekdays":[1,2,3,4,5],"timezone":"Asia/Shanghai",)"
      R"("confirmedMonths":[],"overrides":[],"privacyMode":false,"alwaysOnTop":true,"reduceMotion":false})";
// The adoption arguments; sending requestId adopt-1 again replays the first adoption.
const std::string kAdopt = R"({"settings":)" + kSettings + R"(,"requestId":"adopt-1"})";

// The command fixture with the view password this file's tests set up and unlock.
class StoreCommandsTest : public testing::CommandTest {
protected:
    // setup_privacy leaves the protection unlocked, as the poisoned-store test shows through
    // get_privacy_status.
    void set_up_password()
    {
        ASSERT_TRUE(call("setup_privacy", R"({"password":"abcd1234","confirmation":"abcd1234"})").starts_with("ok "));
    }
    void unlock() { ASSERT_TRUE(call("unlock_privacy", R"({"password":"abcd1234"})").starts_with("ok ")); }
};

TEST_F(StoreCommandsTest, SnapshotBeforeAdoptionIsMaskedAndSendsOnlyPrivacyChangedEachTime)
{
    const std::string first = call("get_snapshot");
    const nlohmann::json data = data_of(first);
    // With nothing adopted, the amounts are null and privacyMode reads true, yet the balance still
    // shows "0".
    EXPECT_EQ(data["adopted"], false);
    EXPECT_EQ(data["state"], "unconfigured");
    EXPECT_EQ(data["settings"]["salaryMinor"], nullptr);
    EXPECT_EQ(data["settings"]["privacyMode"], true);
    EXPECT_EQ(data["hourlyMinor"], nullptr);
    EXPECT_EQ(data["wallet"]["balanceMinor"], "0");
    // The envelope keeps data before privacy; the reply's own objects are in key order.
    EXPECT_TRUE(first.starts_with(R"(ok {"data":{"achievements":)")) << first;
    EXPECT_NE(first.find(R"(},"privacy":{"configured":false,"unlocked":false,"remainingSeconds":0,"epoch":0,)"
                         R"("retryAfterSeconds":0}})"),
        std::string::npos);

    // A second call gives the identical reply and again sends privacy_changed before ok, so
    // reading changes nothing.
    EXPECT_EQ(call("get_snapshot"), first);
    EXPECT_EQ(take_events(), (std::vector<std::string> { "privacy_changed", "ok", "privacy_changed", "ok" }));
}

TEST_F(StoreCommandsTest, AdoptionBeforeTheViewPasswordIsRefusedWithoutTouchingTheStore)
{
    // Refused before the store is even looked at: a poisoned store would otherwise answer first.
    poison_store();
    EXPECT_EQ(call("adopt_pet", kAdopt), "err " + std::string(kLockedText));
    EXPECT_EQ(take_events(), std::vector<std::string> { "err " + std::string(kLockedText) });
}

TEST_F(StoreCommandsTest, AdoptionAfterSetupSendsStateTasksAndPrivacyBeforeItsReply)
{
    EXPECT_EQ(call("adopt_pet", kAdopt), "err " + std::string(kLockedText));
    EXPECT_EQ(take_events(), std::vector<std::string> { "err " + std::string(kLockedText) });

    const std::string setup = call("setup_privacy", R"({"password":"abcd1234","confirmation":"abcd1234"})");
    // substr(3) drops the "ok " prefix; the setup reply is bare JSON with no data envelope.
    const nlohmann::json recovery = nlohmann::json::parse(setup.substr(3));
    EXPECT_EQ(recovery["recoveryCode"].get<std::string>().size(), 47U) << setup;
    EXPECT_EQ(take_events(), (std::vector<std::string> { "privacy_changed", "ok" }));

    const std::string adopted = call("adopt_pet", kAdopt);
    EXPECT_EQ(data_of(adopted)["adopted"], true);
    EXPECT_EQ(data_of(adopted)["settings"]["salaryMinor"], "1200000");
    EXPECT_EQ(data_of(adopted)["settings"]["privacyMode"], false);
    // Revision 1 is the first stored state.
    const std::vector<std::string> announced { "state_changed 1", "daily_tasks_changed null", "privacy_changed", "ok" };
    EXPECT_EQ(take_events(), announced);

    // The same request again replays the stored snapshot and tells the pages once more.
    EXPECT_EQ(data_of(call("adopt_pet", kAdopt)), data_of(adopted));
    EXPECT_EQ(take_events(), announced);

    // A failed write (a second adoption, a stale revision) sends nothing at all.
    const std::string again = R"({"settings":)" + kSettings + R"(,"requestId":"adopt-2"})";
    // A new request id after adoption counts as a second adoption and is refused.
    EXPECT_EQ(call("adopt_pet", again), "err 已经领养过宠物，不能重复领取初始存档。");
    // expectedRevision 7 does not match the stored revision 1, so the write is refused as stale.
    EXPECT_EQ(call("apply_public_settings",
                  R"({"patch":{"petName":"阿禾"},"effective":"now","requestId":"p-1","expectedRevision":7})"),
        "err 设置已发生变化，请重新查看预览后再保存。");
    EXPECT_EQ(take_events(),
        (std::vector<std::string> {
            "err 已经领养过宠物，不能重复领取初始存档。", "err 设置已发生变化，请重新查看预览后再保存。" }));
}

TEST_F(StoreCommandsTest, AScriptedWorkingDayShowsItsStatesWithAmountsOnlyWhileUnlocked)
{
    set_up_password();
    ASSERT_TRUE(call("adopt_pet", kAdopt).starts_with("ok "));

    // 12000 yuan over the 22 working days of March 2026, 7.5 working hours each.
    struct Case {
        std::chrono::minutes since_adoption;
        std::string clock;
        std::string state;
        std::string earned_today;
    };
    const Case cases[] = {
        { 150min, "10:30:00", "working", "10909" },
        { 285min, "12:45:00", "lunch", "21818" },
        { 630min, "18:30:00", "off", "54545" },
    };
    // The cases count from adoption, so the clock moves only by the difference from the previous
    // case: 150, then 135, then 345 minutes.
    std::chrono::minutes passed {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        fake.clock.advance(c.since_adoption - passed);
        passed = c.since_adoption;

        // Unlocked again on every pass because the end of the loop locks.
        unlock();
        const nlohmann::json shown = data_of(call("get_snapshot"));
        EXPECT_EQ(shown["clock"], c.clock);
        EXPECT_EQ(shown["state"], c.state);
        // Earnings come from the exact rate, not the rounded 121 per minute: at 10:30, 90 working
        // minutes × 1200000 / 9900 minutes = 10909, where 90 × 121 would give 10890; at 12:45, 180
        // minutes give 21818.
        EXPECT_EQ(shown["earnedTodayMinor"], c.earned_today);
        // The month total equals the day's because this is the only day worked since adoption.
        EXPECT_EQ(shown["earnedMonthMinor"], c.earned_today);
        // 1200000 / 165 hours = 7272.7, shown as 7273; 121 per minute and the 54545 daily target
        // come from the same 22 days × 7.5 hours.
        EXPECT_EQ(shown["hourlyMinor"], "7273");
        EXPECT_EQ(shown["perMinuteMinor"], "121");
        EXPECT_EQ(shown["dailyTargetMinor"], "54545");
        EXPECT_EQ(shown["settings"]["salaryMinor"], "1200000");

        ASSERT_TRUE(call("lock_privacy").starts_with("ok "));
        const nlohmann::json hidden = data_of(call("get_snapshot"));
        // The state still shows while locked; only the amounts are masked.
        EXPECT_EQ(hidden["state"], c.state);
        for (const char* key :
            { "earnedTodayMinor", "earnedMonthMinor", "hourlyMinor", "perMinuteMinor", "dailyTargetMinor" })
            EXPECT_EQ(hidden[key], nullptr) << key;
        EXPECT_EQ(hidden["settings"]["salaryMinor"], nullptr);
        EXPECT_EQ(hidden["settings"]["privacyMode"], true);
        // Looking settles salary and saves it, but it is not a change the user made.
        EXPECT_EQ(hidden["revision"], 1);
    }
}

TEST_F(StoreCommandsTest, APoisonedStoreFailsStoreCommandsWhilePrivacyCommandsStillAnswer)
{
    set_up_password();
    take_events();
    // Poisoned after the password is set up, while the protection is still unlocked.
    poison_store();

    EXPECT_EQ(call("get_snapshot"), "err " + std::string(kStoreUnavailable));
    EXPECT_EQ(call("list_wallet_entries", R"({"limit":5})"), "err " + std::string(kStoreUnavailable));
    // Gated: the protection is unlocked, so the store's own text comes back, and the privacy lock is free
    // again afterwards.
    EXPECT_EQ(call("adopt_pet", kAdopt), "err " + std::string(kStoreUnavailable));
    // The privacy commands work without the store, so the status still answers and reports the
    // protection as unlocked.
    EXPECT_TRUE(call("get_privacy_status").starts_with(R"(ok {"configured":true,"unlocked":true,)"));
    // The store failures send only their errors; the status call sends privacy_changed and then
    // ok.
    EXPECT_EQ(take_events(),
        (std::vector<std::string> { "err " + std::string(kStoreUnavailable), "err " + std::string(kStoreUnavailable),
            "err " + std::string(kStoreUnavailable), "privacy_changed", "ok" }));
}

TEST_F(StoreCommandsTest, SettingsAndSalaryChangesPreviewWithoutStateChangedAndApplyWithIt)
{
    set_up_password();
    ASSERT_TRUE(call("adopt_pet", kAdopt).starts_with("ok "));
    // Locked before the checks, and the events drained.
    ASSERT_TRUE(call("lock_privacy").starts_with("ok "));
    take_events();

    const std::string salary_patch = R"({"salaryMinor":"1500000","salaryBasis":"net"})";
    // The salary stays behind the password, preview included; the store is not touched.
    EXPECT_EQ(call("preview_salary_change", R"({"patch":)" + salary_patch + R"(,"effective":"now"})"),
        "err " + std::string(kLockedText));
    EXPECT_EQ(call("apply_salary_change",
                  R"({"patch":)" + salary_patch + R"(,"effective":"now","requestId":"s-1","expectedRevision":1})"),
        "err " + std::string(kLockedText));
    // Both refusals send only the locked text.
    EXPECT_EQ(take_events(),
        (std::vector<std::string> { "err " + std::string(kLockedText), "err " + std::string(kLockedText) }));

    // The public settings preview works while locked and hides the salary in both halves.
    const nlohmann::json preview
        = data_of(call("preview_public_settings", R"({"patch":{"petName":"阿禾"},"effective":"nextMonth"})"));
    EXPECT_EQ(preview["current"]["settings"]["salaryMinor"], nullptr);
    EXPECT_EQ(preview["proposed"]["settings"]["salaryMinor"], nullptr);
    // The preview quotes the revision that the apply must pass back as expectedRevision.
    EXPECT_EQ(preview["expectedRevision"], 1);
    // A preview writes nothing, so it sends no state_changed.
    EXPECT_EQ(take_events(), (std::vector<std::string> { "privacy_changed", "ok" }));

    const nlohmann::json renamed = data_of(call("apply_public_settings",
        R"({"patch":{"petName":"阿禾"},"effective":"now","requestId":"p-1","expectedRevision":1})"));
    EXPECT_EQ(renamed["settings"]["petName"], "阿禾");
    // The rename writes revision 2.
    EXPECT_EQ(renamed["revision"], 2);
    EXPECT_EQ(take_events(),
        (std::vector<std::string> { "state_changed 2", "daily_tasks_changed null", "privacy_changed", "ok" }));

    // Unlocking lets the salary preview and apply through.
    unlock();
    take_events();
    const nlohmann::json salary_preview
        = data_of(call("preview_salary_change", R"({"patch":)" + salary_patch + R"(,"effective":"now"})"));
    EXPECT_EQ(salary_preview["proposed"]["settings"]["salaryMinor"], "1500000");
    EXPECT_EQ(salary_preview["current"]["settings"]["salaryMinor"], "1200000");
    const nlohmann::json raised = data_of(call("apply_salary_change",
        R"({"patch":)" + salary_patch + R"(,"effective":"now","requestId":"s-1","expectedRevision":2})"));
    EXPECT_EQ(raised["settings"]["salaryMinor"], "1500000");
    // The preview's privacy_changed and ok come first, then the apply's announcement with revision
    // 3.
    EXPECT_EQ(take_events(),
        (std::vector<std::string> {
            "privacy_changed", "ok", "state_changed 3", "daily_tasks_changed null", "privacy_changed", "ok" }));
}

TEST_F(StoreCommandsTest, AFailedEventSendNeitherStopsTheNextEventNorChangesTheReply)
{
    set_up_password();
    take_events();
    // Only the next emit fails, whatever the event, and that is the adoption's state_changed 1.
    fake.failures.fail_next("emit", "*", "the page is gone");
    const std::string adopted = call("adopt_pet", kAdopt);
    EXPECT_EQ(data_of(adopted)["adopted"], true);
    // The failed state_changed is dropped, the remaining events arrive in order, and the reply is
    // unchanged.
    EXPECT_EQ(take_events(), (std::vector<std::string> { "daily_tasks_changed null", "privacy_changed", "ok" }));
}

TEST_F(StoreCommandsTest, WalletEntriesPassTheGateAndRefuseLimitsThatAreNoU32)
{
    const std::string listed = call("list_wallet_entries", R"({"limit":0})");
    // A limit of 0 gives an empty list even before the protection is set up.
    EXPECT_TRUE(listed.starts_with(R"(ok {"data":[],"privacy":{"configured":false,)")) << listed;
    EXPECT_EQ(take_events(), (std::vector<std::string> { "privacy_changed", "ok" }));

    // Each value fails the u32 reader: negative, fractional, null, 2^32 (one past the largest
    // u32), and a number written as a string.
    for (const std::string limit : { "-1", "2.5", "null", "4294967296", "\"5\"" }) {
        const std::string reply = call("list_wallet_entries", R"({"limit":)" + limit + "}");
        EXPECT_TRUE(reply.starts_with("err invalid args `limit` for command `list_wallet_entries`: ")) << reply;
    }
    // Each refusal sends exactly one error event.
    EXPECT_EQ(take_events().size(), 5U);
}

} // namespace
} // namespace app::lib
