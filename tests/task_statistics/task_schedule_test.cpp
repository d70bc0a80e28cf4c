/*
 * Tests the task schedule rules: the default schedule derived from settings, validation and the
 * order in which its messages win, single-part patches, the lunch work-hours check, template
 * facts, and saving and loading through a composed store. The helpers schedule_of, water, lunch
 * and stretch build schedules tersely, and their defaults already form a valid schedule, so each
 * case changes only the field under test. The table fixture opens the store through
 * open_composed_store; the first load in the save test expects nothing stored yet.
 */
#include <gtest/gtest.h>

#include "store/operation_frame_fixture.hpp"
#include "support/composed_store.hpp"
#include "task_statistics/task_schedule.hpp"

namespace app::task_statistics {
namespace {

// The enabled switch defaults to on and templates keep the order given, which matters for
// equality: loading always hands them back as water, lunch, stretch.
TaskSchedule schedule_of(std::vector<TaskTemplate> templates, bool enabled = true)
{
    return TaskSchedule { enabled, std::move(templates) };
}

// The interval defaults to null and the time is a parameter so validation cases can feed malformed
// times.
TaskTemplate water(std::optional<std::uint32_t> interval = std::nullopt, std::string time = "10:30")
{
    return { kWaterTemplate, true, std::move(time), interval };
}
TaskTemplate lunch(std::string time = "11:30", bool enabled = true)
{
    return { kLunchTemplate, enabled, std::move(time), std::nullopt };
}
TaskTemplate stretch(std::optional<std::uint32_t> interval = std::nullopt)
{
    return { kStretchTemplate, true, "15:30", interval };
}

// Traced cases: a 12:00 break gives lunch at 11:30, and 00:10 wraps back past midnight to 23:40.
// The unparseable "noon" and the single-digit "9:30" fall back to 11:30, as for a 12:00 break.
// Water and stretch get a 30-minute interval every time.
TEST(TaskSchedule, DefaultLunchIsHalfAnHourBeforeTheBreakAndWrapsPastMidnight)
{
    domain::Settings settings = domain::default_settings();
    const std::pair<const char*, const char*> cases[] = { { "12:00", "11:30" }, { "00:10", "23:40" },
        { "00:30", "00:00" }, { "noon", "11:30" }, { "9:30", "11:30" } };
    for (const auto& [break_start, lunch_time] : cases) {
        settings.break_start = break_start;
        TaskSchedule schedule = default_task_schedule(settings);
        // Streaming the break start names the failing case in the output.
        EXPECT_EQ(schedule, schedule_of({ water(30U), lunch(lunch_time), stretch(30U) })) << break_start;
    }
}

// Each case carries one fault, and the order of the cases shows which check wins: template count,
// then ids, then time format, then time range, then an interval range of 15 to 240 minutes
// inclusive.
TEST(TaskSchedule, ValidationMessagesInOrder)
{
    struct Case {
        TaskSchedule schedule;
        const char* expected; // empty: valid
    };
    // 14 and 241 are refused while 15 and 240 pass. A duplicate water is reported as a bad id.
    // Template order does not affect validity, and a switched-off schedule is still checked.
    const Case cases[] = {
        { schedule_of({ water(), lunch() }), kScheduleNeedsThree },
        { schedule_of({ water(), water(14U), lunch() }), kTemplateIdInvalid }, // before its interval is looked at
        { schedule_of({ water(), lunch(), { "tea", true, "10:00", std::nullopt } }), kTemplateIdInvalid },
        { schedule_of({ water(std::nullopt, "9:30"), lunch(), stretch() }), "时间必须为 HH:MM。" },
        { schedule_of({ water(std::nullopt, "24:00"), lunch(), stretch() }), "时间必须为有效的 HH:MM。" },
        { schedule_of({ water(), lunch(), stretch(14U) }), kIntervalOutOfRange },
        { schedule_of({ water(241U), lunch(), stretch() }), kIntervalOutOfRange },
        { schedule_of({ water(15U), lunch(), stretch(240U) }), "" },
        { schedule_of({ stretch(), water(), { kLunchTemplate, true, "11:30", 5U } }),
            "" }, // lunch's interval is ignored
        { schedule_of({ water(), lunch(), stretch() }, false), "" },
    };
    for (const Case& c : cases) {
        auto checked = validate_task_schedule(c.schedule);
        // An empty expected string marks a case that must pass; any other must fail with exactly
        // that text.
        if (*c.expected == '\0')
            EXPECT_TRUE(checked) << checked.error();
        else
            EXPECT_EQ(checked.error(), c.expected);
    }
}

// A patch must set exactly one of the switch or a template, so an empty patch and a patch setting
// both fail alike. A template patch needs a known id, and the replacement is range-checked, so a
// 5-minute interval fails.
TEST(TaskSchedule, PatchChangesExactlyOnePart)
{
    TaskSchedule base = schedule_of({ water(), lunch(), stretch() });
    EXPECT_EQ(apply_task_schedule_patch({}, base).error(), kPatchNeedsOnePart);
    EXPECT_EQ(apply_task_schedule_patch({ true, lunch() }, base).error(), kPatchNeedsOnePart);
    EXPECT_EQ(apply_task_schedule_patch({ std::nullopt, TaskTemplate { "tea", true, "10:00", {} } }, base).error(),
        kPatchTemplateUnknown);
    EXPECT_EQ(apply_task_schedule_patch({ std::nullopt, water(5U) }, base).error(), kIntervalOutOfRange);

    // Switching off leaves every template as it was.
    auto off = apply_task_schedule_patch({ false, std::nullopt }, base);
    ASSERT_TRUE(off);
    EXPECT_EQ(*off, schedule_of({ water(), lunch(), stretch() }, false));
    // Time and enabled flag change in one patch; water and stretch stay put and the order is kept.
    auto moved = apply_task_schedule_patch({ std::nullopt, lunch("12:15", false) }, base);
    ASSERT_TRUE(moved);
    EXPECT_EQ(*moved, schedule_of({ water(), lunch("12:15", false), stretch() }));
}

// Work 09:00-18:00 with a 12:00-13:00 break accepts lunch in [09:00,12:00) and [13:00,18:00).
// Starts are inclusive and ends exclusive, so 12:00 and 18:00 fail while 13:00 passes, and 08:59
// lies before work.
TEST(TaskSchedule, LunchMustLieInTheWorkingPeriods)
{
    domain::Settings settings = domain::default_settings();
    settings.work_start = "09:00";
    settings.break_start = "12:00";
    settings.break_end = "13:00";
    settings.work_end = "18:00";
    // The refusal is a fixed title string followed by kOutsideWorkHoursSuffix.
    const std::string outside = std::string("安排一顿喜欢的午餐") + kOutsideWorkHoursSuffix;
    const std::pair<const char*, bool> cases[] = { { "09:00", true }, { "13:00", true }, { "11:59", true },
        { "12:00", false }, { "12:30", false }, { "18:00", false }, { "08:59", false } };
    for (const auto& [time, accepted] : cases) {
        auto checked = check_task_times_in_work_hours(schedule_of({ water(), lunch(time), stretch() }), settings);
        if (accepted)
            EXPECT_TRUE(checked) << time << checked.error();
        else
            EXPECT_EQ(checked.error(), outside) << time;
    }
    // Switched off as a whole or for lunch alone: no check; the schedule is still validated first.
    EXPECT_TRUE(check_task_times_in_work_hours(schedule_of({ water(), lunch("20:00"), stretch() }, false), settings));
    EXPECT_TRUE(check_task_times_in_work_hours(schedule_of({ water(), lunch("20:00", false), stretch() }), settings));
    // Even switched off, a two-template schedule gets the count message, so validation runs before
    // the switch is consulted.
    EXPECT_EQ(check_task_times_in_work_hours(schedule_of({ water(), lunch("20:00") }, false), settings).error(),
        kScheduleNeedsThree);
    // A malformed settings time fails with the same format message used for template times.
    settings.break_end = "1pm";
    EXPECT_EQ(check_task_times_in_work_hours(schedule_of({ water(), lunch(), stretch() }), settings).error(),
        "时间必须为 HH:MM。");
}

// Lookup is case-sensitive, so "Water" is unknown. The reward is given in minor units, 2000 here.
TEST(TaskSchedule, TemplateFactsAndEquality)
{
    auto water_info = task_template_info("water");
    ASSERT_TRUE(water_info);
    EXPECT_EQ(water_info->title, "喝一杯水");
    EXPECT_EQ(water_info->reward_minor, 2000);
    EXPECT_EQ(task_template_info("lunch")->reward_growth, 15U);
    EXPECT_EQ(task_template_info("Water").error(), kUnknownTemplate);

    EXPECT_TRUE(task_templates_equal(water(), water()));
    EXPECT_FALSE(task_templates_equal(water(), water(60U))); // a null interval is not the number 60
    // Whole templates are compared, so a one-minute time difference means no match.
    EXPECT_TRUE(find_equal_template(lunch(), { water(), lunch() }));
    EXPECT_FALSE(find_equal_template(lunch("11:31"), { water(), lunch() }));
}

class TaskScheduleTables : public store::testing::StoreFixture {
protected:
    TaskScheduleTables()
        : StoreFixture(app::testing::open_composed_store)
    {
    }
};

// However the templates are saved, they load as water, lunch, stretch. A null interval is stored
// as SQL NULL.
TEST_F(TaskScheduleTables, SavedScheduleLoadsInFixedOrderAndEachSaveRaisesTheRevisions)
{
    auto none = load_task_schedule(db());
    ASSERT_TRUE(none);
    EXPECT_FALSE(*none);

    TaskSchedule saved = schedule_of({ stretch(45U), water(), lunch("11:00", false) }, false);
    // Two saves, each committed in its own immediate transaction, raise every row to revision 2.
    for (int round = 0; round < 2; ++round) {
        auto transaction = sql::Transaction::begin_immediate(db());
        ASSERT_TRUE(transaction);
        ASSERT_TRUE(save_task_schedule_rows(*transaction, saved));
        ASSERT_TRUE(transaction->commit());
    }
    auto loaded = load_task_schedule(db());
    ASSERT_TRUE(loaded && *loaded) << (loaded ? "" : loaded.error());
    EXPECT_EQ(**loaded, schedule_of({ water(), lunch("11:00", false), stretch(45U) }, false));
    EXPECT_EQ(store::testing::query_lines(db(),
                  "SELECT id||' '||revision||' '||IFNULL(interval_minutes,'NULL') FROM "
                  "task_templates ORDER BY id"),
        "lunch 2 NULL\nstretch 2 45\nwater 2 NULL\n");

    // Any non-zero switch reads as on; a fourth template row makes the stored schedule invalid.
    store::testing::execute(db(), "UPDATE task_config SET enabled=2; UPDATE task_templates SET enabled=7");
    EXPECT_TRUE((*load_task_schedule(db()))->enabled);
    EXPECT_TRUE((*load_task_schedule(db()))->templates[0].enabled);
    // A fourth template row makes the stored set fail the count check on load.
    store::testing::execute(db(), "INSERT INTO task_templates(id,enabled,time,revision) VALUES('tea',1,'10:00',1)");
    EXPECT_EQ(load_task_schedule(db()).error(), kScheduleNeedsThree);
}

// The schedule is validated before anything is written. The count is read through the same handle
// while the transaction is still open, so an uncommitted row would show.
TEST_F(TaskScheduleTables, AnInvalidScheduleWritesNothing)
{
    auto transaction = sql::Transaction::begin_immediate(db());
    ASSERT_TRUE(transaction);
    EXPECT_EQ(save_task_schedule_rows(*transaction, schedule_of({ water(), lunch() })).error(), kScheduleNeedsThree);
    EXPECT_EQ(store::testing::query_text(db(), "SELECT count(*) FROM task_config"), "0");
}

} // namespace
} // namespace app::task_statistics
