/*
 * Checks how task records are written to and read from JSON text and nlohmann::json values.
 * Readers take an object keyed by camelCase names or an array by position, and fill defaults for
 * keys that older rows lack. They refuse unknown, duplicate, missing or mistyped keys with an
 * error naming the field and the expected type or record, plus the line and column for text.
 * Writers emit a fixed key order with null for empty optionals, while the value form keeps
 * nlohmann's sorted keys. The action result also has a compact form, which the same reader accepts
 * beside the whole one.
 */
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/instants.hpp"
#include "task_statistics/compact_action_result.hpp"
#include "task_statistics/task_records.hpp"
#include "task_statistics/task_records_json.hpp"

namespace app::task_statistics {
namespace {

using app::testing::at;

// Has no slotKey and nothing after awardedMinor, so every later key must take its default.
constexpr char kMinimalOccurrence[]
    = R"({"id":"o1","templateId":"water","localDate":"2026-03-02","timezone":"Asia/Shanghai","ruleId":"r",)"
      R"("dueAt":"2026-03-02T01:30:00Z","deadline":"2026-03-02T01:40:00Z","createdAt":"2026-03-02T01:00:00Z",)"
      R"("status":"pending","rewardGrowth":10,"rewardMinor":2000,"awardedGrowth":0,"awardedMinor":0})";

TEST(TaskRecords, OccurrenceWithoutLaterKeysTakesTheirDefaultsAndWritesBackWithoutEvidence)
{
    auto occurrence = read_task_occurrence(kMinimalOccurrence);
    ASSERT_TRUE(occurrence) << occurrence.error();
    // Missing keys take their defaults: slot_key legacy, reward_eligible true, counters and
    // rule_version 0, and no evidence.
    EXPECT_EQ(occurrence->slot_key, "legacy");
    EXPECT_TRUE(occurrence->reward_eligible);
    EXPECT_EQ(occurrence->completed_seq, 0U);
    EXPECT_EQ(occurrence->rule_version, 0U);
    EXPECT_EQ(occurrence->snooze_count, 0U);
    EXPECT_FALSE(occurrence->statistics_evidence);
    // Writing emits every key in its fixed place with null for absent optionals, and leaves
    // statisticsEvidence out entirely rather than writing null.
    EXPECT_EQ(write_task_occurrence_json(*occurrence),
        R"({"id":"o1","templateId":"water","slotKey":"legacy","localDate":"2026-03-02","timezone":"Asia/Shanghai",)"
        R"("ruleId":"r","dueAt":"2026-03-02T01:30:00Z","deadline":"2026-03-02T01:40:00Z",)"
        R"("createdAt":"2026-03-02T01:00:00Z","status":"pending","snoozedUntil":null,"remindedAt":null,)"
        R"("rewardGrowth":10,"rewardMinor":2000,"awardedGrowth":0,"awardedMinor":0,"completedAt":null,)"
        R"("requestId":null,"rewardEligible":true,"completedSeq":0,"ruleVersion":0,"availableAt":null,)"
        R"("snoozeCount":0,"snoozedAt":null,"migratedAt":null,"snoozeRequestId":null})");
}

TEST(TaskRecords, OccurrenceWithEvidenceRoundTripsInBothFormsWithEvidenceLast)
{
    TaskOccurrence o = *read_task_occurrence(kMinimalOccurrence);
    o.slot_key = "work:30";
    // Half a second is written back with milliseconds, as .500Z.
    o.available_at = at("2026-03-02T01:30:00.5Z");
    o.statistics_evidence = TaskStatisticsEvidence { 1, at("2026-03-02T01:00:00Z"), "2026-03-02", "Asia/Shanghai", true,
        at("2026-03-02T01:00:00Z"), std::nullopt, std::nullopt, "pending", std::nullopt, false };
    std::string text = write_task_occurrence_json(o);
    EXPECT_NE(text.find(R"("availableAt":"2026-03-02T01:30:00.500Z")"), std::string::npos);
    // rfind from the end equals find from the start, so the evidence key appears exactly once. The
    // text ends with two braces because the evidence object is the last member.
    EXPECT_EQ(text.rfind(R"("statisticsEvidence":{"version":1,)", text.size()), text.find("\"statisticsEvidence\""));
    EXPECT_EQ(text.substr(text.size() - 2), "}}");
    EXPECT_EQ(*read_task_occurrence(text), o);

    nlohmann::json value = task_occurrence_to_json_value(o);
    // nlohmann::json objects keep their keys sorted, so availableAt comes first in the value form,
    // unlike in the text.
    EXPECT_EQ(value.begin().key(), "availableAt"); // keys sorted in the value form
    auto from_value = json::read_record<TaskOccurrence>(value);
    ASSERT_TRUE(from_value) << from_value.error();
    EXPECT_EQ(*from_value, o);
}

TEST(TaskRecords, InstantsWithAnOffsetReadAsTheSameUtcInstant)
{
    // The +08:00 offset is read as the same instant in UTC: 09:00+08:00 is 01:00Z, and the writer
    // gives it back in Z form.
    auto plan = read_day_plan(R"({"localDate":"2026-03-02","timezone":"Asia/Shanghai","ruleId":"r",)"
                              R"("createdAt":"2026-03-02T09:00:00+08:00","intervals":[],"templates":[]})");
    ASSERT_TRUE(plan) << plan.error();
    EXPECT_EQ(plan->created_at, at("2026-03-02T01:00:00Z"));
    EXPECT_FALSE(plan->legacy);
    EXPECT_TRUE(plan->revisions.empty());
    // legacy is written even when false, while the empty revisions list is left out of the text.
    EXPECT_EQ(write_day_plan_json(*plan),
        R"({"localDate":"2026-03-02","timezone":"Asia/Shanghai","ruleId":"r",)"
        R"("createdAt":"2026-03-02T01:00:00Z","intervals":[],"templates":[],)"
        R"("legacy":false})");
    // The array form lists the fields by position; six elements, without legacy and revisions, are
    // enough.
    auto array_form = read_day_plan(R"(["2026-03-02","Asia/Shanghai","r","2026-03-02T01:00:00Z",)"
                                    R"([["2026-03-02T01:00:00Z","2026-03-02T04:00:00Z"]],[]])");
    ASSERT_TRUE(array_form) << array_form.error();
    EXPECT_EQ(array_form->intervals.size(), 1U);
}

TEST(TaskRecords, IntervalPairsHoldExactlyTwoInstants)
{
    const char* head
        = R"({"localDate":"d","timezone":"z","ruleId":"r","createdAt":"2026-03-02T01:00:00Z","intervals":)";
    // A pair with one instant fails with the length message; one with three fails at the third
    // value as trailing characters.
    auto short_pair = read_day_plan(std::string(head) + R"([["2026-03-02T01:00:00Z"]],"templates":[]})");
    ASSERT_FALSE(short_pair);
    EXPECT_NE(short_pair.error().find("invalid length 1, expected a tuple of size 2"), std::string::npos)
        << short_pair.error();
    auto long_pair = read_day_plan(std::string(head)
        + R"([["2026-03-02T01:00:00Z","2026-03-02T02:00:00Z","2026-03-02T03:00:00Z"]],"templates":[]})");
    ASSERT_FALSE(long_pair);
    EXPECT_NE(long_pair.error().find("trailing characters"), std::string::npos) << long_pair.error();
    // Four elements are refused because a revision takes five.
    auto revision = read_plan_revision(R"(["q","2026-03-02T01:00:00Z",["water",true,"10:30"],[]])");
    ASSERT_FALSE(revision);
    EXPECT_NE(
        revision.error().find("invalid length 4, expected struct TaskPlanRevision with 5 elements"), std::string::npos)
        << revision.error();
}

TEST(TaskRecords, PlanWithRevisionRoundTrips)
{
    TaskDayPlan plan { "2026-03-02", "Asia/Shanghai", "r", at("2026-03-02T01:00:00Z"),
        { { at("2026-03-02T01:00:00Z"), at("2026-03-02T04:00:00Z") } }, { { "water", true, "10:30", std::nullopt } },
        false,
        { { "req", at("2026-03-02T02:00:00Z"), { "water", true, "10:30", 45U }, { "work:30" }, std::nullopt } } };
    // intervalMinutes 45 is written as a number, retainedSlots as an array and the missing
    // protectedUntil as null.
    std::string text = write_day_plan_json(plan);
    EXPECT_NE(text.find(R"("revisions":[{"requestId":"req","effectiveAt":"2026-03-02T02:00:00Z",)"
                        R"("template":{"id":"water","enabled":true,"time":"10:30","intervalMinutes":45},)"
                        R"("retainedSlots":["work:30"],"protectedUntil":null}])"),
        std::string::npos);
    EXPECT_EQ(*read_day_plan(text), plan);
    // The plan comes back equal through both the text form and the value form.
    EXPECT_EQ(*json::read_record<TaskDayPlan>(day_plan_to_json_value(plan)), plan);
}

TEST(TaskRecords, ReadErrorsNameTheKeyOrTheRecord)
{
    struct Case {
        const char* text;
        std::string expected;
    };
    // Each position points just past the failing token: the unknown note key is reported at column
    // 50 and the second id at 18.
    const Case cases[] = {
        { R"({"id":"water","enabled":true,"time":"10:30","note":1})",
            "unknown field `note`, expected one of `id`, `enabled`, `time`, `intervalMinutes` at line 1 column 50" },
        { R"({"id":"water","id":"lunch","enabled":true,"time":"10:30"})", "duplicate field `id` at line 1 column 18" },
        { R"({"id":"water","time":"10:30"})", "missing field `enabled` at line 1 column 29" },
        { R"({"id":"water","enabled":true,"time":"10:30","intervalMinutes":-1})",
            "invalid value: integer `-1`, expected u32 at line 1 column 64" },
        { R"("water")", "invalid type: string \"water\", expected struct TaskTemplate at line 1 column 7" },
        { R"(["water",true,"10:30",null,5])", "trailing characters at line 1 column 28" },
        { R"(["water",true])", "invalid length 2, expected struct TaskTemplate with 4 elements at line 1 column 14" },
    };
    for (const Case& c : cases) {
        auto read = read_task_template(c.text);
        ASSERT_FALSE(read) << c.text;
        EXPECT_EQ(read.error(), c.expected) << c.text;
    }
    // The value form names the same things without a position.
    EXPECT_EQ(task_schedule_from_json_value(
                  nlohmann::json { { "enabled", true }, { "templates", nlohmann::json::array() }, { "x", 1 } })
                  .error(),
        "unknown field `x`, expected `enabled` or `templates`");
    EXPECT_EQ(task_schedule_from_json_value(nlohmann::json("x")).error(),
        "invalid type: string \"x\", expected struct TaskSchedule");
    // The value form reports an over-long array as needing fewer elements, not as trailing
    // characters.
    EXPECT_EQ(task_template_from_json_value(nlohmann::json::array({ "water", true, "10:30", nullptr, 5 })).error(),
        "invalid length 5, expected fewer elements in array");
    EXPECT_EQ(task_schedule_from_stored_value(nullptr).error(), "invalid type: null, expected struct TaskSchedule");
}

TEST(TaskRecords, RecordsNameThemselvesWhenGivenTheWrongKindOfValue)
{
    // transform maps each result to Result<bool> so readers of different record types fit one
    // array; the number 1 is the wrong kind of value for all of them.
    const std::pair<Result<bool>, const char*> cases[] = {
        { read_task_occurrence("1").transform([](auto&&) { return true; }), "struct TaskOccurrence" },
        { read_statistics_evidence("1").transform([](auto&&) { return true; }), "struct TaskStatisticsEvidence" },
        { read_day_plan("1").transform([](auto&&) { return true; }), "struct TaskDayPlan" },
        { read_plan_revision("1").transform([](auto&&) { return true; }), "struct TaskPlanRevision" },
        { read_daily_task("1").transform([](auto&&) { return true; }), "struct DailyTask" },
        { read_daily_tasks("1").transform([](auto&&) { return true; }), "struct DailyTasks" },
        { read_task_statistics("1").transform([](auto&&) { return true; }), "struct DailyTaskStatistics" },
        { read_task_action_result("1").transform([](auto&&) { return true; }), "struct TaskActionResult" },
        { task_schedule_patch_from_json_value(1).transform([](auto&&) { return true; }), "struct TaskSchedulePatch" },
    };
    for (const auto& [read, name] : cases) {
        ASSERT_FALSE(read);
        // Every error names the record that was expected.
        EXPECT_NE(read.error().find(std::string("expected ") + name), std::string::npos) << read.error();
    }
}

TEST(TaskRecords, OccurrenceArrayFormTakesTrailingDefaultsAndRefusesAShortArray)
{
    // Two elements are refused, while the eighteen below are enough, with the rest taking
    // defaults.
    auto two = read_task_occurrence(R"(["o1","water"])");
    ASSERT_FALSE(two);
    EXPECT_EQ(two.error(), "invalid length 3, expected struct TaskOccurrence with 27 elements at line 1 column 14");
    auto eighteen = read_task_occurrence(R"(["o1","water","work:30","2026-03-02","UTC","r","2026-03-02T01:30:00Z",)"
                                         R"("2026-03-02T01:40:00Z","2026-03-02T01:00:00Z","pending",null,null,10,2000,)"
                                         R"(0,0,null,null])");
    // The elements after the eighteenth take their defaults, so reward_eligible is true.
    ASSERT_TRUE(eighteen) << eighteen.error();
    EXPECT_TRUE(eighteen->reward_eligible);
    EXPECT_EQ(eighteen->slot_key, "work:30");
    auto string_amount = read_task_occurrence(
        std::string(kMinimalOccurrence)
            .replace(std::string(kMinimalOccurrence).find("\"rewardMinor\":2000"), 18, "\"rewardMinor\":\"2000\""));
    ASSERT_FALSE(string_amount);
    // Occurrence amounts are integers, unlike the view's string amounts below, so a string is
    // refused.
    EXPECT_NE(string_amount.error().find("invalid type: string \"2000\", expected i64"), std::string::npos);
}

TEST(TaskRecords, PatchAndTemplateForms)
{
    // An empty object, an empty array and explicit nulls all read as the empty patch.
    for (const char* text : { "{}", "[]", R"({"enabled":null,"template":null})" }) {
        auto patch = task_schedule_patch_from_json_value(nlohmann::json::parse(text));
        ASSERT_TRUE(patch) << text << patch.error();
        EXPECT_EQ(*patch, TaskSchedulePatch {});
    }
    TaskSchedulePatch only_switch { false, std::nullopt };
    // The writer leaves out a missing template instead of writing null.
    EXPECT_EQ(task_schedule_patch_to_json_value(only_switch), nlohmann::json({ { "enabled", false } }));

    auto no_interval = read_task_template(R"({"id":"water","enabled":true,"time":"10:30"})");
    auto null_interval = read_task_template(R"({"id":"water","enabled":true,"time":"10:30","intervalMinutes":null})");
    auto three_values = read_task_template(R"(["water",true,"10:30"])");
    ASSERT_TRUE(no_interval && null_interval && three_values);
    // A missing intervalMinutes, an explicit null and a three-element array all read as the same
    // template, and the writer always writes the null.
    EXPECT_EQ(*no_interval, *null_interval);
    EXPECT_EQ(*no_interval, *three_values);
    EXPECT_EQ(write_task_template_json(*no_interval),
        R"({"id":"water","enabled":true,"time":"10:30","intervalMinutes":null})");
}

TEST(TaskRecords, StoredDailyTasksWithoutLaterKeysReadWithDefaults)
{
    auto tasks = read_daily_tasks(
        R"({"date":"2026-03-02","now":"2026-03-02T01:00:00+00:00","schedule":{"enabled":true,"templates":[]},)"
        R"("tasks":[{"id":"o1","templateId":"water","title":"t","description":"d","time":"09:30",)"
        R"("dueAt":"2026-03-02T01:30:00+00:00","rewardDeadline":"2026-03-02T01:40:00+00:00","status":"pending",)"
        R"("enabled":true,"canComplete":false,"rewardAvailable":true,"reminderEligible":false,"snoozedUntil":null,)"
        R"("rewardGrowth":10,"rewardMinor":"2000","awardedGrowth":0,"awardedMinor":"0"}],"workingDay":true,)"
        R"("remindersAllowed":true,"todayGrowth":0,"todayRewardMinor":"0","completedCount":0})");
    ASSERT_TRUE(tasks) << tasks.error();
    // Missing statistics and notice keys take defaults, as do slotKey, availableAt and canSnooze
    // on each task.
    EXPECT_EQ(tasks->statistics, DailyTaskStatistics {});
    EXPECT_FALSE(tasks->notice);
    ASSERT_EQ(tasks->tasks.size(), 1U);
    EXPECT_EQ(tasks->tasks[0].slot_key, "");
    EXPECT_EQ(tasks->tasks[0].available_at, "");
    EXPECT_FALSE(tasks->tasks[0].can_snooze);
    // Amounts in the view are strings, read and written as they stand.
    EXPECT_EQ(tasks->tasks[0].reward_minor, "2000");
    // The view keeps its instant texts exactly as written.
    EXPECT_NE(write_daily_tasks_json(*tasks).find(R"("dueAt":"2026-03-02T01:30:00+00:00")"), std::string::npos);
    // Reading back the value form gives the same record.
    EXPECT_EQ(*json::read_record<DailyTasks>(daily_tasks_to_json_value(*tasks)), *tasks);

    // Ten elements are refused because the array form of DailyTasks takes eleven.
    auto ten = read_daily_tasks(R"(["2026-03-02","n",{"enabled":true,"templates":[]},[],true,true,0,"0",0,)"
                                R"({"date":"","timeZone":"","completedCount":0,"expiredCount":0,"settledCount":0,)"
                                R"("completionRate":null,"hasLegacyExclusions":false}])");
    ASSERT_FALSE(ten);
    EXPECT_NE(ten.error().find("invalid length 10, expected struct DailyTasks with 11 elements"), std::string::npos);
}

TEST(TaskRecords, ActionResultAndPreviewWriteTheirNestedRecordsInTheSameForm)
{
    TaskActionResult result;
    result.snapshot.now = "2026-03-02T06:32:00+00:00";
    result.tasks.date = "2026-03-02";
    result.tasks.schedule.templates.push_back({ "water", true, "10:30", 30U });
    // Set so that the value form can be checked for a number at the nested path.
    result.tasks.statistics.completion_rate = 50U;
    result.awarded_growth = 10;
    result.awarded_minor = "2000";
    result.notice = "完成";
    std::string text = write_task_action_result_json(result);
    // rfind from position 0 can only match at the start, so the text must begin with the snapshot.
    EXPECT_EQ(text.rfind(R"({"snapshot":{)", 0), 0U);
    // The awards and the notice are written last, in that order.
    EXPECT_NE(text.find(R"(,"awardedGrowth":10,"awardedMinor":"2000","notice":"完成"})"), std::string::npos);
    auto read = read_task_action_result(text);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, result);
    nlohmann::json value = task_action_result_to_json_value(result);
    EXPECT_EQ(value.at("tasks").at("statistics").at("completionRate"), 50);
    EXPECT_EQ(*json::read_record<TaskActionResult>(value), result);
    // Anything after the closing brace makes the read fail.
    EXPECT_FALSE(read_task_action_result(text + "x"));

    // The preview writes the schedule, with enabled false since the result never set it, and then
    // the notice.
    TaskSchedulePreview preview { result.tasks.schedule, "n" };
    EXPECT_EQ(write_schedule_preview_json(preview),
        R"({"schedule":{"enabled":false,"templates":[{"id":"water","enabled":true,"time":"10:30",)"
        R"("intervalMinutes":30}]},"notice":"n"})");
}

// Once its day is over, a result keeps the instant, totals, revision and adoption of its snapshot, the
// task its request acted on, and the awards and notice; the reader takes that form beside the whole one.
TEST(TaskRecords, ActionResultReadsInItsCompactFormBesideTheWholeOne)
{
    TaskActionResult whole;
    whole.snapshot.adopted = true;
    whole.snapshot.revision = 7;
    whole.snapshot.now = "2026-03-02T02:31:00+00:00";
    whole.snapshot.wallet = { "2000", "2500", "500", "2000" };
    whole.snapshot.owned_item_ids = { "skin.lilac", "head.beret" };
    whole.tasks.date = "2026-03-02";
    whole.tasks.now = whole.snapshot.now;
    DailyTask acted;
    acted.id = "a1";
    acted.template_id = "water";
    acted.slot_key = "work:90";
    acted.title = "喝一杯水";
    acted.due_at = "2026-03-02T02:30:00+00:00";
    acted.status = "snoozed";
    acted.enabled = true;
    acted.snoozed_until = "2026-03-02T02:41:00+00:00";
    DailyTask other = acted;
    other.id = "b2";
    other.status = "pending";
    other.snoozed_until.reset();
    whole.tasks.tasks = { other, acted };
    whole.awarded_minor = "0";
    whole.notice = "稍后";

    // Only task a1 is kept, with only some of its keys; owned item ids are not carried into the
    // compact form.
    const CompactTaskActionResult compact = compact_task_action_result(whole, "a1");
    const std::string text = write_compact_task_action_result_json(compact);
    // The task's awardedMinor is empty because acted never set it, while the result-level
    // awardedMinor stays 0.
    EXPECT_EQ(text,
        R"({"snapshot":{"now":"2026-03-02T02:31:00+00:00","adopted":true,"revision":7,"wallet":{"balanceMinor":"2000",)"
        R"("earnedMinor":"2500","spentMinor":"500","taskEarnedMinor":"2000"}},"tasks":{"date":"2026-03-02",)"
        R"("tasks":[{"id":"a1","templateId":"water","slotKey":"work:90","dueAt":"2026-03-02T02:30:00+00:00",)"
        R"("status":"snoozed","enabled":true,"snoozedUntil":"2026-03-02T02:41:00+00:00","awardedGrowth":0,)"
        R"("awardedMinor":""}]},"awardedGrowth":0,"awardedMinor":"0","notice":"稍后"})");

    auto read = read_task_action_result(text);
    ASSERT_TRUE(read) << read.error();
    // The reader flags the compact form, so it can be told apart from a whole result holding the
    // same values.
    EXPECT_TRUE(read->compact);
    EXPECT_EQ(read->snapshot.now, whole.snapshot.now);
    EXPECT_EQ(read->snapshot.wallet, whole.snapshot.wallet);
    EXPECT_EQ(read->snapshot.revision, 7U);
    EXPECT_TRUE(read->snapshot.adopted);
    // Fields the compact form leaves out read back empty.
    EXPECT_TRUE(read->snapshot.owned_item_ids.empty());
    EXPECT_EQ(read->tasks.date, "2026-03-02");
    ASSERT_EQ(read->tasks.tasks.size(), 1U);
    EXPECT_EQ(read->tasks.tasks[0].snoozed_until, acted.snoozed_until);
    EXPECT_EQ(read->tasks.tasks[0].slot_key, "work:90");
    EXPECT_EQ(read->notice, "稍后");
    // Compacting what was read gives the same form again; the whole form still reads whole.
    EXPECT_EQ(compact_task_action_result(*read, "a1"), compact);
    auto again = read_task_action_result(write_task_action_result_json(whole));
    ASSERT_TRUE(again) << again.error();
    // The whole text still reads back equal to the whole result.
    EXPECT_EQ(*again, whole);
    // A result that lacked the acted-on task keeps no task; a compact text with a key of neither form, or
    // with anything after it, is refused.
    EXPECT_TRUE(compact_task_action_result(whole, "c3").tasks.tasks.empty());
    // A key that belongs to neither form makes the compact text fail.
    EXPECT_FALSE(read_task_action_result(text.substr(0, text.size() - 1) + R"(,"extra":1})"));
    EXPECT_FALSE(read_task_action_result(text + "x"));
}

TEST(TaskRecords, StatisticsRecords)
{
    auto stats = read_task_statistics(R"({"date":"2026-03-02","timeZone":"UTC","completedCount":1,"expiredCount":1,)"
                                      R"("settledCount":2,"hasLegacyExclusions":false})");
    ASSERT_TRUE(stats) << stats.error();
    // A missing completionRate reads as an empty optional.
    EXPECT_FALSE(stats->completion_rate);
    // In the array form the sixth element is the rate, and -1 is refused as outside u32.
    auto negative_rate = read_task_statistics(R"(["d","z",0,0,0,-1,false])");
    ASSERT_FALSE(negative_rate);
    EXPECT_NE(negative_rate.error().find("invalid value: integer `-1`, expected u32"), std::string::npos);

    auto evidence = read_statistics_evidence(R"({"version":2,"startedAt":"2026-03-02T01:00:00Z","date":"d",)"
                                             R"("timeZone":"z","expiryEligible":false,"outcome":"odd"})");
    ASSERT_FALSE(evidence);
    // The evidence has no default for legacy, so a text without that key is refused.
    EXPECT_NE(evidence.error().find("missing field `legacy`"), std::string::npos);
}

} // namespace
} // namespace app::task_statistics
