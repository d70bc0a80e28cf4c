/*
 * Checks migrate_task_records, which upgrades task occurrences stored by an older build. It
 * numbers completed occurrences that have no completion sequence and writes a legacy day plan for
 * a date that has occurrences but no plan. Each test saves occurrences built by the task helper,
 * runs the migration against an adopted state, and reads the results back. A second run changes no
 * rows, while a bad date or a lost rule makes the migration return an error.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/operation_frame_fixture.hpp"
#include "support/composed_store.hpp"
#include "task_statistics/legacy_task_records.hpp"
#include "task_statistics/task_schedule.hpp"
#include "task_statistics/task_tables.hpp"

namespace app::task_statistics {
namespace {

using store::testing::at;
using store::testing::execute;

class LegacyTaskRecords : public store::testing::StoreFixture {
protected:
    LegacyTaskRecords()
        : StoreFixture(app::testing::open_composed_store)
    {
    }

    store::State m_state = store::testing::adopted_state(at("2026-03-01T00:00:00Z"));

    // An occurrence of Monday 2026-03-02 in Shanghai as an older build stored it.
    TaskOccurrence task(const std::string& id, const std::string& template_id, const char* due,
        const char* status = "pending", const std::string& date = "2026-03-02")
    {
        TaskOccurrence o;
        o.id = id;
        o.template_id = template_id;
        o.local_date = date;
        o.timezone = "Asia/Shanghai";
        // The state's first rule is what each helper occurrence refers to unless a case replaces
        // it.
        o.rule_id = m_state.rules[0].id;
        o.due_at = at(due);
        // The deadline is 30 minutes after the due time.
        o.deadline = o.due_at.plus_seconds(1800);
        // Every helper occurrence is created at 08:30 local unless a test overrides it.
        o.created_at = at("2026-03-02T00:30:00Z");
        o.status = status;
        return o;
    }
    void save(const TaskOccurrence& o) { ASSERT_TRUE(save_task_occurrence(db(), o)) << o.id; }
    // A reward row keyed task: plus the id; the order in which these rows are inserted is what
    // breaks ties between equal completion times.
    void reward_row(const std::string& id)
    {
        execute(db(),
            "INSERT INTO wallet_entries(source_key,kind,amount,description,created_at) VALUES('task:" + id
                + "','task_reward',100,'r','2026-03-02T03:00:00+00:00')");
    }
    // Loads and dereferences without checks, so the id must exist.
    std::uint64_t seq_of(const std::string& id) { return (*load_task_occurrence(db(), id))->completed_seq; }
};

TEST_F(LegacyTaskRecords, CompletionsAreNumberedAfterTheLargestInCompletionOrder)
{
    TaskOccurrence numbered = task("numbered", "lunch", "2026-03-02T03:30:00Z", "completed");
    numbered.completed_at = at("2026-03-02T01:00:00Z");
    // An already numbered completion: 7 is the largest sequence, so new numbers start at 8.
    numbered.completed_seq = 7;
    save(numbered);
    struct Done {
        const char* id;
        const char* template_id;
        const char* completed_at;
    };
    // b and c were completed at the same instant; c's reward row came first.
    for (const Done& d : std::vector<Done> { { "a", "water", "2026-03-02T03:00:00Z" },
             { "b", "stretch", "2026-03-02T02:00:00Z" }, { "c", "water-2", "2026-03-02T02:00:00Z" } }) {
        TaskOccurrence o = task(d.id, d.template_id, "2026-03-02T02:30:00Z", "completed");
        o.completed_at = at(d.completed_at);
        save(o);
    }
    reward_row("a");
    reward_row("c");
    reward_row("b");
    save(task("open", "other", "2026-03-02T07:30:00Z"));

    // b and c share 02:00Z ahead of a at 03:00Z, and c's reward row was inserted before b's, so
    // the order is c=8, b=9, a=10.
    ASSERT_TRUE(migrate_task_records(db(), m_state));
    EXPECT_EQ(seq_of("c"), 8u);
    EXPECT_EQ(seq_of("b"), 9u);
    EXPECT_EQ(seq_of("a"), 10u);
    EXPECT_EQ(seq_of("numbered"), 7u);
    EXPECT_EQ(seq_of("open"), 0u);

    // Done once: a second run finds nothing to number or plan.
    const std::int64_t before = std::stoll(store::testing::query_text(db(), "SELECT total_changes()"));
    ASSERT_TRUE(migrate_task_records(db(), m_state));
    EXPECT_EQ(std::stoll(store::testing::query_text(db(), "SELECT total_changes()")), before);
}

TEST_F(LegacyTaskRecords, ADayWithoutPlanGetsTheTimesItWasPlannedWith)
{
    // The water task of that day was due at 10:45, although the schedule now says 10:30; the earliest
    // occurrence gives the plan its zone, rule and creation time.
    TaskOccurrence water = task("w", "water", "2026-03-02T02:45:00Z");
    // Water is due at 02:45Z (10:45 local) and stretch at 07:00Z (15:00 local); stretch was
    // created at 00:10Z, before water's 00:30Z, so stretch is the earliest occurrence.
    TaskOccurrence stretch = task("s", "stretch", "2026-03-02T07:00:00Z");
    stretch.created_at = at("2026-03-02T00:10:00Z");
    save(water);
    save(stretch);

    ASSERT_TRUE(migrate_task_records(db(), m_state));
    auto plan = load_task_day_plan(db(), "2026-03-02");
    ASSERT_TRUE(plan && *plan);
    EXPECT_TRUE((*plan)->legacy);
    EXPECT_EQ((*plan)->timezone, "Asia/Shanghai");
    EXPECT_EQ((*plan)->rule_id, m_state.rules[0].id);
    EXPECT_EQ((*plan)->created_at, at("2026-03-02T00:10:00Z"));
    EXPECT_TRUE((*plan)->revisions.empty());
    // The intervals are the current default work spans in UTC; only the template times come from
    // the stored occurrences.
    EXPECT_EQ((*plan)->intervals,
        (std::vector<PlanInterval> { { at("2026-03-02T01:00:00Z"), at("2026-03-02T04:00:00Z") },
            { at("2026-03-02T05:30:00Z"), at("2026-03-02T10:00:00Z") } }));
    std::vector<std::string> times;
    for (const TaskTemplate& t : (*plan)->templates)
        times.push_back(t.id + " " + t.time);
    std::vector<std::string> expected;
    // Templates follow the default schedule's order; water and stretch take their stored due times
    // and every other template keeps its configured time.
    for (const TaskTemplate& t : default_task_schedule(m_state.settings).templates)
        expected.push_back(t.id + " " + (t.id == "water" ? "10:45" : t.id == "stretch" ? "15:00" : t.time));
    EXPECT_EQ(times, expected);
}

TEST_F(LegacyTaskRecords, UnsoundDatesAndLostRulesStopTheMigration)
{
    struct Case {
        const char* date;
        const char* rule_id; // empty: the state's rule
        bool planned;
        const char* error; // empty: passes
    };
    // Malformed and impossible dates give the same message with or without a plan; a lost rule
    // fails only when the date has no plan, and with a stored plan the migration passes and leaves
    // that plan unchanged.
    const std::vector<Case> cases = {
        { "2026-3-01", "", false, "委托日期格式无效。" },
        { "2026-3-01", "", true, "委托日期格式无效。" },
        { "2026-02-30", "", true, "委托日期格式无效。" },
        { "2026-03-02", "gone", false, "委托日历引用缺失。" },
        { "2026-03-02", "gone", true, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.date) + " " + c.rule_id);
        // Both tables are cleared so each case starts from one occurrence and at most one plan.
        execute(db(), "DELETE FROM task_occurrences;DELETE FROM task_day_plans");
        TaskOccurrence o = task("o", "water", "2026-03-02T02:30:00Z", "pending", c.date);
        if (*c.rule_id != '\0')
            o.rule_id = c.rule_id;
        save(o);
        TaskDayPlan kept;
        kept.local_date = c.date;
        kept.timezone = "Asia/Shanghai";
        // The stored plan itself refers to the rule that is missing from the state.
        kept.rule_id = "gone";
        if (c.planned) {
            ASSERT_TRUE(save_task_day_plan(db(), kept));
        }
        auto migrated = migrate_task_records(db(), m_state);
        if (*c.error == '\0') {
            EXPECT_TRUE(migrated) << migrated.error();
            EXPECT_EQ(**load_task_day_plan(db(), c.date), kept);
        } else {
            ASSERT_FALSE(migrated);
            EXPECT_EQ(migrated.error(), c.error);
        }
    }
}

} // namespace
} // namespace app::task_statistics
