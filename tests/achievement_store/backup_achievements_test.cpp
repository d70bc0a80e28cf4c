/*
 * Checks validate_backup_achievements on a backup's schema version, state, stored day plans and
 * care occurrences. A consistent recorded week is built fresh for each case and tampered with by
 * one lambda; each case either passes or names the exact error text it must produce. Separate
 * tests pin the five-minute lead allowed for observations, and the days whose local noon is
 * skipped or repeated in the achievement zone, which only a stored plan may judge.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "achievement_store/backup_achievements.hpp"
#include "health_fixture.hpp"

namespace app::achievement_store {
namespace {

using testing::at;
using testing::done;

// Monday 2 to Saturday 7 March 2026 in Shanghai, each day recorded at 13:00 local and judged by the one
// weekday rule; Monday and Tuesday carry their three care tasks as evidence.
struct Document {
    // Version 8 is what the recorded week uses; the schema-5 cases replace the whole document to
    // start from a default state.
    std::uint32_t schema_version = 8;
    store::State state;
    std::vector<BackupDayPlan> plans;
    std::vector<CareOccurrence> occurrences;
};

const char* const kDates[] = { "2026-03-02", "2026-03-03", "2026-03-04", "2026-03-05", "2026-03-06", "2026-03-07" };
// The check instant and the stored clock of the week: Saturday 12:00 UTC, 20:00 in Shanghai.
const Instant kNow = at("2026-03-07T12:00:00Z");

Document recorded_week()
{
    Document d;
    d.state = testing::adopted_state();
    d.state.adopted_at = at("2026-03-02T00:00:00Z");
    d.state.economy_version = 2;
    // The cutoff sits at the adoption and the settlement at kNow, so the cutoff never lies after
    // the settlement unless a case moves it.
    d.state.work_coin_cutoff = d.state.adopted_at;
    d.state.settled_through = kNow;
    d.state.last_clock = kNow;
    for (const char* date : kDates) {
        store::HealthDay day;
        day.date = date;
        day.timezone = "Asia/Shanghai";
        day.rule_id = "rule-1";
        // Saturday is the one rest day under the weekday rule.
        day.working = std::string(date) != "2026-03-07";
        day.observed_at = at(std::string(date) + "T13:00:00+08:00");
        d.state.health_days.emplace(date, day);
    }
    for (const char* date : { "2026-03-02", "2026-03-03" }) {
        for (const char* template_id : { "water", "lunch", "stretch" }) {
            const std::string id = std::string(date) + "-" + template_id;
            d.occurrences.push_back(done(id, template_id, date));
            // Each of Monday's and Tuesday's three proofs points at a completed occurrence of the
            // same template and date.
            d.state.health_days.at(date).evidence.emplace(template_id, id);
        }
    }
    // An occurrence no day refers to: the untampered week passes with it, and the rest-day case
    // points Saturday's water at it.
    d.occurrences.push_back(done("spare", "water", "2026-03-07"));
    return d;
}

// `now` defaults to the week's stored clock.
Result<void> check(const Document& d, Instant now = kNow)
{
    return validate_backup_achievements(
        AchievementBackupView { d.schema_version, d.state, d.plans, d.occurrences }, now);
}

TEST(BackupAchievements, ARecordedWeekPassesAndEachTamperingGivesItsText)
{
    struct Case {
        const char* name;
        std::function<void(Document&)> tamper;
        std::string expected; // empty: passes
    };
    // Single-line cases: economy 3 is refused, and a missing start, cutoff or zone each has its
    // own text. A day keyed on Wednesday that carries Thursday's date is refused, as are an
    // unknown rule, another zone or a working Saturday. Evidence is refused when it is missing,
    // points at Monday's water from Tuesday, lies on a rest day, names another template's
    // occurrence, or was completed exactly at its deadline.
    const std::vector<Case> cases {
        { "as recorded", [](Document&) {}, "" },
        { "schema 5 without economy",
            [](Document& d) {
                // A default document under schema 5 passes with economy 1, and the next case
                // refuses it with economy 2.
                d = Document {};
                d.schema_version = 5;
                d.state.economy_version = 1;
            },
            "" },
        { "schema 5 with economy 2",
            [](Document& d) {
                d = Document {};
                d.schema_version = 5;
                d.state.economy_version = 2;
            },
            "旧版本备份含有新版成就或经济记录。" },
        { "economy 3", [](Document& d) { d.state.economy_version = 3; }, "经济规则版本无效。" },
        { "never adopted, with a cutoff",
            [](Document& d) {
                // Without adoption and start, an empty day map passes even with the cutoff kept;
                // the next case keeps the days and is refused.
                d.state.adopted_at.reset();
                d.state.achievements_start_at.reset();
                d.state.health_days.clear();
            },
            "" },
        { "never adopted, with a day",
            [](Document& d) {
                d.state.adopted_at.reset();
                d.state.achievements_start_at.reset();
            },
            "未领养档案含有成就。" },
        { "no start", [](Document& d) { d.state.achievements_start_at.reset(); }, "成就起点缺失。" },
        { "no cutoff", [](Document& d) { d.state.work_coin_cutoff.reset(); }, "历史工资币截止点缺失。" },
        { "start at the adoption", [](Document& d) { d.state.achievements_start_at = d.state.adopted_at; }, "" },
        { "start before the adoption",
            [](Document& d) { d.state.achievements_start_at = d.state.adopted_at->minus_seconds(1); },
            "经济或成就起点无效。" },
        { "cutoff after the settlement",
            [](Document& d) {
                // The settlement moves back to the adoption and the cutoff one second later, so
                // the cutoff lies after the settlement.
                d.state.settled_through = d.state.adopted_at;
                d.state.work_coin_cutoff = d.state.adopted_at->plus_seconds(1);
            },
            "经济或成就起点无效。" },
        { "no zone", [](Document& d) { d.state.achievement_timezone.reset(); }, "成就时区缺失。" },
        { "unknown zone", [](Document& d) { d.state.achievement_timezone = "Mars/Base"; }, "failed to parse timezone" },
        { "key and date differ", [](Document& d) { d.state.health_days.at(kDates[2]).date = kDates[3]; },
            "成就日键无效。" },
        { "day after the last clock",
            [](Document& d) {
                // A copy of Saturday dated Sunday 8, a date not yet begun in Shanghai at the
                // stored clock, is refused with the same text as a key that differs from its date.
                store::HealthDay day = d.state.health_days.at(kDates[5]);
                day.date = "2026-03-08";
                d.state.health_days.emplace(day.date, day);
            },
            "成就日键无效。" },
        { "unknown rule", [](Document& d) { d.state.health_days.at(kDates[2]).rule_id = "rule-9"; },
            "成就排班来源缺失。" },
        { "another zone", [](Document& d) { d.state.health_days.at(kDates[2]).timezone = "Asia/Tokyo"; },
            "成就工作日来源不一致。" },
        { "saturday as a working day", [](Document& d) { d.state.health_days.at(kDates[5]).working = true; },
            "成就工作日来源不一致。" },
        { "plan that was never stored",
            [](Document& d) { d.state.health_days.at(kDates[2]).plan_created_at = at("2026-03-04T00:30:00Z"); },
            "成就原始日计划缺失。" },
        { "plan stored after the observation",
            [](Document& d) {
                // The plan is stored at 06:00Z, 14:00 in Shanghai, after the day's 13:00
                // observation, so it cannot judge the day; the next case stores it at 00:30Z,
                // 08:30 local, and passes.
                d.plans.push_back(
                    BackupDayPlan { kDates[2], "Asia/Shanghai", "rule-1", at("2026-03-04T06:00:00Z"), true });
                d.state.health_days.at(kDates[2]).plan_created_at = at("2026-03-04T06:00:00Z");
            },
            "成就原始日计划缺失。" },
        { "plan of the day",
            [](Document& d) {
                d.plans.push_back(
                    BackupDayPlan { kDates[2], "Asia/Shanghai", "rule-1", at("2026-03-04T00:30:00Z"), true });
                d.state.health_days.at(kDates[2]).plan_created_at = at("2026-03-04T00:30:00Z");
            },
            "" },
        { "plan without work",
            [](Document& d) {
                // A plan stored in time but saying no work contradicts the day's working flag.
                d.plans.push_back(
                    BackupDayPlan { kDates[2], "Asia/Shanghai", "rule-1", at("2026-03-04T00:30:00Z"), false });
                d.state.health_days.at(kDates[2]).plan_created_at = at("2026-03-04T00:30:00Z");
            },
            "成就日计划来源不一致。" },
        { "rule replaced exactly at noon of the last day",
            [](Document& d) {
                // With Saturday removed, Friday is the last day; a replacement rule starting at
                // 04:00Z, noon in Shanghai, passes, while the next case starts it one second
                // earlier and is refused.
                d.state.health_days.erase(kDates[5]);
                d.state.rules.push_back(testing::weekday_rule("rule-2", "2026-03-06T04:00:00Z"));
            },
            "" },
        { "rule replaced before noon of the last day",
            [](Document& d) {
                d.state.health_days.erase(kDates[5]);
                d.state.rules.push_back(testing::weekday_rule("rule-2", "2026-03-06T03:59:59Z"));
            },
            "成就历史排班版本不一致。" },
        { "missing evidence", [](Document& d) { d.occurrences.erase(d.occurrences.begin()); }, "成就完成证据缺失。" },
        { "evidence used twice",
            [](Document& d) { d.state.health_days.at(kDates[1]).evidence.at("water") = "2026-03-02-water"; },
            "成就完成证据无效。" },
        { "evidence on a rest day", [](Document& d) { d.state.health_days.at(kDates[5]).evidence["water"] = "spare"; },
            "成就完成证据无效。" },
        { "evidence of another template",
            [](Document& d) { d.state.health_days.at(kDates[0]).evidence.at("water") = "2026-03-02-lunch"; },
            "成就完成证据无效。" },
        { "evidence completed late",
            [](Document& d) { d.occurrences.front().completed_at = d.occurrences.front().deadline; },
            "成就完成证据无效。" },
        { "a day left out", [](Document& d) { d.state.health_days.erase(kDates[2]); }, "成就日期序列不完整。" },
        { "a record that stops early",
            [](Document& d) {
                // Dropping Friday and Saturday, the tail of the record, passes, while dropping
                // Wednesday alone leaves a gap and is refused.
                d.state.health_days.erase(kDates[4]);
                d.state.health_days.erase(kDates[5]);
            },
            "" },
    };
    for (const Case& c : cases) {
        // Each case tampers with its own fresh week, so no change carries over.
        Document document = recorded_week();
        c.tamper(document);
        auto result = check(document);
        if (c.expected.empty()) {
            EXPECT_TRUE(result) << c.name << ": " << result.error();
        } else {
            ASSERT_FALSE(result) << c.name;
            EXPECT_EQ(result.error(), c.expected) << c.name;
        }
    }
}

TEST(BackupAchievements, ObservationsMayLieAtMostFiveMinutesAhead)
{
    Document d = recorded_week();
    // 300 s past the check instant is the last accepted observation; one more second is refused
    // with the day-key text.
    d.state.health_days.at(kDates[5]).observed_at = kNow.plus_seconds(300);
    EXPECT_TRUE(check(d));
    d.state.health_days.at(kDates[5]).observed_at = kNow.plus_seconds(301);
    auto refused = check(d);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "成就日键无效。");
}

// A day recorded without a stored plan is judged by the rule in force at local noon of its date in the
// achievement zone. Where the wall clock skipped noon (a daylight-saving gap, or a whole day lost when
// a zone moved across the date line) or showed it twice (an overlap), that instant does not exist and
// the day is refused; a stored plan of the same date judges it without noon. The rule is kept in
// Shanghai so that only the achievement zone meets the odd day.
TEST(BackupAchievements, ADayWhoseLocalNoonIsNotOneInstantIsJudgedOnlyByItsStoredPlan)
{
    struct Day {
        const char* date;
        bool working; // Monday to Friday under the weekday rule
        bool planned = false;
    };
    struct Case {
        const char* name;
        const char* zone;
        const char* start; // the achievement start, at midnight of the first date in the zone
        std::vector<Day> days;
        std::string expected; // empty: passes
    };
    const std::vector<Case> cases {
        { "Ceuta, the day before summer time began at noon", "Africa/Ceuta", "1967-06-02T00:00:00Z",
            { { "1967-06-02", true } }, "" },
        { "Ceuta, noon skipped as the clock went from 12:00 to 13:00", "Africa/Ceuta", "1967-06-02T00:00:00Z",
            { { "1967-06-02", true }, { "1967-06-03", false } }, "成就日期无效。" },
        { "Ceuta, the skipped noon with its stored plan, and the day after", "Africa/Ceuta", "1967-06-02T00:00:00Z",
            { { "1967-06-02", true }, { "1967-06-03", false, true }, { "1967-06-04", false } }, "" },
        { "Kwajalein, noon shown twice as the clock went back across the date line", "Pacific/Kwajalein",
            "1969-09-29T00:00:00+11:00", { { "1969-09-29", true }, { "1969-09-30", true } }, "成就日期无效。" },
        { "Apia, all of 30 December 2011 skipped", "Pacific/Apia", "2011-12-29T00:00:00-10:00",
            { { "2011-12-29", true }, { "2011-12-30", true } }, "成就日期无效。" },
        { "Apia, the skipped date with its stored plan", "Pacific/Apia", "2011-12-29T00:00:00-10:00",
            { { "2011-12-29", true }, { "2011-12-30", true, true } }, "" },
    };
    for (const Case& c : cases) {
        const Instant start = at(c.start);
        // Five days after the first midnight, later than every listed date.
        const Instant last_clock = start.plus_seconds(5 * 86400);
        Document d;
        d.state = testing::adopted_state();
        // The weekday rule starts a day before the first date, so it is in force for every date.
        d.state.rules.edit(0).starts_at = start.minus_seconds(86400);
        d.state.adopted_at = start;
        d.state.achievements_start_at = start;
        d.state.work_coin_cutoff = start;
        d.state.settled_through = last_clock;
        d.state.last_clock = last_clock;
        d.state.economy_version = 2;
        d.state.achievement_timezone = c.zone;
        for (const Day& entry : c.days) {
            store::HealthDay day;
            day.date = entry.date;
            day.timezone = "Asia/Shanghai";
            day.rule_id = "rule-1";
            day.working = entry.working;
            // Observed at the clock, which is also the check instant.
            day.observed_at = last_clock;
            if (entry.planned) {
                // A planned day's plan is stored a day after the start, well before its
                // observation, and its stored plan carries the same zone, rule and working flag as
                // the day.
                day.plan_created_at = start.plus_seconds(86400);
                d.plans.push_back(
                    BackupDayPlan { entry.date, "Asia/Shanghai", "rule-1", *day.plan_created_at, entry.working });
            }
            d.state.health_days.emplace(entry.date, day);
        }
        auto result = check(d, last_clock);
        if (c.expected.empty())
            EXPECT_TRUE(result) << c.name << ": " << result.error();
        else
            EXPECT_EQ(result ? std::string("passed") : result.error(), c.expected) << c.name;
    }
}

} // namespace
} // namespace app::achievement_store
