/*
 * Checks how achievement progress is folded from recorded health days. It covers the pure fold
 * over hand-built days, the state-level variant that counts only evidence backed by occurrences
 * completed by a given instant, and the mapping of health-day keys to field positions. Days are
 * built from short codes or from explicit template lists. Each table case is traced against
 * qualified days, current and best streak, whether today qualified, and today's completed
 * templates.
 */
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "achievement_store/achievement_fold.hpp"
#include "achievement_store/health_day_fields.hpp"
#include "health_fixture.hpp"

namespace app::achievement_store {
namespace {

using testing::adopted_state;
using testing::at;
using testing::done;

// A day written as a short code: "Q" a working day with all three proofs, "W" a working day with only
// water, "2" one with water and lunch, "-" one without proofs, "R" a rest day, "RQ" a rest day that
// somehow holds all three proofs.
store::HealthDay day_of(const std::string& date, const std::string& code)
{
    store::HealthDay day;
    day.date = date;
    day.timezone = "Asia/Shanghai";
    day.rule_id = "rule-1";
    // Only the first character picks a rest day, so "RQ" is a rest day that still gets full
    // evidence; "-" is a working day left without evidence.
    day.working = code[0] != 'R';
    if (code == "Q" || code == "RQ")
        day.evidence = { { "water", "w" + date }, { "lunch", "l" + date }, { "stretch", "s" + date } };
    else if (code == "2")
        day.evidence = { { "water", "w" + date }, { "lunch", "l" + date } };
    else if (code == "W")
        day.evidence = { { "water", "w" + date } };
    return day;
}

std::map<std::string, store::HealthDay> days_of(const std::vector<std::pair<std::string, std::string>>& codes)
{
    std::map<std::string, store::HealthDay> days;
    for (const auto& [date, code] : codes)
        days[date] = day_of(date, code);
    return days;
}

TEST(AchievementFold, CountsQualifiedWorkingDaysAndTheirStreaks)
{
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, std::string>> days;
        std::string today;
        std::uint32_t qualified, current, best;
        bool today_qualified;
        std::vector<std::string> today_ids;
    };
    // Listed in ascending order, the order in which today's completed template ids are expected
    // back.
    const std::vector<std::string> all = { "lunch", "stretch", "water" };
    // Case one: Thu 5 and Fri 6 qualify, the weekend neither counts nor breaks, and Mon 9 to Wed
    // 11 qualify, so 5 qualified in a run of 5. Case two: today Wed 4 holds only water, so it
    // neither counts nor breaks the 2-day run. Case three: Mon 2 to Wed 4 make the best run of 3,
    // Thu 5 with two proofs breaks it, and Fri 6 starts a run of 1 that the unfinished Monday
    // today keeps.
    const std::vector<Case> cases = {
        { "a weekend between qualified days keeps the run: five days unlock the streak items",
            { { "2026-03-05", "Q" }, { "2026-03-06", "Q" }, { "2026-03-07", "R" }, { "2026-03-08", "R" },
                { "2026-03-09", "Q" }, { "2026-03-10", "Q" }, { "2026-03-11", "Q" } },
            "2026-03-11", 5, 5, 5, true, all },
        { "an unfinished today keeps the streak",
            { { "2026-03-02", "Q" }, { "2026-03-03", "Q" }, { "2026-03-04", "W" } }, "2026-03-04", 2, 2, 2, false,
            { "water" } },
        { "a past working day with two proofs ends the run but not the best",
            { { "2026-03-02", "Q" }, { "2026-03-03", "Q" }, { "2026-03-04", "Q" }, { "2026-03-05", "2" },
                { "2026-03-06", "Q" }, { "2026-03-09", "-" } },
            "2026-03-09", 4, 1, 3, false, {} },
        { "days after today are not looked at", { { "2026-03-02", "Q" }, { "2026-03-04", "Q" }, { "2026-03-05", "-" } },
            "2026-03-03", 1, 1, 1, false, {} },
        { "a rest day never counts", { { "2026-03-06", "Q" }, { "2026-03-07", "RQ" } }, "2026-03-07", 1, 1, 1, false,
            all },
    };
    // In the last two cases: with today on Tue 3, which has no entry, only Mon 2 counts and no ids
    // come back; with today on a rest day holding all proofs, only Fri 6 counts, yet today's ids
    // still list all three templates.
    for (const Case& c : cases) {
        const auto progress = fold_achievement_progress(days_of(c.days), c.today, at("2026-03-02T01:00:00Z"));
        EXPECT_EQ(progress.qualified_days, c.qualified) << c.name;
        EXPECT_EQ(progress.current_streak, c.current) << c.name;
        EXPECT_EQ(progress.best_streak, c.best) << c.name;
        EXPECT_EQ(progress.today_qualified, c.today_qualified) << c.name;
        EXPECT_EQ(progress.today_completed_template_ids, c.today_ids) << c.name;
        // The start instant passed in comes back unchanged in every case.
        EXPECT_EQ(progress.starts_at, at("2026-03-02T01:00:00Z")) << c.name;
    }
}

store::HealthDay health_day(const char* date, bool working, std::vector<const char*> templates)
{
    store::HealthDay day;
    day.date = date;
    day.working = working;
    for (const char* id : templates)
        day.evidence.emplace(id, std::string("occ-") + id);
    return day;
}

TEST(AchievementFold, StreaksSkipRestDaysAndWaitForToday)
{
    const std::vector<const char*> all = { "water", "lunch", "stretch" };
    std::map<std::string, store::HealthDay> days;
    for (store::HealthDay day : {
             health_day("2026-03-02", true, all), health_day("2026-03-03", true, all),
             health_day("2026-03-04", true, { "water" }), // missed: breaks the streak
             health_day("2026-03-05", true, all),
             health_day("2026-03-07", false, {}), // rest day: neither counts nor breaks
             health_day("2026-03-09", true, all),
             health_day("2026-03-10", true, { "lunch", "water" }), // today, not finished yet
             health_day("2026-03-11", true, all), // after today: not looked at
         })
        days.emplace(day.date, day);

    // Runs: Mon 2 and Tue 3 make 2, broken by Wed 4; Thu 5 and Mon 9 make 2, since the absent
    // Friday and the Saturday rest day break nothing; today Tue 10 is unfinished and keeps that
    // run. Qualified days are 2, 3, 5 and 9.
    domain::AchievementProgress progress
        = fold_achievement_progress(days, "2026-03-10", at("2026-03-02T09:00:00+08:00"));
    EXPECT_EQ(progress.qualified_days, 4u);
    EXPECT_EQ(progress.current_streak, 2u);
    EXPECT_EQ(progress.best_streak, 2u);
    EXPECT_FALSE(progress.today_qualified);
    EXPECT_EQ(progress.today_completed_template_ids, (std::vector<std::string> { "lunch", "water" }));
    EXPECT_EQ(progress.starts_at, at("2026-03-02T09:00:00+08:00"));
}

TEST(AchievementProgressAt, CountsOnlyEvidenceTheOccurrencesBackUpByNow)
{
    store::State state = adopted_state();
    state.health_days = days_of({ { "2026-03-02", "Q" }, { "2026-03-03", "Q" }, { "2026-03-04", "Q" } });
    std::vector<CareOccurrence> occurrences;
    for (const std::string date : { "2026-03-02", "2026-03-03", "2026-03-04" }) {
        occurrences.push_back(done("w" + date, "water", date));
        occurrences.push_back(done("l" + date, "lunch", date));
        occurrences.push_back(done("s" + date, "stretch", date));
    }
    // A copy, used below to show that computing progress leaves the state as it was.
    const store::State before = state;

    struct Case {
        std::string name;
        std::vector<CareOccurrence> occurrences;
        std::string now;
        std::uint32_t qualified, current, best;
        bool today_qualified;
    };
    std::vector<CareOccurrence> without_tuesday_lunch = occurrences;
    std::erase_if(without_tuesday_lunch, [](const CareOccurrence& o) { return o.id == "l2026-03-03"; });
    std::vector<CareOccurrence> unfinished = occurrences;
    // The last occurrence pushed is today's stretch, so only Wed 4 loses a proof.
    unfinished.back().completed_at.reset();
    // Traces: dropping Tuesday's lunch leaves Mon 2 and Wed 4 qualified but split by Tuesday, so
    // current and best are 1. An uncompleted or not-yet-completed stretch today leaves Mon and Tue
    // as an unbroken run of 2. At 08:00Z on Tue 3, Wednesday lies after today and is not counted.
    const std::vector<Case> cases = {
        { "every proof backed", occurrences, "2026-03-04T08:00:00Z", 3, 3, 3, true },
        { "a proof without its occurrence", without_tuesday_lunch, "2026-03-04T08:00:00Z", 2, 1, 1, true },
        { "an occurrence that is no longer completed", unfinished, "2026-03-04T08:00:00Z", 2, 2, 2, false },
        // 10:39 in Shanghai, a minute before today's care tasks were completed.
        { "completed after now", occurrences, "2026-03-04T02:39:00Z", 2, 2, 2, false },
        { "today in the achievement zone", occurrences, "2026-03-03T08:00:00Z", 2, 2, 2, true },
    };
    for (const Case& c : cases) {
        auto progress = achievement_progress_at(state, c.occurrences, at(c.now));
        ASSERT_TRUE(progress) << c.name << ": " << progress.error();
        EXPECT_EQ(progress->qualified_days, c.qualified) << c.name;
        EXPECT_EQ(progress->current_streak, c.current) << c.name;
        EXPECT_EQ(progress->best_streak, c.best) << c.name;
        EXPECT_EQ(progress->today_qualified, c.today_qualified) << c.name;
        EXPECT_EQ(progress->starts_at, state.achievements_start_at) << c.name;
    }
    EXPECT_EQ(state, before);

    // An unknown achievement zone fails the whole call with the zone parser's text instead of
    // answering progress.
    state.achievement_timezone = "Mars/Olympus";
    auto progress = achievement_progress_at(state, occurrences, at("2026-03-04T08:00:00Z"));
    ASSERT_FALSE(progress);
    EXPECT_EQ(progress.error(), "failed to parse timezone");
}

TEST(HealthDayFields, KeysMapToTheirDeclaredPlace)
{
    EXPECT_EQ(visit_health_day_field("date"), 0U);
    EXPECT_EQ(visit_health_day_field("planCreatedAt"), 5U);
    EXPECT_EQ(visit_health_day_field("evidence"), 6U);
    // An unknown key fails, and its text names the key.
    const auto unknown = visit_health_day_field("proofs");
    ASSERT_FALSE(unknown);
    EXPECT_NE(unknown.error().find("proofs"), std::string::npos);
}

} // namespace
} // namespace app::achievement_store
