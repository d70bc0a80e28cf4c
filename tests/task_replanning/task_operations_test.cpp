/*
 * Drives the daily task operations end to end against a composed store. These operations list a
 * day's tasks, complete, snooze and skip them, mark reminders and save schedules that replan the
 * current day. The TaskOperations fixture stores a state adopted at kAdoption and offers helpers
 * that list the view, find a task by template and slot, apply an action under a request id and
 * edit stored state. Successful actions are logged by request id with their reply, and the tests
 * check replays, reuse under another action and the compaction of stored replies on a later day.
 * Replanning swaps in settings whose break ends at 13:00.
 */
#include <map>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "store/operation_frame_fixture.hpp"
#include "store/request_id.hpp"
#include "store/wallet_ledger.hpp"
#include "support/composed_store.hpp"
#include "task_replanning/task_operations.hpp"
#include "task_replanning/task_refresh.hpp"
#include "task_statistics/action_result_compaction.hpp"
#include "task_statistics/compact_action_result.hpp"
#include "task_statistics/daily_task_view.hpp"
#include "task_statistics/statistics_evidence.hpp"
#include "task_statistics/task_lookups.hpp"
#include "task_statistics/task_records_json.hpp"
#include "task_statistics/task_schedule.hpp"
#include "task_statistics/task_tables.hpp"

namespace app::task_replanning {
namespace {

namespace ts = task_statistics;
using store::testing::at;
using store::testing::query_lines;
using store::testing::query_text;

// 2026-03-02 is a Monday in Shanghai (UTC+8); the default settings work 09:00-12:00 and 13:30-18:00.
// Water and stretch are laid out every 30 work minutes, so both have a task due at 10:30 (work:90).
constexpr char kAdoption[] = "2026-03-01T00:00:00Z";
// These are 09:00 and 10:30 in Shanghai (UTC+8), written as UTC instants.
constexpr char kMonday0900[] = "2026-03-02T01:00:00Z";
constexpr char kMonday1030[] = "2026-03-02T02:30:00Z";

class TaskOperations : public store::testing::StoreFixture {
protected:
    TaskOperations()
        : StoreFixture(app::testing::open_composed_store)
    {
    }

    void SetUp() override
    {
        StoreFixture::SetUp();
        // Every test starts with the schedule adopted the day before Monday, so Monday's tasks are
        // enabled.
        store(store::testing::adopted_state(at(kAdoption)));
    }

    ts::DailyTasks list(const char* when)
    {
        // Listing writes as well as reads: it fills the day's occurrences, and a later day's first
        // look compacts stored replies. On failure an empty view is returned so the test can go
        // on.
        auto view = list_daily_tasks(db(), at(when));
        EXPECT_TRUE(view) << view.error();
        return view ? *view : ts::DailyTasks {};
    }

    static const ts::DailyTask& task(
        const ts::DailyTasks& view, const std::string& template_id, const std::string& slot)
    {
        for (const ts::DailyTask& t : view.tasks)
            if (t.template_id == template_id && t.slot_key == slot)
                return t;
        // A failed lookup still returns a reference, to a static empty task, so callers keep
        // running after the recorded failure.
        static const ts::DailyTask none;
        ADD_FAILURE() << "no task " << template_id << " " << slot;
        return none;
    }

    // The kind string is passed through as given, so unknown kinds reach apply_task_action and are
    // refused there.
    Result<TaskActionResult> action(const char* kind, const std::string& id, const char* request, const char* when)
    {
        return apply_task_action(db(), kind, id, request, at(when));
    }

    void edit_state(const std::function<void(store::State&)>& change)
    {
        // Loading, changing and storing the state in one helper lets a test alter a field such as
        // last_clock or task_growth and keep the rest.
        auto state = store::load_state(db());
        ASSERT_TRUE(state) << state.error();
        change(*state);
        store(*state);
    }

    std::string water_slots()
    {
        // Lists water occurrences as "slot dueAt status" ordered by due time, read straight from
        // the stored JSON.
        return query_lines(db(),
            "SELECT slot_key||' '||json_extract(json,'$.dueAt')||' '||json_extract(json,'$.status') FROM "
            "task_occurrences WHERE template_id='water' ORDER BY json_extract(json,'$.dueAt')");
    }
};

TEST_F(TaskOperations, TheViewListsTodayAndOpensTheWindowAtTheDueTime)
{
    ts::DailyTasks view = list(kMonday1030);
    EXPECT_EQ(view.date, "2026-03-02");
    EXPECT_EQ(view.now, "2026-03-02T02:30:00+00:00");
    EXPECT_TRUE(view.working_day);
    EXPECT_TRUE(view.reminders_allowed);
    EXPECT_FALSE(view.notice);
    // 450 work minutes (180 + 270) hold water and stretch at work:30 through work:420, 14 each,
    // plus one lunch: 29 tasks.
    EXPECT_EQ(view.tasks.size(), 29U);
    // Same due time: stretch before water.
    for (std::size_t i = 1; i < view.tasks.size(); ++i) {
        if (view.tasks[i].template_id == "water" && view.tasks[i].slot_key == "work:90") {
            EXPECT_EQ(
                view.tasks[i - 1].template_id + " " + view.tasks[i - 1].due_at, "stretch " + view.tasks[i].due_at);
        }
    }

    const ts::DailyTask& water = task(view, "water", "work:90");
    EXPECT_EQ(water.title, "喝一杯水");
    EXPECT_EQ(water.time, "10:30");
    EXPECT_EQ(water.due_at, "2026-03-02T02:30:00+00:00");
    // The reward deadline is the due time plus ten minutes, and without a snooze the task expires
    // at that deadline.
    EXPECT_EQ(water.reward_deadline, "2026-03-02T02:40:00+00:00");
    EXPECT_EQ(water.expires_at, water.reward_deadline);
    EXPECT_EQ(water.available_at, water.due_at);
    EXPECT_TRUE(water.can_complete);
    EXPECT_TRUE(water.can_snooze);
    EXPECT_TRUE(water.reward_available);
    EXPECT_TRUE(water.reminder_eligible);
    EXPECT_EQ(water.reward_minor, "2000");

    // The deadline is exclusive: 02:39:59 still completes, while 02:40:00 already finds the task
    // expired.
    EXPECT_TRUE(task(list("2026-03-02T02:39:59Z"), "water", "work:90").can_complete);
    const ts::DailyTask closed = task(list("2026-03-02T02:40:00Z"), "water", "work:90");
    EXPECT_FALSE(closed.can_complete);
    EXPECT_EQ(closed.status, "expired");
}

TEST_F(TaskOperations, NoticesFollowTheirPrecedence)
{
    // The first look writes Monday's tasks before the stored clock is moved.
    list(kMonday0900);
    // A clock behind the last working time wins even on a rest day.
    edit_state([](store::State& s) { s.last_clock = at("2026-03-07T05:00:00Z"); });
    ts::DailyTasks behind = list("2026-03-07T04:00:00Z");
    EXPECT_EQ(behind.notice, ts::kNoticeClockBehind);
    EXPECT_FALSE(behind.reminders_allowed);
    for (const ts::DailyTask& t : behind.tasks)
        EXPECT_FALSE(t.can_complete || t.can_snooze || t.reward_available || t.reminder_eligible);

    edit_state([](store::State& s) { s.last_clock = at("2026-03-02T01:00:00Z"); });
    // With the clock back in order, the Saturday shows as a rest day.
    EXPECT_EQ(list("2026-03-07T04:00:00Z").notice, ts::kNoticeRestDay); // Saturday

    // Lunch at 12:30 falls into the break 12:00-13:30. Such a schedule can only have been stored
    // under other work hours, so it is written directly.
    ts::TaskSchedule schedule = ts::default_task_schedule(store::default_state().settings);
    // templates[1] is lunch in the default schedule, as the lookup below confirms.
    schedule.templates[1].time = "12:30";
    {
        // The rows go in through the table helper in their own immediate transaction rather than
        // through a schedule save.
        auto transaction = sql::Transaction::begin_immediate(db());
        ASSERT_TRUE(transaction);
        ASSERT_TRUE(ts::save_task_schedule_rows(*transaction, schedule));
        ASSERT_TRUE(transaction->commit());
    }
    ts::DailyTasks tuesday = list("2026-03-09T01:00:00Z");
    EXPECT_EQ(tuesday.notice, ts::kNoticeOutsideWork);
    EXPECT_EQ(task(tuesday, "lunch", "lunch").time, "12:30");
    // 04:30Z is 12:30 local, inside the break, so even at its due time lunch can't be completed.
    EXPECT_FALSE(task(list("2026-03-09T04:30:00Z"), "lunch", "lunch").can_complete);
}

TEST_F(TaskOperations, BeforeAdoptionNothingIsEnabledAndTheDayRests)
{
    // The default state has no adoption and replaces the state SetUp stored.
    store(store::default_state());
    ts::DailyTasks view = list(kMonday1030);
    EXPECT_FALSE(view.working_day);
    EXPECT_EQ(view.notice, ts::kNoticeRestDay);
    EXPECT_TRUE(view.tasks.empty());
}

TEST_F(TaskOperations, SnoozeCountsFromTheWholeSecondAndWorksOnce)
{
    ts::DailyTasks view = list(kMonday0900);
    const std::string id = task(view, "water", "work:60").id; // due 10:00
    // The .400 fraction is dropped before the ten-minute snooze is added: 02:07:30 + 10 min =
    // 02:17:30. The reward deadline moves ten minutes past that, to 02:27:30.
    auto snoozed = action("task_snooze", id, "s1", "2026-03-02T02:07:30.400Z");
    ASSERT_TRUE(snoozed) << snoozed.error();
    EXPECT_EQ(snoozed->notice, kNoticeSnoozed);
    const ts::DailyTask& t = task(snoozed->tasks, "water", "work:60");
    EXPECT_EQ(t.status, "snoozed");
    EXPECT_EQ(t.snoozed_until, "2026-03-02T02:17:30+00:00");
    EXPECT_EQ(t.available_at, "2026-03-02T02:17:30+00:00");
    EXPECT_EQ(t.reward_deadline, "2026-03-02T02:27:30+00:00");
    EXPECT_FALSE(t.can_complete);

    auto again = action("task_snooze", id, "s2", "2026-03-02T02:18:00Z");
    EXPECT_EQ(again.error(), kCannotSnooze);
    auto early = action("task_complete", id, "c1", "2026-03-02T02:17:29Z");
    EXPECT_EQ(early.error(), kNotYetCompletable);
    auto done = action("task_complete", id, "c2", "2026-03-02T02:17:30Z");
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(done->awarded_growth, 10U);
    // Only the two successful requests are logged, each with its action name and task id; the
    // refused s2 and c1 left no record.
    EXPECT_EQ(request_log(), "c2 [\"task_complete\",\"" + id + "\"]\ns1 [\"task_snooze\",\"" + id + "\"]\n");
}

TEST_F(TaskOperations, CompletionsGrantWithinTheDailyCaps)
{
    ts::DailyTasks view = list(kMonday0900);
    // Earlier completions of the day already paid 11000 minor units and 75 points.
    auto paid = ts::load_task_occurrence(db(), task(view, "lunch", "lunch").id);
    // Writing 11000 onto the lunch occurrence counts toward the day's paid total without a wallet
    // entry, as the single entry below shows.
    ASSERT_TRUE(paid && *paid);
    (*paid)->awarded_minor = 11000;
    ASSERT_TRUE(ts::save_task_occurrence(db(), **paid));
    edit_state([](store::State& s) { s.task_growth["2026-03-02"] = 75; });

    const std::string water = task(view, "water", "work:90").id;
    auto first = action("task_complete", water, "c1", kMonday1030);
    ASSERT_TRUE(first) << first.error();
    // Water's completion is worth 10 growth and 2000 minor units, but the caps let through only 5
    // and 1000, bringing the day to 80 and 12000. The following completion therefore gets nothing.
    EXPECT_EQ(first->awarded_growth, 5U);
    EXPECT_EQ(first->awarded_minor, "1000");
    EXPECT_EQ(first->notice, kNoticeRewarded);
    EXPECT_EQ(first->tasks.today_growth, 80U);
    EXPECT_EQ(first->tasks.today_reward_minor, "12000");
    EXPECT_EQ(first->tasks.completed_count, 1U);
    EXPECT_EQ(query_lines(db(), "SELECT kind||' '||amount||' '||description||' '||day_key FROM wallet_entries"),
        "task_reward 1000 日常陪伴 · 喝一杯水 2026-03-02\n");
    auto state = store::load_state(db());
    ASSERT_TRUE(state);
    // The balance holds only this entry's 1000; the 11000 written onto the lunch occurrence never
    // reached the wallet.
    EXPECT_EQ(state->balance, 1000);
    EXPECT_EQ(state->earned, 1000);
    EXPECT_EQ(state->task_earned, 1000);

    auto second = action("task_complete", task(view, "stretch", "work:90").id, "c2", "2026-03-02T02:31:00Z");
    ASSERT_TRUE(second) << second.error();
    EXPECT_EQ(second->awarded_growth, 0U);
    EXPECT_EQ(second->awarded_minor, "0");
    EXPECT_EQ(second->notice, kNoticeNoReward);
    EXPECT_EQ(query_text(db(), "SELECT count(*) FROM wallet_entries"), "1");
    // Both completions take a completion sequence number, rewarded or not.
    EXPECT_EQ(query_text(db(),
                  "SELECT group_concat(json_extract(json,'$.completedSeq')) FROM task_occurrences WHERE "
                  "json_extract(json,'$.status')='completed' ORDER BY 1"),
        "1,2");

    // A replay answers the first reply byte for byte and writes nothing; another action under the same
    // id is refused; completing again under a new id grants nothing.
    std::string before = stored_state();
    // Even at a later time, the replay answers c1's original reply.
    auto replay = action("task_complete", water, "c1", "2026-03-02T02:35:00Z");
    ASSERT_TRUE(replay);
    EXPECT_EQ(ts::write_task_action_result_json(*replay), ts::write_task_action_result_json(*first));
    EXPECT_EQ(action("task_skip", water, "c1", kMonday1030).error(), store::kRequestIdReused);
    auto repeat = action("task_complete", water, "c3", "2026-03-02T02:35:00Z");
    ASSERT_TRUE(repeat) << repeat.error();
    EXPECT_EQ(repeat->notice, kNoticeAlreadyDone);
    EXPECT_EQ(repeat->awarded_minor, "0");
    EXPECT_EQ(query_text(db(), "SELECT count(*) FROM wallet_entries"), "1");
}

// A task action keeps its whole reply while its day lasts, so a repeat answers it byte for byte; the
// day's first look the next morning keeps only what the readers of stored results read. A repeat
// after that acts on nothing and answers the stored awards and notice with the present state.
TEST_F(TaskOperations, AnActionsWholeReplyIsKeptForItsDayAndOnlyWhatIsReadAfter)
{
    ts::DailyTasks view = list(kMonday0900);
    const std::string water = task(view, "water", "work:90").id;
    // The three requests cover complete, snooze and skip, so compaction is checked for each kind.
    const std::string stretch = task(view, "stretch", "work:90").id;
    const std::string later = task(view, "water", "work:420").id;
    auto completed = action("task_complete", water, "c1", kMonday1030);
    ASSERT_TRUE(completed) << completed.error();
    ASSERT_TRUE(action("task_snooze", stretch, "s1", "2026-03-02T02:31:00Z"));
    ASSERT_TRUE(action("task_skip", later, "k1", "2026-03-02T02:32:00Z"));
    const std::string whole_rows
        = "SELECT id||' '||(length(result)>" + std::to_string(ts::kWholeResultMinBytes) + ") FROM requests ORDER BY id";

    // The rest of Monday: looks and repeats find the whole replies.
    list("2026-03-02T09:00:00Z");
    auto same_day = action("task_complete", water, "c1", "2026-03-02T09:00:00Z");
    ASSERT_TRUE(same_day) << same_day.error();
    EXPECT_EQ(ts::write_task_action_result_json(*same_day), ts::write_task_action_result_json(*completed));
    EXPECT_EQ(query_lines(db(), whole_rows.c_str()), "c1 1\nk1 1\ns1 1\n");
    // The whole replies are kept to compute the expected compact forms after Tuesday's look.
    std::map<std::string, ts::TaskActionResult> whole;
    for (const char* id : { "c1", "k1", "s1" }) {
        auto read = ts::read_task_action_result(
            query_text(db(), (std::string("SELECT result FROM requests WHERE id='") + id + "'").c_str()));
        ASSERT_TRUE(read) << read.error();
        whole[id] = *read;
    }

    // Tuesday's first look: each result is the compact form of the whole one, of the task it acted on.
    list("2026-03-03T01:00:00Z");
    const std::pair<const char*, std::string> acted[] = { { "c1", water }, { "k1", later }, { "s1", stretch } };
    for (const auto& [id, occurrence] : acted) {
        const std::string stored
            = query_text(db(), (std::string("SELECT result FROM requests WHERE id='") + id + "'").c_str());
        EXPECT_EQ(
            stored, ts::write_compact_task_action_result_json(ts::compact_task_action_result(whole[id], occurrence)));
        // Every compact reply fits within 1024 bytes.
        EXPECT_LE(stored.size(), 1024U) << id;
    }
    // Compacting again, or another morning, changes nothing.
    const std::string compacted = query_lines(db(), "SELECT id||' '||result FROM requests ORDER BY id");
    {
        auto transaction = sql::Transaction::begin_immediate(db());
        ASSERT_TRUE(transaction);
        // A direct compaction run whose cutoff day lies after all these requests must leave the
        // compact results untouched.
        ASSERT_TRUE(ts::compact_past_action_results(db(), "2026-03-09"));
        ASSERT_TRUE(transaction->commit());
    }
    list("2026-03-04T01:00:00Z");
    EXPECT_EQ(query_lines(db(), "SELECT id||' '||result FROM requests ORDER BY id"), compacted);
    // The completion is still proven by its compact result.
    auto occurrence = ts::load_task_occurrence(db(), water);
    ASSERT_TRUE(occurrence && *occurrence);
    // The compact result still carries enough for completion_is_proven to confirm the stored
    // completion.
    EXPECT_EQ(ts::completion_is_proven(db(), **occurrence), Result<bool>(true));

    // A repeat on Wednesday: the stored awards and notice, Wednesday's state and tasks; nothing else.
    const std::string paid = ledger();
    auto repeated = action("task_complete", water, "c1", "2026-03-04T02:00:00Z");
    ASSERT_TRUE(repeated) << repeated.error();
    EXPECT_EQ(repeated->awarded_growth, completed->awarded_growth);
    EXPECT_EQ(repeated->awarded_minor, completed->awarded_minor);
    EXPECT_EQ(repeated->notice, completed->notice);
    // The reply to the repeat is a full reply, not the compact stored form.
    EXPECT_FALSE(repeated->compact);
    EXPECT_EQ(repeated->snapshot.now, "2026-03-04T02:00:00+00:00");
    EXPECT_EQ(repeated->snapshot.wallet.balance_minor, completed->snapshot.wallet.balance_minor);
    EXPECT_EQ(repeated->tasks.date, "2026-03-04");
    // Wednesday is a working day with the same default layout, so it lists as many tasks as
    // Monday.
    EXPECT_EQ(repeated->tasks.tasks.size(), view.tasks.size());
    // Repeating the skip answers its stored skipped notice without acting again.
    auto skipped = action("task_skip", later, "k1", "2026-03-04T02:00:00Z");
    ASSERT_TRUE(skipped) << skipped.error();
    EXPECT_EQ(skipped->notice, kNoticeSkipped);
    EXPECT_EQ(action("task_skip", water, "c1", "2026-03-04T02:00:00Z").error(), store::kRequestIdReused);
    // Neither repeat touched the wallet ledger or the stored replies.
    EXPECT_EQ(ledger(), paid);
    EXPECT_EQ(query_lines(db(), "SELECT id||' '||result FROM requests ORDER BY id"), compacted);
}

TEST_F(TaskOperations, RefusalsLeaveNothingBehind)
{
    ts::DailyTasks view = list(kMonday0900);
    // Due 09:30 with a ten-minute reward window, it expired at 09:40, well before 10:30.
    const std::string expired = task(view, "water", "work:30").id; // due 09:30
    for (const char* kind : { "task_complete", "task_snooze", "task_skip" })
        EXPECT_EQ(action(kind, expired, "r1", kMonday1030).error(), kTaskExpired) << kind;
    EXPECT_EQ(action("task_complete", "nope", "r1", kMonday1030).error(), kTaskNotToday);
    EXPECT_EQ(action("task_complete", expired, "bad/id", kMonday1030).error(), store::kInvalidRequestId);
    // An unknown action name on a live task is refused as such.
    EXPECT_EQ(action("task_poke", task(view, "water", "work:90").id, "r1", kMonday1030).error(), kUnknownTaskAction);
    // A pending task may be skipped before it is due, but never on a rest day.
    EXPECT_EQ(action("task_skip", task(view, "water", "work:420").id, "r2", kMonday1030)->notice, kNoticeSkipped);
    // Only r2 was logged: each refused request left no record, so r1 could be used again after
    // every refusal.
    EXPECT_EQ(request_log(), "r2 [\"task_skip\",\"" + task(view, "water", "work:420").id + "\"]\n");

    // A stored clock of 11:00 local, after the 10:30 action time, makes the clock behind and the
    // action is refused.
    edit_state([](store::State& s) { s.last_clock = at("2026-03-02T03:00:00Z"); });
    EXPECT_EQ(
        action("task_complete", task(view, "water", "work:90").id, "r3", kMonday1030).error(), kClockBehindAction);
}

TEST_F(TaskOperations, MarkRemindedOncePerAvailability)
{
    ts::DailyTasks view = list(kMonday0900);
    const std::string id = task(view, "water", "work:90").id;
    // Before the due time there is nothing to remind of. At the due time the first mark succeeds,
    // and a second mark for the same availability reports false.
    EXPECT_FALSE(*mark_task_reminded(db(), id, at("2026-03-02T02:29:59Z")));
    EXPECT_TRUE(*mark_task_reminded(db(), id, at(kMonday1030)));
    EXPECT_FALSE(*mark_task_reminded(db(), id, at("2026-03-02T02:31:00Z")));
    EXPECT_FALSE(task(list("2026-03-02T02:31:00Z"), "water", "work:90").reminder_eligible);
    // A snooze opens a new availability, reminded again when it comes.
    ASSERT_TRUE(action("task_snooze", id, "s1", "2026-03-02T02:32:00Z"));
    EXPECT_FALSE(task(list("2026-03-02T02:41:59Z"), "water", "work:90").reminder_eligible);
    EXPECT_TRUE(task(list("2026-03-02T02:42:00Z"), "water", "work:90").reminder_eligible);
}

// Work 09:00-12:00 and 13:00-18:00 (the break ends at 13:00 here), water every 30 work minutes.
class Replanning : public TaskOperations {
protected:
    // Calls StoreFixture::SetUp directly, skipping TaskOperations::SetUp, so only this adopted
    // state is stored.
    void SetUp() override
    {
        StoreFixture::SetUp();
        store::State state = store::default_state();
        state.settings.break_end = "13:00";
        store::State adopted = store::testing::adopted_state(at(kAdoption));
        adopted.settings = state.settings;
        // The rule is built from the changed settings so that the day's work hours follow the
        // 13:00 break end.
        auto rule = store::new_rule(adopted.settings, at(kAdoption));
        ASSERT_TRUE(rule) << rule.error();
        adopted.rules = { *rule };
        store(adopted);
    }

    ts::TaskSchedule current()
    {
        // Reads the schedule in force under the stored settings, the schedule a save or patch
        // starts from.
        auto schedule = ts::schedule_in_force(db(), store::load_state(db())->settings);
        EXPECT_TRUE(schedule);
        return *schedule;
    }
};

TEST_F(Replanning, WaterEveryHourAtTenThirtyFiveKeepsTheMorningAndMovesTheRest)
{
    // The first look lays out Monday under the old 30-minute water schedule.
    list(kMonday0900);
    ts::TaskSchedule hourly = current();
    hourly.templates[0].interval_minutes = 60;
    // Saving at 10:35 keeps the water slots already due and protects until 10:40, which equals the
    // end of work:90's reward window.
    auto saved = save_task_schedule(db(), hourly, "save-1", at("2026-03-02T02:35:00Z"));
    ASSERT_TRUE(saved) << saved.error();

    auto plan = ts::load_task_day_plan(db(), "2026-03-02");
    ASSERT_TRUE(plan && *plan);
    ASSERT_EQ((*plan)->revisions.size(), 1U);
    const ts::TaskPlanRevision& revision = (*plan)->revisions[0];
    EXPECT_EQ(revision.request_id, "save-1");
    EXPECT_EQ(revision.effective_at, at("2026-03-02T02:35:00Z"));
    EXPECT_EQ(revision.retained_slots, (std::vector<std::string> { "work:30", "work:60", "work:90" }));
    EXPECT_EQ(revision.protected_until, at("2026-03-02T02:40:00Z"));
    // After 10:40 the 60-minute layout takes over: work:120 at 11:00, then work:180 on 13:00
    // because the morning ends at minute 180, through work:420 at 17:00. work:480 would fall at
    // 18:00 and is dropped.
    EXPECT_EQ(water_slots(),
        "work:30 2026-03-02T01:30:00Z expired\n"
        "work:60 2026-03-02T02:00:00Z expired\n"
        "work:90 2026-03-02T02:30:00Z pending\n"
        "work:120 2026-03-02T03:00:00Z pending\n"
        "work:180 2026-03-02T05:00:00Z pending\n"
        "work:240 2026-03-02T06:00:00Z pending\n"
        "work:300 2026-03-02T07:00:00Z pending\n"
        "work:360 2026-03-02T08:00:00Z pending\n"
        "work:420 2026-03-02T09:00:00Z pending\n");
    EXPECT_EQ(saved->tasks.size(), 9U + 1U + 15U); // water, lunch, stretch every 30 of 480 work minutes

    // A later refresh finds every slot filled; the same request replays; another schedule under the
    // same id is refused.
    std::int64_t before = std::stoll(query_text(db(), "SELECT total_changes()"));
    auto transaction = sql::Transaction::begin_immediate(db());
    auto state = store::load_state(db());
    ASSERT_TRUE(refresh_daily_tasks(*transaction, *state, at("2026-03-02T02:36:00Z")));
    ASSERT_TRUE(transaction->commit());
    EXPECT_EQ(std::stoll(query_text(db(), "SELECT total_changes()")), before);
    auto replay = save_task_schedule(db(), hourly, "save-1", at("2026-03-02T02:37:00Z"));
    ASSERT_TRUE(replay);
    // The replay answers the stored reply of save-1 unchanged.
    EXPECT_EQ(ts::write_daily_tasks_json(*replay), ts::write_daily_tasks_json(*saved));
    ts::TaskSchedule other = hourly;
    other.templates[0].interval_minutes = 90;
    EXPECT_EQ(save_task_schedule(db(), other, "save-1", at("2026-03-02T02:37:00Z")).error(), store::kRequestIdReused);
}

TEST_F(Replanning, APatchMustNameTheStoredScheduleInItsOrder)
{
    list(kMonday0900);
    ts::TaskSchedule expected = current();
    ts::TaskSchedulePatch patch;
    // The patch names the schedule it expects to be stored. Any difference from it, even just the
    // order of templates, refuses the save before anything is logged.
    patch.enabled = false;
    ts::TaskSchedule reordered = expected;
    std::swap(reordered.templates[0], reordered.templates[2]);
    EXPECT_EQ(
        save_task_schedule_patch(db(), patch, reordered, "p1", at(kMonday1030)).error(), kScheduleChangedElsewhere);
    ts::TaskSchedule no_interval = expected;
    no_interval.templates[0].interval_minutes.reset();
    EXPECT_EQ(
        save_task_schedule_patch(db(), patch, no_interval, "p1", at(kMonday1030)).error(), kScheduleChangedElsewhere);
    EXPECT_EQ(request_log(), "");

    auto off = save_task_schedule_patch(db(), patch, expected, "p1", at(kMonday1030));
    ASSERT_TRUE(off) << off.error();
    EXPECT_FALSE(off->schedule.enabled);
    EXPECT_FALSE(task(*off, "water", "work:90").enabled);

    // Switching back on at 10:45 quiets what came due meanwhile: reminded at the save.
    ts::TaskSchedulePatch on;
    on.enabled = true;
    // The expected schedule for this patch is the disabled one just saved.
    auto back = save_task_schedule_patch(db(), on, off->schedule, "p2", at("2026-03-02T02:45:00Z"));
    ASSERT_TRUE(back) << back.error();
    auto water = ts::load_task_occurrence(db(), task(*back, "water", "work:90").id);
    ASSERT_TRUE(water && *water);
    // Expired at 10:40, it stays expired but is marked reminded all the same.
    EXPECT_EQ((*water)->status, "expired");
    EXPECT_EQ((*water)->reminded_at, at("2026-03-02T02:45:00Z"));
    auto later = ts::load_task_occurrence(db(), task(*back, "water", "work:420").id);
    // work:420, due at 17:00, is not yet due and stays unreminded.
    EXPECT_FALSE((*later)->reminded_at);
}

} // namespace
} // namespace app::task_replanning
