/*
 * Tests `adopt_pet`, which turns the stored state into an adopted one, keyed by a request id so
 * that repeating a request replays its first reply. The tests check what adoption sets up: every
 * start instant at the request time cut to the whole second, the revision back at 1, one rule, the
 * starting items owned, and the balance kept. They check that it writes no ledger rows, and that a
 * new request after adoption, or a reused id with other settings, is refused without changing the
 * database. Settings, daylight-saving and request-id checks run in that order, before anything is
 * written.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "domain/settings.hpp"
#include "operation_frame_fixture.hpp"
#include "store/adoption.hpp"
#include "store/request_log.hpp"
#include "store/state_store.hpp"
#include "store_test_steps.hpp"

namespace app::store {
namespace {

using testing::at;

// Each test runs against a fresh store opened through `open_test_store`.
class Adoption : public testing::StoreFixture {
protected:
    Adoption()
        : StoreFixture(testing::open_test_store)
    {
    }

    State state()
    {
        // A failed load fails the test but returns a default `State`, so the test can go on to its
        // other checks.
        auto loaded = load_state(db());
        EXPECT_TRUE(loaded) << loaded.error();
        return loaded ? *loaded : State {};
    }
    // The state row, the ledger and the request log together, so one comparison catches a write to
    // any of them.
    std::string database() { return stored_state() + "\n" + ledger() + request_log(); }
};

// Settings with work on all seven weekdays, so a work start on a daylight-saving day is always
// scheduled.
domain::Settings sunday_work_in(const char* zone, const char* work_start)
{
    domain::Settings settings = domain::default_settings();
    settings.pet_name = "豆豆";
    settings.timezone = zone;
    settings.weekdays = { 1, 2, 3, 4, 5, 6, 7 };
    settings.work_start = work_start;
    return settings;
}

TEST_F(Adoption, SetsUpTheAdoptedStateAtTheWholeSecond)
{
    // Whatever an older document counted, adoption starts the revisions at 1 and keeps the wallet.
    State stored = state();
    // A non-default revision and balance, to show that adoption resets one and keeps the other.
    stored.revision = 7;
    stored.balance = stored.earned = 500;
    store(stored);
    const domain::Settings settings = sunday_work_in("Asia/Shanghai", "09:00");

    // 09:30:15.750 at +08:00 is 01:30:15.750Z, and the adopted instants drop the .750.
    auto reply = adopt_pet(db(), settings, "adopt-1", at("2026-03-02T09:30:15.750+08:00"));
    ASSERT_TRUE(reply) << reply.error();

    // The request time in UTC, with the fraction dropped.
    const Instant q = at("2026-03-02T01:30:15Z");
    const State after = state();
    EXPECT_EQ(after.settings, settings);
    EXPECT_EQ(after.adopted_at, q);
    EXPECT_EQ(after.settled_through, q);
    EXPECT_EQ(after.last_clock, q);
    EXPECT_EQ(after.work_coin_cutoff, q);
    EXPECT_EQ(after.achievements_start_at, q);
    EXPECT_EQ(after.statistics_started_at, q);
    EXPECT_EQ(after.achievement_timezone, "Asia/Shanghai");
    EXPECT_EQ(after.revision, 1U);
    EXPECT_EQ(after.economy_version, 2U);
    ASSERT_EQ(after.rules.size(), 1U);
    EXPECT_EQ(after.rules[0].starts_at, q);
    EXPECT_EQ(after.rules[0].settings, settings);
    EXPECT_EQ(after.rules[0].calendar_policy, kNationalCalendarPolicy);
    // Both starting items get the same initial ownership record, stamped at `q`.
    const Owned initial { 0, q, std::nullopt, "initial", std::nullopt };
    ASSERT_EQ(after.owned.size(), 2U);
    EXPECT_EQ(after.owned.at("skin.lilac"), initial);
    EXPECT_EQ(after.owned.at("character.tolv"), initial);
    // The equipment of the old state moves to the per-character map.
    EXPECT_EQ(after.equipment_by_character.at("tolv"), stored.equipment);
    EXPECT_EQ(after.balance, 500);
    EXPECT_EQ(after.device_id, stored.device_id);
    // Adoption settles nothing: no ledger rows, no growth.
    EXPECT_EQ(ledger(), "");
    EXPECT_TRUE(after.growth_seconds.empty());

    EXPECT_TRUE(reply->adopted);
    EXPECT_EQ(reply->revision, 1U);
    // The reply gives the time in UTC with an explicit offset and no fraction of a second.
    EXPECT_EQ(reply->now, "2026-03-02T01:30:15+00:00");
    EXPECT_EQ(reply->settings, settings);
}

TEST_F(Adoption, RepeatReplaysWhileAnotherRequestIsRefused)
{
    const domain::Settings settings = domain::default_settings();
    auto first = adopt_pet(db(), settings, "adopt-1", at("2026-03-02T01:00:00Z"));
    ASSERT_TRUE(first) << first.error();
    const std::string before = database();

    // The same id two days later returns exactly the first reply, not one stamped with the new
    // time.
    auto repeated = adopt_pet(db(), settings, "adopt-1", at("2026-03-04T01:00:00Z"));
    ASSERT_TRUE(repeated) << repeated.error();
    EXPECT_EQ(*repeated, *first);

    // A new request id after adoption is refused as already adopted.
    auto again = adopt_pet(db(), settings, "adopt-2", at("2026-03-04T01:00:00Z"));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), kAlreadyAdopted);

    domain::Settings other = settings;
    other.pet_name = "豆豆";
    // The same id with different settings is refused as a reused id, not replayed.
    auto reused = adopt_pet(db(), other, "adopt-1", at("2026-03-04T01:00:00Z"));
    ASSERT_FALSE(reused);
    EXPECT_EQ(reused.error(), kRequestIdReused);
    // None of the three later calls wrote anything.
    EXPECT_EQ(database(), before);
}

TEST_F(Adoption, RefusalsBeforeTheTransactionComeInOrder)
{
    domain::Settings invalid = domain::default_settings();
    // A leading zero makes the amount non-canonical.
    invalid.salary_minor = "01";
    const std::string before = database();
    struct Case {
        const char* name;
        domain::Settings settings;
        const char* request_id;
        const char* error;
    } cases[] = {
        { "settings before the request id", invalid, "", "金额必须为规范的非负整数分。" },
        { "daylight saving before the request id", sunday_work_in("America/New_York", "02:30"), "",
            "2026-03-08 02:30:00 存在夏令时歧义，请调整该日排班。" },
        { "request id", domain::default_settings(), "bad/id", "请求标识无效。" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case breaks two checks at once, so the error returned shows which check runs first.
        // Comparing `database()` afterwards shows that nothing was written.
        auto reply = adopt_pet(db(), c.settings, c.request_id, at("2026-03-02T15:00:00Z"));
        ASSERT_FALSE(reply);
        EXPECT_EQ(reply.error(), c.error);
        EXPECT_EQ(database(), before);
    }
}

TEST_F(Adoption, WorkTimeInADaylightSavingGapIsAcceptedInMonthsWithoutOne)
{
    const domain::Settings settings = sunday_work_in("America/New_York", "02:30");
    // February looks ahead into March, whose 8th skips 02:00-03:00.
    auto february = adopt_pet(db(), settings, "adopt-1", at("2026-02-10T15:00:00Z"));
    ASSERT_FALSE(february);
    EXPECT_EQ(february.error(), "2026-03-08 02:30:00 存在夏令时歧义，请调整该日排班。");
    // The same id works here, because the refused attempt recorded nothing. From May, the
    // look-ahead meets no gap at 02:30.
    auto may = adopt_pet(db(), settings, "adopt-1", at("2026-05-04T15:00:00Z"));
    ASSERT_TRUE(may) << may.error();
    EXPECT_TRUE(may->adopted);
}

} // namespace
} // namespace app::store
