/*
 * Exercises the task tables against a composed store: occurrences and day plans saved, loaded,
 * listed and deleted; the schedule preview that checks lunch against the adopted settings; and
 * daily statistics counted from settled evidence. Two fixtures open the store through
 * open_composed_store, and their helpers occurrence() and add() fill every field a save needs with
 * fixed dates and the Asia/Shanghai zone. Raw SQL reaches past the API to show what is stored and
 * how a malformed row is reported.
 */
#include <string>

#include <gtest/gtest.h>

#include "store/operation_frame_fixture.hpp"
#include "support/composed_store.hpp"
#include "task_statistics/daily_statistics.hpp"
#include "task_statistics/schedule_preview.hpp"
#include "task_statistics/task_records_json.hpp"
#include "task_statistics/task_schedule.hpp"
#include "task_statistics/task_tables.hpp"

namespace app::task_statistics {
namespace {

using store::testing::at;
using store::testing::query_lines;

class TaskTables : public store::testing::StoreFixture {
protected:
    TaskTables()
        : StoreFixture(app::testing::open_composed_store)
    {
    }

    // Only id, template, date and slot vary; these are the keys the listing order and the
    // uniqueness rule depend on. Every other field, including the pending status and the three
    // instants, is fixed.
    static TaskOccurrence occurrence(const char* id, const char* template_id, const char* date, const char* slot)
    {
        TaskOccurrence o;
        o.id = id;
        o.template_id = template_id;
        o.slot_key = slot;
        o.local_date = date;
        o.timezone = "Asia/Shanghai";
        o.due_at = at("2026-03-02T01:30:00Z");
        o.deadline = at("2026-03-02T01:40:00Z");
        o.created_at = at("2026-03-02T01:00:00Z");
        o.status = "pending";
        return o;
    }
};

TEST_F(TaskTables, OccurrencesAreSavedListedAndDeleted)
{
    for (const auto& o :
        { occurrence("c", "water", "2026-03-02", "work:60"), occurrence("a", "stretch", "2026-03-01", "work:90"),
            occurrence("b", "water", "2026-03-02", "work:30"), occurrence("d", "lunch", "2026-03-02", "lunch") })
        ASSERT_TRUE(save_task_occurrence(db(), o));

    std::vector<std::string> of_date;
    auto listed = list_task_occurrences_of_date(db(), "2026-03-02");
    ASSERT_TRUE(listed) << listed.error();
    for (const auto& o : *listed)
        of_date.push_back(o.id);
    EXPECT_EQ(of_date, (std::vector<std::string> { "d", "b", "c" })); // template id, then slot key
    EXPECT_TRUE(list_task_occurrences_of_date(db(), "2026-03-03")->empty());
    // The unfiltered list starts with a, which sorts first by date and by id alike.
    EXPECT_EQ(list_task_occurrences(db())->front().id, "a");

    // A second occurrence of a template in the same slot under a new id is refused by the engine.
    auto clash = save_task_occurrence(db(), occurrence("e", "water", "2026-03-02", "work:30"));
    ASSERT_FALSE(clash);
    EXPECT_NE(clash.error().find("UNIQUE"), std::string::npos) << clash.error();

    // Saving an existing id replaces only its json; the key columns stay as first written.
    ASSERT_TRUE(save_task_occurrence(db(), occurrence("b", "water", "2026-03-02", "work:45")));
    // The column keeps work:30 while the stored json now says work:45.
    EXPECT_EQ(
        query_lines(db(), "SELECT slot_key||' '||json_extract(json,'$.slotKey') FROM task_occurrences WHERE id='b'"),
        "work:30 work:45\n");

    // The result is the number of rows removed: 1, then 0 on repeat rather than an error.
    EXPECT_EQ(*delete_task_occurrence(db(), "b"), 1);
    EXPECT_EQ(*delete_task_occurrence(db(), "b"), 0);
    // A missing id loads successfully as an empty optional.
    EXPECT_FALSE(*load_task_occurrence(db(), "b"));
    EXPECT_EQ((*load_task_occurrence(db(), "c"))->slot_key, "work:60");
}

// Plans are keyed by local date: the second save overwrites the first, so one plan remains and it
// carries rule r2.
TEST_F(TaskTables, PlansAreSavedOncePerDateAndAnUnreadableRowFailsTheList)
{
    TaskDayPlan plan { "2026-03-02", "Asia/Shanghai", "r", at("2026-03-02T01:00:00Z"), {}, {}, false, {} };
    ASSERT_TRUE(save_task_day_plan(db(), plan));
    plan.rule_id = "r2";
    ASSERT_TRUE(save_task_day_plan(db(), plan));
    EXPECT_EQ(**load_task_day_plan(db(), "2026-03-02"), plan);
    EXPECT_FALSE(*load_task_day_plan(db(), "2026-03-03"));
    EXPECT_EQ(list_task_day_plans(db())->size(), 1U);

    // A row whose json has an unknown field fails the whole list with a message naming the field,
    // rather than being skipped.
    store::testing::execute(db(), "INSERT INTO task_day_plans(local_date,json) VALUES('2026-03-01','{\"x\":1}')");
    auto listed = list_task_day_plans(db());
    ASSERT_FALSE(listed);
    EXPECT_NE(listed.error().find("unknown field `x`"), std::string::npos) << listed.error();
}

// Preview is refused before adoption. Afterwards lunch is checked against the adopted settings,
// and a passing schedule comes back as its own JSON plus the notice.
TEST_F(TaskTables, PreviewChecksAgainstTheSettingsInForceAndEchoesTheSchedule)
{
    TaskSchedule schedule = default_task_schedule(domain::default_settings());
    EXPECT_EQ(preview_task_schedule(db(), schedule, at("2026-03-02T06:00:00Z")).error(), kPreviewBeforeAdoption);

    store(store::testing::adopted_state(at("2026-03-01T00:00:00Z")));
    schedule.templates[1].time = "12:45"; // inside the default lunch break (12:00-13:30)
    EXPECT_EQ(preview_task_schedule(db(), schedule, at("2026-03-02T06:00:00Z")).error(),
        std::string("安排一顿喜欢的午餐") + kOutsideWorkHoursSuffix);
    schedule.templates[1].time = "11:30";
    auto preview = preview_task_schedule(db(), schedule, at("2026-03-02T06:00:00Z"));
    ASSERT_TRUE(preview) << preview.error();
    EXPECT_EQ(
        *preview, R"({"schedule":)" + write_task_schedule_json(schedule) + R"(,"notice":")" + kPreviewNotice + "\"}");
    // The notice is pinned by byte length, 192, so any change to its text fails here.
    EXPECT_EQ(std::string(kPreviewNotice).size(), 192U);
}

} // namespace
} // namespace app::task_statistics

namespace app::task_statistics {
namespace {

class DailyStatistics : public store::testing::StoreFixture {
protected:
    DailyStatistics()
        : StoreFixture(app::testing::open_composed_store)
    {
    }

    // Every record is a water occurrence of 2026-03-02. Its evidence carries the outcome, the
    // evidence zone, the legacy flag and an optional reason. The slot key equals the id, so many
    // rows can share template and date without breaking uniqueness.
    void add(const char* id, const char* outcome, const char* zone = "Asia/Shanghai", bool legacy = false,
        std::optional<std::string> reason = std::nullopt)
    {
        TaskOccurrence o;
        o.id = id;
        o.template_id = "water";
        o.slot_key = id;
        o.local_date = "2026-03-02";
        o.timezone = "Asia/Shanghai";
        o.status = "expired";
        o.statistics_evidence = TaskStatisticsEvidence { 1, {}, "2026-03-02", zone, false, std::nullopt, std::nullopt,
            std::move(reason), outcome, std::nullopt, legacy };
        ASSERT_TRUE(save_task_occurrence(db(), o));
    }
};

TEST_F(DailyStatistics, CountsSettledEvidenceOfTheDateAndZone)
{
    // With no rows the counts are zero and the rate is absent rather than a division by zero.
    auto empty = daily_task_statistics(db(), "2026-03-02", "Asia/Shanghai");
    ASSERT_TRUE(empty);
    EXPECT_EQ(*empty, (DailyTaskStatistics { "2026-03-02", "Asia/Shanghai", 0, 0, 0, std::nullopt, false }));

    add("c", "completed");
    for (const char* id : { "e1", "e2", "e3", "e4", "e5", "e6", "e7" })
        add(id, "expired");
    add("x", "excluded", "Asia/Shanghai", true, "before_enable"); // not a legacy-unknown exclusion
    add("p", "pending");
    add("z", "completed", "Asia/Tokyo"); // another zone: left out
    // Traced: 1 completed and 7 expired count, giving 8 in total. The excluded and pending rows
    // are not counted, and the Tokyo row is left out. The rate is 1/8 = 12.5%, rounded up to 13.
    auto stats = daily_task_statistics(db(), "2026-03-02", "Asia/Shanghai");
    ASSERT_TRUE(stats);
    EXPECT_EQ(*stats, (DailyTaskStatistics { "2026-03-02", "Asia/Shanghai", 1, 7, 8, 13U, false })); // 12.5 up

    // Only the legacy_unknown reason raises the flag; the earlier before_enable exclusion did not,
    // despite its legacy flag.
    add("l", "excluded", "Asia/Shanghai", true, "legacy_unknown");
    EXPECT_TRUE(daily_task_statistics(db(), "2026-03-02", "Asia/Shanghai")->has_legacy_exclusions);

    // With a plan, its zone decides whatever the caller passes.
    ASSERT_TRUE(save_task_day_plan(db(), TaskDayPlan { "2026-03-02", "Asia/Tokyo", "r", {}, {}, {}, false, {} }));
    // Only the Tokyo row now counts: 1 completed of 1 gives 100, with no expired rows. The
    // Shanghai legacy exclusion falls outside the zone, so the flag is false.
    EXPECT_EQ(*daily_task_statistics(db(), "2026-03-02", "Asia/Shanghai"),
        (DailyTaskStatistics { "2026-03-02", "Asia/Tokyo", 1, 0, 1, 100U, false }));
}

} // namespace
} // namespace app::task_statistics
