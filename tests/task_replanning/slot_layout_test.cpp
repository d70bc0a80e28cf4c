/*
 * Checks how a day plan becomes timed task slots. Interval templates get one slot at each multiple
 * of their interval, counted in cumulative work minutes and keyed work:N. Fixed-time templates get
 * one slot at their local time, and legacy plans give every template a slot at its own time. Each
 * test varies one Shanghai worked example, and describe turns slots into "template key HH:MM"
 * strings so whole layouts compare as one vector. Later tests layer revisions on a layout:
 * plan_day_slots applies the plan's stored revisions in order, while apply_plan_revision takes an
 * explicit prior layout.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/time/time_zone.hpp"
#include "support/instants.hpp"
#include "task_replanning/slot_layout.hpp"

namespace app::task_replanning {
namespace {

using app::testing::at;

// A local Shanghai time of 2026-03-02 ("HH:MM") as an instant.
Instant local(const std::string& hm)
{
    // Appending ":00+08:00" pins the instant to UTC+8, Shanghai's offset on that date, so
    // local("09:00") is 01:00Z.
    return at("2026-03-02T" + hm + ":00+08:00");
}

// Two intervals give 180 + 300 = 480 work minutes with a one-hour gap; created_at 08:00 is the
// planning instant that slot() defaults to below.
TaskDayPlan worked_example_plan()
{
    TaskDayPlan plan;
    plan.local_date = "2026-03-02";
    plan.timezone = "Asia/Shanghai";
    plan.rule_id = "r";
    plan.created_at = local("08:00");
    plan.intervals = { { local("09:00"), local("12:00") }, { local("13:00"), local("18:00") } };
    // Water has a 30-minute interval, lunch only a fixed time, and stretch is disabled with no
    // interval; the expected layout below still places stretch every 90 work minutes.
    plan.templates = { { "water", true, "10:30", 30U }, { "lunch", true, "11:30", std::nullopt },
        { "stretch", false, "15:30", std::nullopt } };
    return plan;
}

std::vector<std::string> describe(const std::vector<LaidOutSlot>& slots)
{
    std::vector<std::string> out;
    // Converts each due instant back to Shanghai wall-clock time so expectations read as local
    // HH:MM.
    const TimeZone zone = *find_time_zone("Asia/Shanghai");
    for (const LaidOutSlot& s : slots) {
        LocalTime t = zone.to_local(s.due_at).time;
        // Six bytes hold "HH:MM" plus the terminating NUL.
        char hm[6];
        std::snprintf(hm, sizeof hm, "%02u:%02u", t.hour, t.minute);
        out.push_back(s.template_id + " " + s.slot_key + " " + hm);
    }
    return out;
}

TEST(SlotLayout, WorkedExampleCountsWorkMinutesAcrossTheLunchBreak)
{
    auto slots = lay_out_plan_slots(worked_example_plan());
    ASSERT_TRUE(slots) << slots.error();
    std::vector<std::string> expected;
    // Work minute 180 ends the morning interval at 12:00, so that slot lands at the next
    // interval's start, 13:00. Work:480 would fall on 18:00, the day's end, and is not laid out.
    // Water's 10:30 time plays no part once it has an interval.
    for (const char* s : { "work:30 09:30", "work:60 10:00", "work:90 10:30", "work:120 11:00", "work:150 11:30",
             "work:180 13:00", "work:210 13:30", "work:240 14:00", "work:270 14:30", "work:300 15:00", "work:330 15:30",
             "work:360 16:00", "work:390 16:30", "work:420 17:00", "work:450 17:30" })
        expected.push_back(std::string("water ") + s);
    // Lunch has no interval, so it keeps one slot at its fixed time under the key "lunch".
    expected.push_back("lunch lunch 11:30");
    for (const char* s : { "work:90 10:30", "work:180 13:00", "work:270 14:30", "work:360 16:00", "work:450 17:30" })
        expected.push_back(std::string("stretch ") + s); // disabled templates are laid out too
    EXPECT_EQ(describe(*slots), expected);
}

TEST(SlotLayout, RestDaysLegacyPlansAndLongIntervals)
{
    TaskDayPlan rest = worked_example_plan();
    rest.intervals.clear();
    // With no work intervals no interval slot can be placed, yet the fixed-time lunch still is.
    EXPECT_EQ(describe(*lay_out_plan_slots(rest)), std::vector<std::string> { "lunch lunch 11:30" });

    TaskDayPlan legacy = worked_example_plan();
    // Legacy layout ignores intervals and gives each template, the disabled stretch included, one
    // slot at its own time, keyed "legacy".
    legacy.legacy = true;
    EXPECT_EQ(describe(*lay_out_plan_slots(legacy)),
        (std::vector<std::string> { "water legacy 10:30", "lunch legacy 11:30", "stretch legacy 15:30" }));

    TaskDayPlan short_day = worked_example_plan();
    short_day.intervals = { { local("09:00"), local("12:00") }, { local("13:00"), local("14:00") } }; // 240 minutes
    // Over 240 work minutes, water's interval of 240 reaches exactly the day's end and yields
    // nothing, while 239 gives one slot at 13:59, one minute before the last interval closes.
    short_day.templates = { { "water", true, "10:30", 240U }, { "stretch", true, "15:30", 239U } };
    EXPECT_EQ(describe(*lay_out_plan_slots(short_day)), std::vector<std::string> { "stretch work:239 13:59" });
}

// New York skips 02:00-03:00 on 8 March 2026 and repeats 01:00-02:00 on 1 November 2026.
TEST(SlotLayout, AFixedTimeTheClockSkipsOrRepeatsIsLeftOutOfThatDayAlone)
{
    struct Case {
        const char* date;
        const char* ambiguous;
        const char* noon_utc;
    };
    // Noon local is 16:00Z on 8 March (UTC-4 after the spring jump) and 17:00Z on 1 November
    // (UTC-5 after falling back).
    for (const Case& c : { Case { "2026-03-08", "02:30", "2026-03-08T16:00:00Z" },
             Case { "2026-11-01", "01:30", "2026-11-01T17:00:00Z" } }) {
        TaskDayPlan rest = worked_example_plan();
        rest.timezone = "America/New_York";
        rest.local_date = c.date;
        rest.intervals.clear();
        rest.templates = { { "lunch", true, c.ambiguous, std::nullopt } };
        // A time the clock skips or repeats yields no slot rather than an error, so this rest
        // day's layout is empty.
        auto none = lay_out_plan_slots(rest);
        ASSERT_TRUE(none) << c.date << ": " << none.error();
        EXPECT_TRUE(none->empty()) << c.date;

        TaskDayPlan legacy = rest;
        legacy.legacy = true;
        // In a legacy plan only the unplaceable water drops out; lunch at 12:00 on the same day
        // still gets its slot.
        legacy.templates = { { "water", true, c.ambiguous, std::nullopt }, { "lunch", true, "12:00", std::nullopt } };
        auto lunch_only = lay_out_plan_slots(legacy);
        ASSERT_TRUE(lunch_only) << c.date << ": " << lunch_only.error();
        EXPECT_EQ(*lunch_only, (std::vector<LaidOutSlot> { { "lunch", "legacy", at(c.noon_utc) } })) << c.date;
    }
}

TEST(SlotLayout, FailuresOfTheWholeLayout)
{
    TaskDayPlan zone = worked_example_plan();
    zone.timezone = "Mars/Base";
    // An unknown zone name fails the whole layout, not a single slot.
    EXPECT_EQ(lay_out_plan_slots(zone).error(), "failed to parse timezone");
    TaskDayPlan time = worked_example_plan();
    // An out-of-range time fails the whole layout with the invalid-time message, unlike a valid
    // time that the clock skips.
    time.templates[1].time = "25:00";
    EXPECT_EQ(lay_out_plan_slots(time).error(), "时间必须为有效的 HH:MM。");
}

} // namespace

// gtest prints PlanSlot values in failure messages through a PrintTo overload found by
// argument-dependent lookup, so it sits outside the anonymous namespace.
void PrintTo(const PlanSlot& s, std::ostream* out);
void PrintTo(const PlanSlot& s, std::ostream* out)
{
    *out << s.template_id << " " << s.slot_key << " " << format_rfc3339_z(s.due_at) << " planned "
         << format_rfc3339_z(s.planned_at);
}

namespace {

// The default planning instant 08:00 equals the worked example's created_at, the instant that
// every slot of a first layout carries.
PlanSlot slot(const char* template_id, const char* key, const std::string& due, const std::string& planned = "08:00")
{
    return PlanSlot { template_id, key, local(due), local(planned) };
}

TEST(SlotLayout, RevisionBoundariesAtEffectiveTimeAndProtection)
{
    TaskDayPlan plan = worked_example_plan();
    plan.templates = { { "water", true, "10:30", 60U } };
    auto before = plan_day_slots(plan);
    ASSERT_TRUE(before);
    // A 60-minute interval over 480 work minutes places slots at work:60 through work:420, seven
    // in all.
    ASSERT_EQ(before->size(), 7U); // work:60 … work:420

    // New interval 90 at 10:30 keeps work:60 (handled), protects until 13:00.
    TaskPlanRevision revision { "req", local("10:30"), { "water", true, "10:30", 90U }, { "work:60" }, local("13:00") };
    auto after = apply_plan_revision(plan, *before, revision);
    ASSERT_TRUE(after) << after.error();
    // work:90 (10:30) is due exactly at effectiveAt: dropped. work:180 is due exactly at protectedUntil
    // (13:00): kept, and like work:360 it is identical to a slot of the old layout, whose planning
    // instant it keeps. work:270 and work:450 are new since the revision.
    EXPECT_EQ(*after,
        (std::vector<PlanSlot> { slot("water", "work:60", "10:00"), slot("water", "work:180", "13:00"),
            slot("water", "work:270", "14:30", "10:30"), slot("water", "work:360", "16:00"),
            slot("water", "work:450", "17:30", "10:30") }));

    // Without protection, a slot identical to a dropped one keeps its planning instant.
    TaskPlanRevision same_interval { "req2", local("10:30"), { "water", true, "11:00", 60U }, {}, std::nullopt };
    auto unchanged = apply_plan_revision(plan, *before, same_interval);
    ASSERT_TRUE(unchanged);
    ASSERT_EQ(unchanged->size(), 6U); // work:60 (10:00) lies before effectiveAt and was not retained
    // Only the time of an interval template changed, so its layout is the same and work:120 at
    // 11:00 keeps planning instant 08:00 from the old slot.
    EXPECT_EQ(unchanged->front(), slot("water", "work:120", "11:00"));

    // Revisions stored in the plan are applied in order.
    plan.revisions = { revision };
    // Laying out the plan and replaying its stored revision reaches the same slots as the explicit
    // call above.
    EXPECT_EQ(*plan_day_slots(plan), *after);
}

TEST(SlotLayout, RetainedSlotsMustBeUniqueAndNameTheRevisedTemplate)
{
    TaskDayPlan plan = worked_example_plan();
    auto slots = *plan_day_slots(plan);
    TaskPlanRevision repeated { "r", local("10:00"), plan.templates[0], { "work:30", "work:30" }, std::nullopt };
    // A repeated key, a key of another template (lunch) and a key absent from the prior slots each
    // fail with the same error.
    EXPECT_EQ(apply_plan_revision(plan, slots, repeated).error(), kRetainedSlotsInvalid);
    TaskPlanRevision foreign { "r", local("10:00"), plan.templates[0], { "lunch" }, std::nullopt };
    EXPECT_EQ(apply_plan_revision(plan, slots, foreign).error(), kRetainedSlotsInvalid);
    TaskPlanRevision on_nothing { "r", local("10:00"), plan.templates[0], { "work:30" }, std::nullopt };
    EXPECT_EQ(apply_plan_revision(plan, {}, on_nothing).error(), kRetainedSlotsInvalid);
}

TEST(SlotLayout, WhichTemplateChangesMoveSlots)
{
    const TaskTemplate water_null { "water", true, "10:30", std::nullopt };
    // As these cases expect, water without an interval lays out like water every 60 minutes, and
    // stretch without one like 90. Enablement and time don't count for interval templates, and for
    // lunch only the time counts.
    EXPECT_FALSE(template_layout_differs(water_null, { "water", false, "08:00", 60U }));
    EXPECT_TRUE(template_layout_differs(water_null, { "water", true, "10:30", 45U }));
    EXPECT_FALSE(template_layout_differs({ "stretch", true, "1", std::nullopt }, { "stretch", true, "2", 90U }));
    EXPECT_TRUE(template_layout_differs({ "lunch", true, "11:30", {} }, { "lunch", true, "11:45", {} }));
    EXPECT_FALSE(template_layout_differs({ "lunch", true, "11:30", 5U }, { "lunch", false, "11:30", 9U }));
}

TEST(SlotLayout, SlotMatchesOccurrenceOnAllThreeKeys)
{
    std::vector<PlanSlot> slots { slot("water", "work:30", "09:30") };
    task_statistics::TaskOccurrence o;
    o.template_id = "water";
    o.slot_key = "work:30";
    o.due_at = local("09:30");
    EXPECT_TRUE(slot_matches_occurrence(slots, o));
    o.due_at = local("09:31");
    // A one-minute difference in due time is enough to miss, even with template and key equal.
    EXPECT_FALSE(slot_matches_occurrence(slots, o));
}

} // namespace
} // namespace app::task_replanning
