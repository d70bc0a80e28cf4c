/*
 * Tests the event helpers against an application over the fake platform, reading only the
 * journal's emit lines. One test uses an App that was never set up, where the automatic lock emits
 * nothing. The fixture sets up the app in a temporary folder and clears the journal first. The
 * checks cover state_changed carrying only the revision followed by daily_tasks_changed, the lock
 * raising the epoch to 1 for every window, and the privacy gate's handling of a reply that cannot
 * be built versus a null one.
 */
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "lib/app/app.hpp"
#include "lib/app/setup.hpp"
#include "lib/bridge/events.hpp"
#include "lib/bridge/privacy_gate.hpp"
#include "lib/lib_test_support.hpp"
#include "platform/fake/fake_platform.hpp"

namespace app::lib {
namespace {

TEST(Events, TheAutomaticLockBeforeTheProtectionExistsDoesNothing)
{
    platform::fake::FakePlatform fake;
    App app(fake.platform(), testing::fast_app_options());
    lock_privacy_and_notify(app);
    EXPECT_EQ(fake.journal.lines_of({ "emit" }), std::vector<std::string>());
}

class SetUpEvents : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake.paths.set_app_data_root(dir.path());
        Result<void> setup = setup_app(app);
        ASSERT_TRUE(setup) << setup.error();
        fake.journal.clear();
    }

    testing::TempDir dir;
    platform::fake::FakePlatform fake;
    App app { fake.platform(), testing::fast_app_options() };
};

TEST_F(SetUpEvents, StateChangedCarriesOnlyTheRevisionThenDailyTasksChangedFollows)
{
    domain::Snapshot snapshot;
    // The other snapshot fields keep their defaults; only the revision reaches the payload.
    snapshot.revision = 41;
    emit_state_changed(app, snapshot);
    EXPECT_EQ(fake.journal.lines_of({ "emit" }),
        (std::vector<std::string> { "emit * state_changed 41", "emit * daily_tasks_changed null" }));
}

TEST_F(SetUpEvents, TheAutomaticLockRaisesTheEpochAndTellsEveryPage)
{
    lock_privacy_and_notify(app);
    EXPECT_EQ(fake.journal.lines_of({ "emit" }),
        std::vector<std::string> { R"(emit * privacy_changed {"configured":false,"unlocked":false,)"
                                   R"("remainingSeconds":0,"epoch":1,"retryAfterSeconds":0})" });
}

TEST_F(SetUpEvents, AReplyThatCannotBeTurnedIntoJsonFailsTheGateWithoutPrivacyChanged)
{
    Result<privacy::PrivacyEnvelope> wrapped
        = wrap_privacy_reply_with(app, []() -> nlohmann::json { throw std::runtime_error("not representable"); });
    ASSERT_FALSE(wrapped);
    EXPECT_EQ(wrapped.error(), "无法生成界面数据。");
    // A failed reply emits no privacy_changed.
    EXPECT_EQ(fake.journal.lines_of({ "emit" }), std::vector<std::string>());

    // A null reply passes and is announced.
    Result<privacy::PrivacyEnvelope> empty = wrap_privacy_value(app, nlohmann::json(nullptr));
    ASSERT_TRUE(empty);
    // The epoch is 0 because this fixture never locks.
    EXPECT_EQ(envelope_reply_text(*empty),
        R"({"data":null,"privacy":{"configured":false,"unlocked":false,"remainingSeconds":0,"epoch":0,)"
        R"("retryAfterSeconds":0}})");
    // The null reply is announced with exactly one emit.
    EXPECT_EQ(fake.journal.lines_of({ "emit" }).size(), 1U);
}

} // namespace
} // namespace app::lib
