/*
 * Tests how a pending settings change is applied. apply_due_pending_settings moves the change into
 * the settings and adds a new rule once now reaches the recorded instant, raising the revision by
 * one. settle_salary applies the change during settlement, so time before the change is paid under
 * the old rule and time after it under the new one.
 */
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "base/time/rfc3339.hpp"
#include "store/pending_settings.hpp"
#include "store/rule_calendar.hpp"
#include "store/settlement.hpp"
#include "support/instants.hpp"

namespace app::store {
namespace {

using app::testing::at;

// Adopted on 15 March with a raise waiting for local midnight of 1 April (2026-03-31T16:00:00Z).
State with_pending_raise()
{
    State state = default_state();
    const Instant adopted = at("2026-03-15T02:00:00Z");
    state.adopted_at = state.settled_through = state.last_clock = adopted;
    state.revision = 4;
    state.rules.push_back(*new_rule(state.settings, adopted));
    // Economy version 1 makes settlement produce salary entries that the last test can inspect.
    state.economy_version = 1;
    domain::Settings raised = state.settings;
    raised.salary_minor = "2400000";
    state.pending = Pending { raised, at("2026-03-31T16:00:00Z"), "Asia/Shanghai" };
    return state;
}

TEST(PendingSettings, ChangeFallsDueExactlyAtItsEffectiveTime)
{
    State state = with_pending_raise();
    const State before = state;
    // One second before the effective time nothing changes, down to every field of the state.
    ASSERT_TRUE(apply_due_pending_settings(state, at("2026-03-31T15:59:59Z")));
    EXPECT_EQ(state, before);

    const domain::Settings raised = state.pending->settings;
    ASSERT_TRUE(apply_due_pending_settings(state, at("2026-03-31T16:00:00Z")));
    EXPECT_FALSE(state.pending);
    EXPECT_EQ(state.settings, raised);
    // Applying the change raises the revision by one, from 4 to 5.
    EXPECT_EQ(state.revision, 5U);
    ASSERT_EQ(state.rules.size(), 2U);
    EXPECT_EQ(state.rules[1].starts_at, at("2026-03-31T16:00:00Z"));
    EXPECT_EQ(state.rules[1].settings, raised);
    EXPECT_EQ(state.rules[1].calendar_policy, "national-v1");
}

TEST(PendingSettings, RuleStartsAtTheRecordedTimeHoweverLateItIsNoticed)
{
    State state = with_pending_raise();
    ASSERT_TRUE(apply_due_pending_settings(state, at("2026-04-20T08:00:00Z")));
    // Even when noticed weeks late, the rule still starts at the recorded instant, so the whole
    // gap is settled under the new settings.
    EXPECT_EQ(state.rules.back().starts_at, at("2026-03-31T16:00:00Z"));
}

TEST(PendingSettings, ExhaustedRevisionRefusesTheChangeAndKeepsItPending)
{
    State state = with_pending_raise();
    // With the revision at its maximum, adding one would overflow, so the change is refused and
    // the state left exactly as it was.
    state.revision = std::numeric_limits<std::uint64_t>::max();
    const State before = state;
    auto applied = apply_due_pending_settings(state, at("2026-04-01T00:00:00Z"));
    ASSERT_FALSE(applied);
    EXPECT_EQ(applied.error(), "设置版本超限。");
    EXPECT_EQ(state, before);
}

TEST(PendingSettings, SettlementPaysTimeBeforeTheChangeUnderTheOlderRule)
{
    State state = with_pending_raise();
    auto entries = settle_salary(state, at("2026-04-01T04:00:00Z")); // 12:00 local on 1 April
    ASSERT_TRUE(entries) << entries.error();
    EXPECT_FALSE(state.pending);
    EXPECT_EQ(state.revision, 5U);
    ASSERT_EQ(entries->size(), 2U);
    // Characters 5 to 40 of each source key hold the id of the rule that paid it: the first entry
    // comes from the old rule, the second from the new one.
    EXPECT_EQ(entries->at(0).source_key.substr(5, 36), state.rules[0].id);
    EXPECT_EQ(entries->at(0).description.substr(0, 7), "2026-03");
    EXPECT_EQ(entries->at(1).source_key.substr(5, 36), state.rules[1].id);
    EXPECT_EQ(entries->at(1).amount, 45714); // 10800 s of April's 567000 at 2,400,000 a month
}

} // namespace
} // namespace app::store
