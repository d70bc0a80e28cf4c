/*
 * Checks how build_snapshot turns a stored State and a current instant into the domain::Snapshot
 * shown to the user, and how refresh_snapshot settles pay, saves and builds in one database
 * transaction. The pure tests build a State in memory, change a few fields and build it with the
 * bare store steps. The fixture tests first store a state in a test database and then compare the
 * saved document and the wallet ledger. Together they fix growth points and levels, the waiting
 * view, wallet and outfit copies, the clock warning, which rule's settings are in force, and which
 * error wins when several steps would fail.
 */
#include <gtest/gtest.h>

#include "operation_frame_fixture.hpp"
#include "store/snapshot_builder.hpp"
#include "store/state_json.hpp"
#include "store_test_steps.hpp"

namespace app::store {
namespace {

using testing::adopted_state;
using testing::at;
using testing::query_text;

// On failure this records the error text and returns an empty Snapshot, so the caller's
// expectations fail instead of the test reading an empty result.
domain::Snapshot build(const State& state, Instant now)
{
    auto snapshot = build_snapshot(state, now, testing::bare_store_steps().snapshot);
    EXPECT_TRUE(snapshot) << snapshot.error();
    return snapshot ? *snapshot : domain::Snapshot {};
}

TEST(BuildSnapshot, GrowthCountsWholeMinutesPerDayPlusTaskPoints)
{
    struct Case {
        const char* name;
        std::map<std::string, std::uint64_t> growth_seconds;
        std::map<std::string, std::uint64_t> task_growth;
        domain::Growth expected;
    };
    // Points are whole minutes of work per day plus task points. In the first case, 3599 s on
    // 03-02 gives 59 minutes and 59 s on 03-03 gives 0, so the total is 59 + 0 + 25 = 84. Today is
    // 25, all of it task points. The level is 84 / 600 + 1 = 1 and progress is (84 % 600) / 6 =
    // 14.0. The last case adds 5 to the largest uint64 and expects the total to stay there.
    const Case cases[] = {
        { "minutes round down per day", { { "2026-03-02", 3599 }, { "2026-03-03", 59 } }, { { "2026-03-03", 25 } },
            { .today_points = 25,
                .total_points = 84,
                .level = 1,
                .progress = 14.0,
                .work_today_points = 0,
                .task_today_points = 25 } },
        { "600 points start level 2", { { "2026-03-03", 36000 } }, {},
            { .today_points = 600,
                .total_points = 600,
                .level = 2,
                .progress = 0.0,
                .work_today_points = 600,
                .task_today_points = 0 } },
        { "1199 points are just short of level 3", {}, { { "2026-03-01", 1199 } },
            { .today_points = 0,
                .total_points = 1199,
                .level = 2,
                .progress = 599.0 / 6.0,
                .work_today_points = 0,
                .task_today_points = 0 } },
        { "totals stop at the largest value instead of wrapping", {},
            { { "2026-03-01", 18'446'744'073'709'551'615ULL }, { "2026-03-02", 5 } },
            { .today_points = 0,
                .total_points = 18'446'744'073'709'551'615ULL,
                .level = 18'446'744'073'709'551'615ULL / 600 + 1,
                .progress = static_cast<double>(18'446'744'073'709'551'615ULL % 600) / 6.0,
                .work_today_points = 0,
                .task_today_points = 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh adopted state, so the maps of one case never carry into
        // the next.
        State state = adopted_state(at("2026-03-01T00:00:00Z"));
        state.growth_seconds = c.growth_seconds;
        state.task_growth = c.task_growth;
        // 10:00 at +08:00 is 02:00 UTC on 3 March, so the snapshot's date, and with it today's
        // points, is 2026-03-03 under either offset.
        domain::Snapshot snapshot = build(state, at("2026-03-03T10:00:00+08:00"));
        EXPECT_EQ(snapshot.date, "2026-03-03");
        EXPECT_EQ(snapshot.growth, c.expected);
    }
}

TEST(BuildSnapshot, StateWithoutPetShowsTheWaitingView)
{
    // default_state has no pet, yet the snapshot still lists the initial skin as owned.
    State state = default_state();
    domain::Snapshot snapshot = build(state, at("2026-03-03T10:00:00+08:00"));
    EXPECT_FALSE(snapshot.adopted);
    EXPECT_EQ(snapshot.state, "unconfigured");
    EXPECT_EQ(snapshot.status_text, "等待领养");
    EXPECT_EQ(snapshot.owned_item_ids, std::vector<std::string> { "skin.lilac" });
    EXPECT_EQ(snapshot.pending_settings, std::nullopt);
    EXPECT_EQ(snapshot.clock_warning, std::nullopt);

    // A pending change is shown beside the settings in force, not instead of them: the current pet
    // name stays while pending_settings carries the new one.
    state.pending = Pending { state.settings, at("2026-04-01T00:00:00+08:00"), "Asia/Shanghai" };
    state.pending->settings.pet_name = "团子";
    snapshot = build(state, at("2026-03-03T10:00:00+08:00"));
    ASSERT_TRUE(snapshot.pending_settings);
    EXPECT_EQ(snapshot.pending_settings->pet_name, "团子");
    EXPECT_EQ(snapshot.settings.pet_name, "棉棉");
}

TEST(BuildSnapshot, AdoptedStateCarriesWalletOutfitsAndOwnership)
{
    State state = adopted_state(at("2026-03-02T09:00:00+08:00"));
    state.revision = 7;
    state.balance = 1500;
    state.earned = 2000;
    state.spent = 500;
    state.task_earned = 300;
    state.equipment.head = "head.bow";
    state.owned.emplace("head.bow", Owned { 500, at("2026-03-02T10:00:00+08:00"), "r1", "collection", "r1" });
    state.owned.emplace("character.dog", Owned { 0, at("2026-03-02T10:00:00+08:00"), "r2", "collection", "r2" });
    state.active_character_id = "dog";

    domain::Snapshot snapshot = build(state, at("2026-03-02T10:30:00+08:00"));
    EXPECT_TRUE(snapshot.adopted);
    EXPECT_EQ(snapshot.revision, 7u);
    EXPECT_EQ(snapshot.state, "working");
    // Wallet amounts come out as decimal strings rather than numbers.
    EXPECT_EQ(snapshot.wallet, (domain::Wallet { "1500", "2000", "500", "300" }));
    EXPECT_EQ(snapshot.equipment, state.equipment);
    EXPECT_EQ(snapshot.equipment_by_character, state.equipment_by_character);
    EXPECT_EQ(snapshot.active_character_id, "dog");
    // Owned ids come out sorted. They hold the two items added here plus character.tolv and
    // skin.lilac, which the adopted state already has.
    EXPECT_EQ(snapshot.owned_item_ids,
        (std::vector<std::string> { "character.dog", "character.tolv", "head.bow", "skin.lilac" }));
    // The characters are the step's answer (here: the state's character items).
    EXPECT_EQ(snapshot.owned_character_ids, (std::vector<std::string> { "dog", "tolv" }));
    EXPECT_EQ(snapshot.achievements.starts_at, state.achievements_start_at);
}

TEST(BuildSnapshot, ClockWarningOnlyWhenMoreThanTwoSecondsBehind)
{
    struct Case {
        const char* now;
        bool warned;
    };
    // last_clock is 10:00:05, so the cases are 0 s, 2 s and 2.001 s behind it. Exactly two seconds
    // is still tolerated and only the third case warns.
    const Case cases[] = {
        { "2026-03-02T10:00:05+08:00", false },
        { "2026-03-02T10:00:03+08:00", false },
        { "2026-03-02T10:00:02.999+08:00", true },
    };
    State state = adopted_state(at("2026-03-02T09:00:00+08:00"));
    state.last_clock = at("2026-03-02T10:00:05+08:00");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        domain::Snapshot snapshot = build(state, at(c.now));
        if (c.warned)
            EXPECT_EQ(snapshot.clock_warning,
                "系统时间早于上次有效时间，新增奖励暂时暂停；不会扣回或重复发放。设置从上次有效时间生效。");
        else
            EXPECT_EQ(snapshot.clock_warning, std::nullopt);
    }
}

// Rule "甲" from 1 February, rule "乙" from 1 March 08:00 (Shanghai), whose February patch moves work
// start to 10:00; the state's own settings are called "本名".
State state_with_two_rules()
{
    // The single rule of the adopted state becomes 甲, and 乙 is a copy with a new id and start.
    // Every other setting matches, so only the pet name and the February patch tell them apart.
    State state = adopted_state(at("2026-02-01T00:00:00+08:00"));
    state.settings.pet_name = "本名";
    state.rules.edit(0).settings.pet_name = "甲";
    Rule second = state.rules[0];
    second.id = "rule-2";
    second.starts_at = at("2026-03-01T08:00:00+08:00");
    second.settings.pet_name = "乙";
    domain::Settings patch = second.settings;
    patch.work_start = "10:00";
    second.calendar_patches.emplace("2026-02", patch);
    state.rules.push_back(second);
    // Cleared so that nothing later than now affects the rule choice unless a case sets it again.
    state.last_clock.reset();
    return state;
}

TEST(BuildSnapshot, SettingsInForceFollowTheRuleAtTheWorkingTime)
{
    struct Case {
        const char* name;
        bool no_rules;
        std::optional<const char*> last_clock;
        const char* now;
        const char* pet_name;
        const char* work_start;
    };
    // The rule in force is the latest one whose start is not after the working time: the .400 case
    // picks 乙 and 07:59:59.999 picks 甲. In the last case last_clock (1 March 08:00) is later than
    // now (27 February). The rule is then taken at last_clock, giving 乙, while its patch is looked
    // up by now's month, 2026-02, giving work_start 10:00.
    const Case cases[] = {
        { "no rules: the state's settings", true, std::nullopt, "2026-03-02T10:00:00+08:00", "本名", "09:00" },
        { "before every rule: the state's settings", false, std::nullopt, "2026-01-20T10:00:00+08:00", "本名",
            "09:00" },
        { "both begun: the later one", false, std::nullopt, "2026-03-02T10:00:00+08:00", "乙", "09:00" },
        { "a rule starting exactly at the working time", false, std::nullopt, "2026-03-01T08:00:00.400+08:00", "乙",
            "09:00" },
        { "a second before it", false, std::nullopt, "2026-03-01T07:59:59.999+08:00", "甲", "09:00" },
        { "clock set back: the rule at last_clock, the patch of now's month", false, "2026-03-01T08:00:00+08:00",
            "2026-02-27T10:00:00+08:00", "乙", "10:00" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        State state = state_with_two_rules();
        // With no rules the state's own settings apply, even on a date after both rules' starts.
        if (c.no_rules)
            state.rules.clear();
        if (c.last_clock)
            state.last_clock = at(*c.last_clock);
        domain::Snapshot snapshot = build(state, at(c.now));
        EXPECT_EQ(snapshot.settings.pet_name, c.pet_name);
        EXPECT_EQ(snapshot.settings.work_start, c.work_start);
    }
}

TEST(BuildSnapshot, FailsWithTheFirstBadZoneInStepOrder)
{
    State state = adopted_state(at("2026-03-02T09:00:00+08:00"));
    // An unparsable zone breaks the achievement step; the message that comes back shows which step
    // ran first.
    state.achievement_timezone = "Mars/Olympus";
    auto failed = build_snapshot(state, at("2026-03-02T10:00:00+08:00"), testing::bare_store_steps().snapshot);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "failed to parse timezone");

    // Once the rule's zone is also bad, the rule's own message replaces the achievement one, so
    // rules are checked before the achievement timezone.
    state.rules.edit(0).settings.timezone = "Mars/Olympus";
    failed = build_snapshot(state, at("2026-03-02T10:00:00+08:00"), testing::bare_store_steps().snapshot);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "排班时区无效。");
}

// Every test gets a store opened by open_test_store. store writes a state, and stored_state and
// ledger return the saved text so before and after can be compared.
class RefreshSnapshotTest : public testing::StoreFixture {
protected:
    RefreshSnapshotTest()
        : StoreFixture(testing::open_test_store)
    {
    }
};

TEST_F(RefreshSnapshotTest, SettlesAndSavesAndASecondCallInTheSameSecondChangesNothing)
{
    store(adopted_state(at("2026-03-02T09:00:00+08:00"), 1));

    // Settlement, save and build share one transaction, which must be closed again by the time the
    // call returns.
    auto first = refresh_snapshot(db(), at("2026-03-02T12:00:00.200+08:00"));
    ASSERT_TRUE(first) << first.error();
    EXPECT_FALSE(db().in_transaction());
    EXPECT_EQ(first->growth.today_points, 180u); // 09:00 to 12:00
    EXPECT_NE(first->wallet.balance_minor, "0");
    const std::string state_after_first = stored_state();
    const std::string ledger_after_first = ledger();
    auto saved = read_state(state_after_first);
    ASSERT_TRUE(saved) << saved.error();
    // Settlement stops at the whole second, 12:00:00, not at the call's .200. That is why the
    // second call, within the same second, has nothing left to settle.
    EXPECT_EQ(saved->settled_through, at("2026-03-02T12:00:00+08:00"));
    EXPECT_EQ(std::to_string(saved->balance), first->wallet.balance_minor);
    // Exactly one earn entry is booked, and its amount equals the whole balance.
    EXPECT_EQ(query_text(db(), "SELECT COUNT(*)||' '||SUM(amount) FROM wallet_entries WHERE kind='earn'"),
        "1 " + first->wallet.balance_minor);

    auto second = refresh_snapshot(db(), at("2026-03-02T12:00:00.900+08:00"));
    ASSERT_TRUE(second) << second.error();
    // An unchanged document and ledger show that the second refresh neither saved nor booked
    // anything.
    EXPECT_EQ(stored_state(), state_after_first);
    EXPECT_EQ(ledger(), ledger_after_first);
    EXPECT_EQ(second->wallet, first->wallet);
    EXPECT_EQ(second->growth, first->growth);
    EXPECT_EQ(second->state, first->state);
    EXPECT_EQ(second->earned_today_minor, first->earned_today_minor);
}

TEST_F(RefreshSnapshotTest, AFailureWhileBuildingLeavesTheSalaryUnsettled)
{
    State state = adopted_state(at("2026-03-02T09:00:00+08:00"), 1);
    state.achievement_timezone = "Mars/Olympus"; // settlement works, the snapshot cannot be built
    store(state);
    const std::string before = stored_state();

    // The build error rolls the shared transaction back, so the settled pay is lost with it: the
    // document is unchanged and the ledger is empty.
    auto failed = refresh_snapshot(db(), at("2026-03-02T12:00:00+08:00"));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "failed to parse timezone");
    EXPECT_FALSE(db().in_transaction());
    EXPECT_EQ(stored_state(), before);
    EXPECT_EQ(ledger(), "");
}

TEST_F(RefreshSnapshotTest, StateWithoutPetIsSavedUnchanged)
{
    // The fixture's store starts without a pet, and refreshing it must not rewrite the document.
    const std::string before = stored_state();
    auto snapshot = refresh_snapshot(db(), at("2026-03-02T12:00:00+08:00"));
    ASSERT_TRUE(snapshot) << snapshot.error();
    EXPECT_EQ(snapshot->state, "unconfigured");
    EXPECT_EQ(stored_state(), before);
}

} // namespace
} // namespace app::store
