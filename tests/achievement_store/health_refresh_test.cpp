/*
 * Tests refresh_health_days, which walks each local date from the achievement start through today
 * and stores one HealthDay per date in the state, along with rule_for_health_day and the progress
 * fold over those records. FakeInputs supplies fixed occurrences and day plans and logs what was
 * asked for, so tests can check both the stored record and which dates were read. The cases cover
 * no-op conditions, the date range and its limit, the recent walk against the full walk, rollback
 * on failure, rule choice, plan and calendar precedence, and how evidence accumulates.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "achievement_store/achievement_fold.hpp"
#include "achievement_store/health_day_record.hpp"
#include "achievement_store/health_refresh.hpp"
#include "base/time/local_date_time.hpp"
#include "base/time/local_text.hpp"
#include "health_fixture.hpp"

namespace app::achievement_store {
namespace {

using testing::adopted_state;
using testing::at;
using testing::done;
using testing::FakeInputs;
using testing::weekday_rule;

// Lists the recorded keys in map order, which for these yyyy-mm-dd keys is date order.
std::vector<std::string> keys_of(const store::State& state)
{
    std::vector<std::string> keys;
    for (const auto& [key, day] : state.health_days)
        keys.push_back(key);
    return keys;
}

// Builds a record as a refresh under rule-1 in Shanghai would store it, observed at 10:00 Monday
// local, so tests can seed days already recorded.
store::HealthDay recorded(std::string date, bool working, std::map<std::string, std::string> evidence = {})
{
    store::HealthDay day;
    day.date = std::move(date);
    day.timezone = "Asia/Shanghai";
    day.rule_id = "rule-1";
    day.working = working;
    day.observed_at = at("2026-03-02T02:00:00Z");
    day.evidence = std::move(evidence);
    return day;
}

TEST(HealthRefresh, DoesNothingWithoutStartOrWhenTheClockLiesBehind)
{
    struct Case {
        std::string name;
        std::function<void(store::State&)> change;
        std::string now;
    };
    // Each case gives the refresh a reason to stop before reading inputs: no start, a now one
    // second before the 01:00Z start, or a now behind last_clock. The refresh must still succeed.
    const std::vector<Case> cases = {
        { "no achievement start", [](store::State& s) { s.achievements_start_at.reset(); }, "2026-03-04T02:00:00Z" },
        { "before the start", [](store::State&) {}, "2026-03-02T00:59:59Z" },
        { "before the last clock", [](store::State& s) { s.last_clock = at("2026-03-04T00:00:00Z"); },
            "2026-03-03T23:59:59Z" },
    };
    for (const Case& c : cases) {
        store::State state = adopted_state();
        state.health_days["2026-03-02"] = recorded("2026-03-02", true);
        c.change(state);
        // The snapshot is taken after the change, so the equality check covers only what the
        // refresh did, including the seeded Monday record.
        const store::State before = state;
        FakeInputs inputs;
        ASSERT_TRUE(refresh_health_days(state, at(c.now), inputs)) << c.name;
        EXPECT_EQ(state, before) << c.name;
        EXPECT_EQ(inputs.list_calls, 0) << c.name;
    }
}

TEST(HealthRefresh, RecordsEveryDateFromTheStartThroughToday)
{
    struct Case {
        std::string name;
        std::optional<std::string> achievement_zone;
        std::string now;
        std::vector<std::string> keys;
    };
    // The start is 2026-03-02T01:00Z: 09:00 on Monday in Shanghai, still Sunday evening in New York.
    const std::vector<Case> cases = {
        { "start today", "Asia/Shanghai", "2026-03-02T05:00:00Z", { "2026-03-02" } },
        { "start yesterday", "Asia/Shanghai", "2026-03-03T05:00:00Z", { "2026-03-02", "2026-03-03" } },
        { "the settings' zone without a zone of its own", std::nullopt, "2026-03-02T05:00:00Z",
            { "2026-03-01", "2026-03-02" } },
    };
    for (const Case& c : cases) {
        store::State state = adopted_state();
        // With no achievement zone the settings' zone is used; in New York the 01:00Z start is
        // still Sunday 1 March, so a Monday refresh records two dates.
        state.achievement_timezone = c.achievement_zone;
        if (!c.achievement_zone)
            state.settings.timezone = "America/New_York";
        FakeInputs inputs;
        ASSERT_TRUE(refresh_health_days(state, at(c.now), inputs)) << c.name;
        EXPECT_EQ(keys_of(state), c.keys) << c.name;
        // Each recorded date has its day plan read once, in date order.
        EXPECT_EQ(inputs.plan_requests, c.keys) << c.name;
    }

    // Without plans or occurrences, Tuesday is a working day under rule-1 with no evidence, and
    // observed_at is the refresh instant.
    store::State state = adopted_state();
    FakeInputs inputs;
    ASSERT_TRUE(refresh_health_days(state, at("2026-03-03T05:00:00Z"), inputs));
    store::HealthDay expected = recorded("2026-03-03", true);
    expected.observed_at = at("2026-03-03T05:00:00Z");
    EXPECT_EQ(state.health_days.at("2026-03-03"), expected);
}

TEST(HealthRefresh, WalksAtMostAHundredYearsOfDates)
{
    const Instant now = at("2026-03-02T12:00:00Z");
    // Counting both ends, 36599 days back gives 36600 dates, the most the walk accepts; 36600 days
    // back gives one date more and must fail.
    for (const std::int64_t days_back : { 36599, 36600 }) {
        const std::string first = format_local_date(add_days(LocalDate { 2026, 3, 2 }, -days_back));
        store::State state = adopted_state();
        // In UTC local dates equal UTC dates, so days_back maps straight to the number of dates
        // walked.
        state.achievement_timezone = "UTC";
        state.achievements_start_at = at(first + "T00:00:00Z");
        state.rules = { weekday_rule("rule-1", first + "T00:00:00Z", "UTC") };
        FakeInputs inputs;
        const Result<void> refreshed = refresh_health_days(state, now, inputs);
        if (days_back == 36599) {
            ASSERT_TRUE(refreshed) << refreshed.error();
            EXPECT_EQ(state.health_days.size(), 36600U);
            EXPECT_EQ(state.health_days.begin()->first, first);
            // The walk that skips the old dates still counts them: the next day is one too many.
            const Result<void> next
                = refresh_health_days(state, now.plus_seconds(86400), inputs, store::HealthWalk::recent);
            ASSERT_FALSE(next);
            EXPECT_EQ(next.error(), "成就日期范围过长。");
        } else {
            // The oversized range fails with the same text and stores no date at all.
            ASSERT_FALSE(refreshed);
            EXPECT_EQ(refreshed.error(), "成就日期范围过长。");
            EXPECT_TRUE(state.health_days.empty());
        }
    }
}

// The everyday refresh skips all but the last dates of a record without gaps. Six weeks of refreshes as
// a user makes them (several a day, each day's tasks completed on that day, a plan stored ahead of its
// date, an occurrence of a future date already completed, a weekend with nothing) must leave exactly
// the record the full walk leaves, and the walk must stay short.
TEST(HealthRefresh, RecentWalkRecordsWhatTheFullWalkRecords)
{
    store::State full = adopted_state();
    store::State recent = adopted_state();
    FakeInputs inputs;
    // A plan stored on 19 March for Friday the 20th has no work intervals, so that weekday must be
    // a rest day in both walks.
    inputs.plans["2026-03-20"] = DayPlanFacts { "Asia/Shanghai", "rule-1", at("2026-03-19T01:00:00Z"), false };
    // Listed from the first refresh on, this occurrence precedes 10 April's own lunch in the list,
    // so it becomes that day's kept proof.
    inputs.occurrences.push_back(done("ahead", "lunch", "2026-04-10"));
    LocalDate date { 2026, 3, 2 };
    for (int day = 0; day < 42; ++day, date = add_days(date, 1)) {
        const std::string key = format_local_date(date);
        // Day index 3 of each week is Thursday, counting from Monday 2 March; those days complete
        // only water and so never qualify.
        const std::vector<std::string> templates = day % 7 == 3
            ? std::vector<std::string> { "water" }
            : std::vector<std::string> { "water", "lunch", "stretch" };
        // Tasks are added only at 11:00, so each day is refreshed before its tasks exist, right
        // after, and again late in the day.
        for (const std::string time : { "T09:00:00+08:00", "T11:00:00+08:00", "T23:30:00+08:00" }) {
            if (time == "T11:00:00+08:00")
                for (const std::string& id : templates)
                    inputs.occurrences.push_back(done(key + "-" + id, id, key));
            // Cleared before each pair of refreshes, so the size check below covers only this
            // step.
            inputs.from_requests.clear();
            ASSERT_TRUE(refresh_health_days(full, at(key + time), inputs, store::HealthWalk::full)) << key;
            ASSERT_TRUE(refresh_health_days(recent, at(key + time), inputs, store::HealthWalk::recent)) << key;
            ASSERT_EQ(recent.health_days, full.health_days) << key << time;
            // From the sixth day on, the recent walk asks for a single cut list whose first date
            // is no earlier than four days before today.
            if (day >= 5) {
                ASSERT_EQ(inputs.from_requests.size(), 1U) << key;
                EXPECT_GE(inputs.from_requests[0], format_local_date(add_days(date, -4))) << key;
            }
        }
    }
    // The occurrence completed ahead was listed before the lunch added on 10 April, so it is the
    // kept proof.
    EXPECT_EQ(full.health_days.at("2026-04-10").evidence.at("lunch"), "ahead");

    // A record with a gap is walked whole again, and the gap filled as the full walk fills it.
    full.health_days.erase("2026-03-10");
    recent.health_days.erase("2026-03-10");
    inputs.from_requests.clear();
    ASSERT_TRUE(refresh_health_days(full, at("2026-04-12T12:00:00+08:00"), inputs, store::HealthWalk::full));
    ASSERT_TRUE(refresh_health_days(recent, at("2026-04-12T12:00:00+08:00"), inputs, store::HealthWalk::recent));
    // A gap sends the recent walk back to the full listing, so no cut list is asked for.
    EXPECT_TRUE(inputs.from_requests.empty());
    EXPECT_EQ(recent.health_days, full.health_days);
    EXPECT_TRUE(recent.health_days.contains("2026-03-10"));
}

TEST(HealthRefresh, FailuresPassTheirTextOnAndLeaveTheStateAsItWas)
{
    struct Case {
        std::string name;
        std::function<void(store::State&, FakeInputs&)> change;
        std::string now;
        std::string error;
    };
    const std::vector<Case> cases = {
        { "unknown achievement zone", [](store::State& s, FakeInputs&) { s.achievement_timezone = "Mars/Olympus"; },
            "2026-03-03T05:00:00Z", "failed to parse timezone" },
        { "occurrences unreadable", [](store::State&, FakeInputs& in) { in.list_error = "occurrences broken"; },
            "2026-03-03T05:00:00Z", "occurrences broken" },
        { "day plan unreadable", [](store::State&, FakeInputs& in) { in.plan_error = "plan broken"; },
            "2026-03-03T05:00:00Z", "plan broken" },
        { "rule zone unknown", [](store::State& s, FakeInputs&) { s.rules.edit(0).settings.timezone = "Not/AZone"; },
            "2026-03-03T05:00:00Z", "排班时区无效。" },
        // The only rule starts at 11:00 in Shanghai: before today's noon, but after now (10:00).
        { "no rule started by now",
            [](store::State& s, FakeInputs&) { s.rules = { weekday_rule("late", "2026-03-03T03:00:00Z") }; },
            "2026-03-03T02:00:00Z", "成就排班规则缺失。" },
        // Samoa skipped 30 December 2011 whole, so that date has no noon.
        { "local noon skipped",
            [](store::State& s, FakeInputs&) {
                s.achievement_timezone = "Pacific/Apia";
                s.achievements_start_at = at("2011-12-29T22:00:00Z");
                s.rules = { weekday_rule("apia", "2011-12-01T00:00:00Z", "Pacific/Apia") };
                s.health_days.clear();
            },
            "2011-12-30T22:00:00Z", "成就日期存在时区歧义。" },
        // In Kiritimati (UTC+14) the last writable instant is already the year 10000, whose key
        // would no longer sort in date order.
        { "past the last date a key can hold",
            [](store::State& s, FakeInputs&) {
                s.achievement_timezone = "Pacific/Kiritimati";
                // The start is 14:00 on 31 December 9999 local and now is 10:00 on 1 January 10000
                // local, so the walk reaches one date that cannot be keyed.
                s.achievements_start_at = at("9999-12-31T00:00:00Z");
                s.rules = { weekday_rule("far", "9999-12-01T00:00:00Z", "Pacific/Kiritimati") };
                s.health_days.clear();
            },
            "9999-12-31T20:00:00Z", "成就日期超限。" },
    };
    for (const Case& c : cases) {
        // Monday is recorded already and has a counting lunch waiting, so the walk gains evidence
        // before it fails on Tuesday; none of it may stay.
        store::State state = adopted_state();
        state.health_days["2026-03-02"] = recorded("2026-03-02", true, { { "water", "w1" } });
        FakeInputs inputs;
        inputs.occurrences = { done("l1", "lunch", "2026-03-02") };
        c.change(state, inputs);
        const store::State before = state;
        // The state is compared with the snapshot taken after each case's edit, so records cleared
        // by the case are not expected back.
        const Result<void> refreshed = refresh_health_days(state, at(c.now), inputs);
        ASSERT_FALSE(refreshed) << c.name;
        EXPECT_EQ(refreshed.error(), c.error) << c.name;
        EXPECT_EQ(state, before) << c.name;
    }
}

TEST(HealthRefresh, PicksTheLastRuleStartedByNoonOrTheStartAndByNow)
{
    // The rules start Sunday 00:00Z, Monday 06:00Z (14:00 in Shanghai, after Monday's noon) and
    // Tuesday 00:00Z.
    const store::RuleList rules = {
        weekday_rule("r1", "2026-03-01T00:00:00Z"),
        weekday_rule("r2", "2026-03-02T06:00:00Z"),
        weekday_rule("r3", "2026-03-03T00:00:00Z"),
    };
    struct Case {
        std::string noon, start, now;
        std::string rule; // empty: none
    };
    // Each case gives a day's noon, the start and now. The chosen rule is the last one started by
    // the later of noon and start, and not after now; in the second case the 07:00Z start lets r2
    // in.
    const std::vector<Case> cases = {
        { "2026-03-02T04:00:00Z", "2026-03-02T01:00:00Z", "2026-03-02T08:00:00Z", "r1" }, // r2 came after noon
        { "2026-03-02T04:00:00Z", "2026-03-02T07:00:00Z", "2026-03-02T08:00:00Z", "r2" }, // the later start counts
        { "2026-03-03T04:00:00Z", "2026-03-02T01:00:00Z", "2026-03-03T02:00:00Z", "r3" },
        { "2026-03-03T04:00:00Z", "2026-03-02T01:00:00Z", "2026-03-02T23:00:00Z", "r2" }, // r3 lies after now
        { "2026-02-28T04:00:00Z", "2026-02-28T01:00:00Z", "2026-02-28T08:00:00Z", "" },
    };
    for (const Case& c : cases) {
        // A null result means no rule qualifies and is compared as an empty id.
        const store::Rule* rule = rule_for_health_day(rules, at(c.noon), at(c.start), at(c.now));
        EXPECT_EQ(rule ? rule->id : std::string(), c.rule) << c.noon << " " << c.start << " " << c.now;
    }
}

TEST(HealthRefresh, AStoredDayPlanDecidesAndRecordsAreNeverRecomputed)
{
    store::State state = adopted_state();
    FakeInputs inputs;
    // Monday's plan has no work intervals (a day off planned ahead), though the rule makes it a working
    // day; its completed care tasks must not count.
    inputs.plans["2026-03-02"] = DayPlanFacts { "Asia/Shanghai", "planned-rule", at("2026-03-02T00:30:00Z"), false };
    inputs.occurrences = { done("w1", "water", "2026-03-02") };
    // Refreshing on Tuesday records Monday from its plan and Tuesday, which has no plan, from
    // rule-1.
    ASSERT_TRUE(refresh_health_days(state, at("2026-03-03T05:00:00Z"), inputs));

    const store::HealthDay& monday = state.health_days.at("2026-03-02");
    EXPECT_FALSE(monday.working);
    EXPECT_EQ(monday.rule_id, "planned-rule");
    EXPECT_EQ(monday.plan_created_at, at("2026-03-02T00:30:00Z"));
    EXPECT_TRUE(monday.evidence.empty());
    EXPECT_TRUE(state.health_days.at("2026-03-03").working);
    const store::State after_first = state;

    // Later changes of rules and plans leave recorded dates alone; only the new date is judged.
    state.rules.edit(0).settings.weekdays = {};
    inputs.plans["2026-03-03"] = DayPlanFacts { "Asia/Shanghai", "planned-rule", at("2026-03-03T00:30:00Z"), false };
    inputs.plan_requests.clear();
    ASSERT_TRUE(refresh_health_days(state, at("2026-03-04T05:00:00Z"), inputs));
    EXPECT_EQ(inputs.plan_requests, std::vector<std::string> { "2026-03-04" });
    EXPECT_EQ(state.health_days.at("2026-03-02"), after_first.health_days.at("2026-03-02"));
    EXPECT_EQ(state.health_days.at("2026-03-03"), after_first.health_days.at("2026-03-03"));
    // Wednesday has no plan and the edited rule has no weekdays, so it is a rest day.
    EXPECT_FALSE(state.health_days.at("2026-03-04").working);
}

TEST(HealthRefresh, DatesWithoutPlanFollowTheRulesCalendar)
{
    // Saturday 14 February is a make-up working day and Monday 16 and Tuesday 17 are holidays in the
    // rule's own copy of the holiday calendar; the user's own override makes Tuesday a working day.
    auto override_of = [](std::string date, bool working) {
        return domain::DayOverride { std::move(date), working, std::nullopt, std::nullopt, std::nullopt, std::nullopt };
    };
    struct Case {
        std::string policy;
        std::vector<bool> working; // 13 (Friday) to 17 February
    };
    // National policy applies the snapshot: Saturday works and Monday rests, while the user's
    // override makes Tuesday work. Legacy ignores the snapshot, so only the weekend rests.
    const std::vector<Case> cases = {
        { store::kNationalCalendarPolicy, { true, true, false, false, true } },
        { store::kLegacyCalendarPolicy, { true, false, false, true, true } },
    };
    for (const Case& c : cases) {
        store::State state = adopted_state();
        // A start at 09:00 local on Friday 13 February and a refresh at 13:00 local on Tuesday
        // record exactly the five dates.
        state.achievements_start_at = at("2026-02-13T01:00:00Z");
        store::Rule rule = weekday_rule("national", "2026-02-01T00:00:00Z");
        rule.calendar_policy = c.policy;
        rule.calendar_snapshot
            = { override_of("2026-02-16", false), override_of("2026-02-17", false), override_of("2026-02-14", true) };
        rule.settings.overrides = { override_of("2026-02-17", true) };
        state.rules = { rule };
        FakeInputs inputs;
        ASSERT_TRUE(refresh_health_days(state, at("2026-02-17T05:00:00Z"), inputs)) << c.policy;
        std::vector<bool> working;
        for (const auto& [key, day] : state.health_days) {
            working.push_back(day.working);
            EXPECT_EQ(day.rule_id, "national");
            // No plan was read, so no day carries a plan creation time.
            EXPECT_FALSE(day.plan_created_at.has_value());
        }
        EXPECT_EQ(working, c.working) << c.policy;
    }
}

TEST(HealthRefresh, WorkingDaysKeepTheFirstCountingProofOfEachTemplate)
{
    store::State state = adopted_state();
    FakeInputs inputs;
    // Same local date in another zone: listed before w1, yet w1 is the one kept, so this
    // occurrence does not count.
    CareOccurrence tokyo_water = done("w0", "water", "2026-03-02");
    tokyo_water.timezone = "Asia/Tokyo";
    CareOccurrence late_lunch = done("l0", "lunch", "2026-03-02");
    // Completed at the deadline itself, so it does not count and the later-listed l1 is kept.
    late_lunch.completed_at = late_lunch.deadline;
    inputs.occurrences = {
        done("x1", "water", "2026-03-01"), // before the record started: no day to hold it
        late_lunch,
        done("l1", "lunch", "2026-03-02"),
        done("s1", "stretch", "2026-03-02"),
        tokyo_water,
        done("w1", "water", "2026-03-02"),
        done("w2", "water", "2026-03-02"),
    };
    ASSERT_TRUE(refresh_health_days(state, at("2026-03-02T08:00:00Z"), inputs));
    // One proof per template: the first counting occurrence in list order wins, so w2 is never
    // used.
    const std::map<std::string, std::string> expected = { { "lunch", "l1" }, { "stretch", "s1" }, { "water", "w1" } };
    EXPECT_EQ(keys_of(state), std::vector<std::string> { "2026-03-02" });
    EXPECT_EQ(state.health_days.at("2026-03-02").evidence, expected);

    // A later refresh that lists another water proof first replaces nothing.
    std::swap(inputs.occurrences[5], inputs.occurrences[6]);
    ASSERT_TRUE(refresh_health_days(state, at("2026-03-02T09:00:00Z"), inputs));
    EXPECT_EQ(state.health_days.at("2026-03-02").evidence, expected);

    // Completing all three on time shows at once: today qualifies and both streaks rise.
    const domain::AchievementProgress progress
        = fold_achievement_progress(state.health_days, "2026-03-02", state.achievements_start_at);
    EXPECT_TRUE(progress.today_qualified);
    EXPECT_EQ(progress.qualified_days, 1U);
    EXPECT_EQ(progress.current_streak, 1U);
    EXPECT_EQ(progress.best_streak, 1U);
    EXPECT_EQ(progress.today_completed_template_ids, (std::vector<std::string> { "lunch", "stretch", "water" }));
}

TEST(HealthRefresh, RecordedDaysGainLaterProofsAndRestDaysGainNone)
{
    store::State state = adopted_state();
    state.achievements_start_at = at("2026-03-06T01:00:00Z"); // Friday
    FakeInputs inputs;
    // Saturday 7 March is a weekend and so a rest day under the weekday rule.
    inputs.occurrences = { done("w1", "water", "2026-03-06"), done("w2", "water", "2026-03-07") };
    // At 11:00 Friday local only Friday is recorded.
    ASSERT_TRUE(refresh_health_days(state, at("2026-03-06T03:00:00Z"), inputs));
    const Instant observed = state.health_days.at("2026-03-06").observed_at;

    // Inserted after w1, this lunch first appears on Saturday's refresh, when Friday is already
    // recorded.
    inputs.occurrences.insert(inputs.occurrences.begin() + 1, done("l1", "lunch", "2026-03-06"));
    ASSERT_TRUE(refresh_health_days(state, at("2026-03-07T05:00:00Z"), inputs));
    const store::HealthDay& friday = state.health_days.at("2026-03-06");
    EXPECT_EQ(friday.evidence, (std::map<std::string, std::string> { { "lunch", "l1" }, { "water", "w1" } }));
    // Gaining evidence leaves the first observation time unchanged.
    EXPECT_EQ(friday.observed_at, observed);
    const store::HealthDay& saturday = state.health_days.at("2026-03-07");
    EXPECT_FALSE(saturday.working);
    // w2 is on time, but Saturday is a rest day, so it keeps no evidence.
    EXPECT_TRUE(saturday.evidence.empty());
}

} // namespace
} // namespace app::achievement_store
