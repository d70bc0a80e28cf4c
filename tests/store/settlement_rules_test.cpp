/*
 * Checks how settlement rules are made, read per month and upgraded. new_rule stamps a fresh id
 * and the current national calendar; settings_for_month lays a month's patch over the rule's
 * settings; day_calendar adds the rule's own holiday copy only under the national policy.
 * effective_rule_calendar picks the rule in force at a working time, and upgrade_rule_calendars
 * appends national successors at the settled cursor while leaving settled history alone.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/time/rfc3339.hpp"
#include "domain/national_calendar.hpp"
#include "store/rule_calendar.hpp"
#include "store/state.hpp"
#include "support/instants.hpp"

namespace app::store {
namespace {

using app::testing::at;

// An override for the date with its flag false and all four optional fields empty; tests compare
// whole override lists, so every field must match.
domain::DayOverride rest(const char* date)
{
    return domain::DayOverride { date, false, std::nullopt, std::nullopt, std::nullopt, std::nullopt };
}

std::vector<domain::DayOverride> current_calendar()
{
    auto calendar = domain::national_calendar_patches();
    // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
    // returning void.
    EXPECT_TRUE(calendar) << calendar.error();
    return *calendar;
}

// Builds a rule by hand with a fixed id, the default settings and the legacy calendar policy;
// unlike new_rule it sets no calendar copy.
Rule legacy_rule(const char* id, const char* starts_at)
{
    Rule rule;
    rule.id = id;
    rule.starts_at = at(starts_at);
    rule.settings = domain::default_settings();
    rule.calendar_policy = kLegacyCalendarPolicy;
    return rule;
}

TEST(SettlementRules, NewRuleCarriesTheCurrentNationalCalendar)
{
    const domain::Settings settings = domain::default_settings();
    auto rule = new_rule(settings, at("2026-03-02T01:00:00Z"));
    ASSERT_TRUE(rule) << rule.error();
    // 36 characters with '4' at index 14 is the textual form of a version-4 UUID.
    EXPECT_EQ(rule->id.size(), 36U);
    EXPECT_EQ(rule->id[14], '4');
    EXPECT_EQ(rule->starts_at, at("2026-03-02T01:00:00Z"));
    EXPECT_EQ(rule->settings, settings);
    EXPECT_TRUE(rule->calendar_patches.empty());
    EXPECT_EQ(rule->calendar_policy, "national-v1");
    EXPECT_EQ(rule->calendar_snapshot, current_calendar());
    // A second rule from the same settings and start gets another id, so ids are not derived from
    // these inputs.
    EXPECT_NE(new_rule(settings, rule->starts_at)->id, rule->id);
}

TEST(SettlementRules, MonthPatchReplacesTheScheduleOfItsMonthOnly)
{
    Rule rule = legacy_rule("r", "2026-03-01T00:00:00Z");
    rule.settings.confirmed_months = { "2026-02", "2026-04" };
    rule.settings.overrides = { rest("2026-03-09"), rest("2026-04-13"), rest("2026-04-20") };
    domain::Settings patch = domain::default_settings();
    patch.pet_name = "不该出现";
    patch.salary_minor = "1";
    patch.timezone = "Europe/Berlin";
    patch.work_start = "10:00";
    patch.work_end = "19:00";
    patch.weekdays = { 1, 2, 3, 4, 5, 6 };
    patch.overrides = { rest("2026-03-30"), rest("2026-04-27") };
    rule.calendar_patches["2026-04"] = patch;

    const domain::Settings april = settings_for_month(rule, "2026-04");
    EXPECT_EQ(april.work_start, "10:00");
    EXPECT_EQ(april.work_end, "19:00");
    EXPECT_EQ(april.weekdays, patch.weekdays);
    // Overrides outside April come from the rule (03-09 kept) and those inside April from the
    // patch (04-27); the rule's 04-13 and 04-20 and the patch's 03-30 all fall away.
    EXPECT_EQ(april.overrides, (std::vector { rest("2026-03-09"), rest("2026-04-27") }));
    EXPECT_EQ(april.confirmed_months, (std::vector<std::string> { "2026-02", "2026-04" }));
    // Fields beyond the schedule, here name, salary and time zone, stay the rule's even though the
    // patch sets other values.
    EXPECT_EQ(april.pet_name, rule.settings.pet_name);
    EXPECT_EQ(april.salary_minor, rule.settings.salary_minor);
    EXPECT_EQ(april.timezone, rule.settings.timezone);

    rule.settings.confirmed_months = {};
    // With no confirmed months left, the patched month alone becomes confirmed; a month without a
    // patch gets the rule's settings unchanged.
    EXPECT_EQ(settings_for_month(rule, "2026-04").confirmed_months, std::vector<std::string> { "2026-04" });
    EXPECT_EQ(settings_for_month(rule, "2026-03"), rule.settings);
}

TEST(SettlementRules, DayCalendarLaysTheRulesOwnHolidayCopyUnderNationalRulesOnly)
{
    Rule rule = legacy_rule("r", "2026-03-01T00:00:00Z");
    rule.settings.overrides = { rest("2026-04-07") };
    // Under the legacy policy the rule's settings come back as they are.
    EXPECT_EQ(day_calendar(rule, "2026-04"), rule.settings);

    rule.calendar_policy = kNationalCalendarPolicy;
    rule.calendar_snapshot = { rest("2026-04-06") }; // the copy the rule was made with, not today's calendar
    // Under the national policy the snapshot's holiday joins the rule's own override, snapshot
    // entry first in this case.
    EXPECT_EQ(day_calendar(rule, "2026-04").overrides, (std::vector { rest("2026-04-06"), rest("2026-04-07") }));
}

TEST(SettlementRules, EffectiveRuleCalendarUsesTheRuleInForceAtTheWorkingTime)
{
    State state = default_state();
    auto calendar = effective_rule_calendar(state, at("2026-03-02T01:00:00Z"));
    ASSERT_TRUE(calendar) << calendar.error();
    // With no rules the id is empty and the settings are the state's own with today's national
    // calendar applied.
    EXPECT_EQ(calendar->rule_id, "");
    EXPECT_EQ(calendar->settings, domain::apply_national_calendar(state.settings, current_calendar()));

    state.rules = { legacy_rule("first", "2026-03-01T00:00:00Z"), legacy_rule("second", "2026-03-02T01:00:00Z") };
    Rule& second = state.rules.edit(1);
    second.calendar_patches["2026-03"] = second.settings;
    second.calendar_patches["2026-03"].work_start = "08:00";
    struct Case {
        const char* now;
        const char* last_clock;
        const char* rule_id;
    };
    // The first two cases sit just either side of the second rule's start; 400 ms past it already
    // counts as the second rule.
    const Case cases[] = {
        { "2026-03-02T00:59:59.999Z", "2026-03-01T00:00:00Z", "first" },
        { "2026-03-02T01:00:00.400Z", "2026-03-01T00:00:00Z", "second" },
        { "2026-03-01T12:00:00Z", "2026-03-02T01:00:00Z", "second" }, // a clock set back: lastClock decides
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        state.last_clock = at(c.last_clock);
        auto in_force = effective_rule_calendar(state, at(c.now));
        ASSERT_TRUE(in_force) << in_force.error();
        EXPECT_EQ(in_force->rule_id, c.rule_id);
    }
    // The second rule's March patch shows in the returned settings.
    EXPECT_EQ(effective_rule_calendar(state, at("2026-03-02T01:00:00Z"))->settings.work_start, "08:00");

    // An unknown zone in the rule in force makes the lookup fail with the expected error text.
    state.rules.edit(1).settings.timezone = "Nowhere/Land";
    auto bad = effective_rule_calendar(state, at("2026-03-02T01:00:00Z"));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "排班时区无效。");
}

TEST(SettlementRules, UpgradeAddsANationalSuccessorAndIsIdempotent)
{
    State state = default_state();
    state.settled_through = at("2026-03-10T04:00:00Z");
    state.rules = { legacy_rule("old", "2026-03-01T00:00:00Z") };
    Rule& first = state.rules.edit(0);
    first.calendar_patches["2026-03"] = first.settings;
    const Rule old = state.rules[0];

    // The legacy rule stays as it was; a national successor with its settings and patches is
    // appended, starting at settled_through.
    ASSERT_TRUE(upgrade_rule_calendars(state));
    ASSERT_EQ(state.rules.size(), 2U);
    EXPECT_EQ(state.rules[0], old);
    const Rule& successor = state.rules[1];
    EXPECT_NE(successor.id, old.id);
    EXPECT_EQ(successor.id.size(), 36U);
    EXPECT_EQ(successor.starts_at, at("2026-03-10T04:00:00Z"));
    EXPECT_EQ(successor.settings, old.settings);
    EXPECT_EQ(successor.calendar_patches, old.calendar_patches);
    EXPECT_EQ(successor.calendar_policy, "national-v1");
    EXPECT_EQ(successor.calendar_snapshot, current_calendar());

    const RuleList once = state.rules;
    // A second run finds the successor already current and leaves the list as it was.
    ASSERT_TRUE(upgrade_rule_calendars(state));
    EXPECT_EQ(state.rules, once);
}

TEST(SettlementRules, UpgradeKeepsSettledHistoryAndReplacesRulesThatHaveNotBegun)
{
    State state = default_state();
    state.settled_through = at("2026-03-10T04:00:00Z");
    Rule stale = legacy_rule("stale", "2026-03-12T00:00:00Z");
    stale.calendar_policy = kNationalCalendarPolicy;
    stale.calendar_snapshot = { rest("2026-03-13") };
    Rule current = legacy_rule("current", "2026-03-20T00:00:00Z");
    current.calendar_policy = kNationalCalendarPolicy;
    current.calendar_snapshot = current_calendar();
    state.rules = {
        legacy_rule("history", "2026-03-01T00:00:00Z"),
        legacy_rule("in-force", "2026-03-05T00:00:00Z"),
        stale,
        current,
    };

    // Expect five rules: the two begun before the cursor are kept, a national successor starts at
    // the cursor, the stale rule that has not begun is replaced at its own start by one with
    // today's calendar, and the up-to-date rule is kept.
    ASSERT_TRUE(upgrade_rule_calendars(state));
    ASSERT_EQ(state.rules.size(), 5U);
    EXPECT_EQ(state.rules[0].id, "history");
    EXPECT_EQ(state.rules[1].id, "in-force");
    EXPECT_EQ(state.rules[2].starts_at, at("2026-03-10T04:00:00Z"));
    EXPECT_EQ(state.rules[2].calendar_policy, "national-v1");
    EXPECT_EQ(state.rules[3].starts_at, at("2026-03-12T00:00:00Z")); // stale's successor takes its place
    EXPECT_NE(state.rules[3].id, "stale");
    EXPECT_EQ(state.rules[3].calendar_snapshot, current_calendar());
    EXPECT_EQ(state.rules[4], current);

    State unsettled = default_state();
    unsettled.rules = { legacy_rule("r", "2026-03-01T00:00:00Z") };
    const State before = unsettled;
    // With settled_through never set here, the upgrade leaves the state exactly as it was.
    ASSERT_TRUE(upgrade_rule_calendars(unsettled));
    EXPECT_EQ(unsettled, before);
}

} // namespace
} // namespace app::store
