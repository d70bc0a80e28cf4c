/*
 * Checks the lookup and ordering helpers that the statistics code runs over in-memory lists. The
 * finders return a pointer to the first element whose id or key matches byte for byte, or nullptr.
 * EarnEntryCursor walks store entries. The comparators are used with std::stable_sort, so elements
 * they treat as equal keep their input order, and the collectors return pointers into the list
 * they were given. view and occurrence build records with just the fields these tests vary.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/instants.hpp"
#include "task_statistics/task_lookups.hpp"

namespace app::task_statistics {
namespace {

using app::testing::at;

DailyTask view(const char* id, bool reminder, const char* status = "pending", const char* awarded = "0")
{
    DailyTask t;
    t.id = id;
    t.reminder_eligible = reminder;
    t.status = status;
    t.awarded_minor = awarded;
    t.enabled = true;
    return t;
}

TaskOccurrence occurrence(const char* id, const char* date = "2026-03-02", std::uint64_t seq = 0,
    std::optional<Instant> completed = std::nullopt, const char* status = "completed")
{
    TaskOccurrence o;
    o.id = id;
    o.template_id = "water";
    o.slot_key = "work:30";
    o.local_date = date;
    o.completed_seq = seq;
    o.completed_at = completed;
    o.status = status;
    return o;
}

std::vector<std::string> ids(const std::vector<TaskOccurrence>& list)
{
    std::vector<std::string> out;
    for (const auto& o : list)
        out.push_back(o.id);
    return out;
}

TEST(RecordLookups, FirstMatchAndExactBytes)
{
    // Two tasks share id a; the first is returned, and ids that differ in case or by a trailing
    // space match nothing.
    std::vector<DailyTask> tasks { view("a", false), view("a", true), view("b", false) };
    EXPECT_EQ(find_task_by_id(tasks, "a"), &tasks[0]);
    EXPECT_EQ(find_task_by_id(tasks, "A"), nullptr);
    EXPECT_EQ(find_task_by_id(tasks, "a "), nullptr);
    EXPECT_EQ(find_task_by_id({}, ""), nullptr);
    // find_reminder_task passes over the first a, which is not reminder eligible, and finds the
    // second; b has no eligible entry.
    EXPECT_TRUE(find_reminder_task(tasks, "a")); // the first "a" is not eligible; the search goes on
    EXPECT_FALSE(find_reminder_task(tasks, "b"));

    store::RuleList rules;
    for (const char* id : { "r0", "r1", "r2" }) {
        store::Rule rule;
        rule.id = id;
        rules.push_back(rule);
    }
    // The position is an index into the list, so r2 gives 2; an unknown id gives an empty result.
    EXPECT_EQ(rule_position_by_id(rules, "r2"), 2U);
    EXPECT_FALSE(rule_position_by_id(rules, "r3"));
    EXPECT_EQ(find_rule_by_id(rules, "r1"), &rules[1]);

    std::vector<TaskOccurrence> occurrences { occurrence("x"), occurrence("y") };
    // Moving x to another slot leaves y as the only water task in work:30.
    occurrences[0].slot_key = "work:60";
    EXPECT_EQ(find_occurrence_by_slot(occurrences, "water", "work:30"), &occurrences[1]);
    EXPECT_EQ(find_occurrence_by_slot(occurrences, "stretch", "work:30"), nullptr);
    EXPECT_EQ(find_occurrence_by_id(occurrences, "y"), &occurrences[1]);
}

TEST(RecordLookups, CompletedTaskAwardComparesTheCanonicalAmount)
{
    TaskOccurrence o = occurrence("o1");
    o.awarded_growth = 10;
    o.awarded_minor = 2000;
    for (const char* text : { "02000", "+2000", "2000.0" })
        EXPECT_FALSE(find_completed_task_award({ view("o1", false, "completed", text) }, o)) << text;
    // A match needs the view's status, growth and minor text to agree with the occurrence's
    // awarded amounts.
    auto award = view("o1", false, "completed", "2000");
    award.awarded_growth = 10;
    EXPECT_TRUE(find_completed_task_award({ award }, o));
    // The status is compared exactly, so a capitalised Completed does not match.
    award.status = "Completed";
    EXPECT_FALSE(find_completed_task_award({ award }, o));
    o.awarded_growth = 0;
    o.awarded_minor = 0;
    // A zero award matches the text 0.
    EXPECT_TRUE(find_completed_task_award({ view("o1", false, "completed", "0") }, o));
    // Negative amounts keep their sign in the text.
    EXPECT_EQ(minor_text(-3000), "-3000");
}

TEST(RecordLookups, DayPlanCreatedAfterTheBoundIsNotFound)
{
    TaskDayPlan plan;
    plan.local_date = "2026-03-02";
    plan.created_at = at("2026-03-02T06:00:00Z");
    std::vector<TaskDayPlan> plans { plan };
    // The bound is inclusive: a plan created at 06:00:00Z is found with a 06:00:00Z bound and
    // missed with one a second earlier.
    EXPECT_EQ(find_day_plan(plans, "2026-03-02", plan.created_at, at("2026-03-02T06:00:00Z")), &plans[0]);
    EXPECT_EQ(find_day_plan(plans, "2026-03-02", plan.created_at, at("2026-03-02T05:59:59Z")), nullptr);
    // Passing a creation instant half a second after the plan's own finds nothing, even with a
    // bound a day later.
    EXPECT_EQ(find_day_plan(plans, "2026-03-02", at("2026-03-02T06:00:00.5Z"), at("2026-03-03T00:00:00Z")), nullptr);
}

TEST(RecordLookups, EarnEntryCursorSkipsOtherKindsAndStaysAtTheEnd)
{
    std::vector<store::Entry> entries(4);
    entries[0].kind = "purchase";
    entries[1].kind = "earn";
    entries[2].kind = "task_reward";
    entries[3].kind = "earn";
    EarnEntryCursor cursor(entries);
    // Each call moves past non-earn entries, so the purchase and task_reward rows are skipped; at
    // the end the cursor keeps returning nullptr.
    EXPECT_EQ(cursor.next_earn_entry(), &entries[1]);
    EXPECT_EQ(cursor.next_earn_entry(), &entries[3]);
    EXPECT_EQ(cursor.next_earn_entry(), nullptr);
    EXPECT_EQ(cursor.next_earn_entry(), nullptr);
}

TEST(Orderings, CompletionOrderByTimeThenRewardRow)
{
    const Instant t = at("2026-03-02T06:00:00Z");
    // Holds four completions at two instants and two occurrences with no completion time, in an
    // order the sort has to change.
    std::vector<TaskOccurrence> list { occurrence("late", "d", 0, at("2026-03-02T07:00:00Z")),
        occurrence("rowless", "d", 0, t), occurrence("row9", "d", 0, t), occurrence("row5", "d", 0, t),
        occurrence("none1"), occurrence("none2") };
    std::vector<store::Entry> entries(3);
    entries[0].id = 5;
    entries[0].source_key = "task:row5";
    entries[1].id = 9;
    entries[1].source_key = "task:row9";
    entries[2].id = 1;
    // Reward rows are matched to occurrences through a source_key of the form task:<id>.
    entries[2].source_key = "task:row9"; // a repeated key: the first entry counts
    std::stable_sort(list.begin(), list.end(), compare_completions(entries));
    // Occurrences without a completion time come first, in input order, then the rest by time. At
    // the shared 06:00Z, rowless comes first, then row5 and row9 by their entry ids 5 and 9. For
    // the repeated key the first entry, id 9, counts and id 1 does not.
    EXPECT_EQ(ids(list), (std::vector<std::string> { "none1", "none2", "rowless", "row5", "row9", "late" }));
}

TEST(Orderings, DaySequenceByDateNumberAndTime)
{
    std::vector<TaskOccurrence> list { occurrence("b1", "2026-03-02", 1), occurrence("a9", "2026-03-01", 9),
        occurrence("b0t", "2026-03-02", 0, at("2026-03-02T06:00:00Z")), occurrence("b0", "2026-03-02", 0),
        occurrence("short", "2026-03", 5) };
    std::stable_sort(list.begin(), list.end(), compare_day_sequence);
    // Dates compare as text, so the short 2026-03 sorts first and a9 precedes the 2026-03-02 rows
    // despite its sequence 9. Within a date, sequence 0 comes before 1, and b0 without a
    // completion time comes before b0t with one.
    EXPECT_EQ(ids(list), (std::vector<std::string> { "short", "a9", "b0", "b0t", "b1" }));
}

TEST(Orderings, CollectCompletedAndRetained)
{
    // Only an exact completed status counts; Completed and a trailing space do not.
    std::vector<TaskOccurrence> list { occurrence("c"), occurrence("C", "d", 0, {}, "Completed"),
        occurrence("s", "d", 0, {}, "completed "), occurrence("c2") };
    auto completed = collect_completed_occurrences(list);
    ASSERT_EQ(completed.size(), 2U);
    // The pointers refer to the input elements, in input order.
    EXPECT_EQ(completed[0], &list[0]);
    EXPECT_EQ(completed[1], &list[3]);
    EXPECT_TRUE(collect_completed_occurrences({}).empty());

    const Instant now = at("2026-03-02T06:00:00Z");
    auto pending = [&](const char* id, const char* due) {
        TaskOccurrence o = occurrence(id, "d", 0, {}, "pending");
        o.due_at = at(due);
        return o;
    };
    std::vector<TaskOccurrence> day { pending("due-now", "2026-03-02T06:00:00Z"),
        pending("later", "2026-03-02T07:00:00Z"), pending("snoozed-once", "2026-03-02T07:00:00Z"),
        pending("shown", "2026-03-02T07:00:00Z"), pending("done-later", "2026-03-02T07:00:00Z"),
        pending("other", "2026-03-02T05:00:00Z") };
    day[2].snooze_count = 1;
    day[3].reminded_at = now;
    day[4].status = "completed";
    day[5].template_id = "stretch";
    std::vector<std::string> retained;
    for (const TaskOccurrence* o : collect_retained_occurrences(day, "water", now))
        retained.push_back(o->id);
    // Only water occurrences are considered. Among them, one due by now, one snoozed once, one
    // already reminded and one no longer pending are kept, while later, pending and untouched, is
    // dropped.
    EXPECT_EQ(retained, (std::vector<std::string> { "due-now", "snoozed-once", "shown", "done-later" }));
}

} // namespace
} // namespace app::task_statistics
