/*
 * Drives refresh_daily_tasks against a composed store and checks what it writes to the day plans
 * and task occurrences. Each test starts from a state adopted the day before and calls the
 * fixture's refresh helper, which wraps one call in its own immediate transaction and reports how
 * many rows changed. The tests then read the tables back through the task readers or through raw
 * SQL over the JSON column. A change count of zero is how a test shows that a refresh did nothing.
 * The helpers save_schedule, occurrence and statuses share the fixture's database and the mutable
 * m_state that every refresh receives.
 */
#include <string>

#include <gtest/gtest.h>

#include "store/operation_frame_fixture.hpp"
#include "support/composed_store.hpp"
#include "task_replanning/task_refresh.hpp"
#include "task_replanning/task_table_health_inputs.hpp"
#include "task_statistics/statistics_evidence.hpp"
#include "task_statistics/task_records_json.hpp"
#include "task_statistics/task_schedule.hpp"
#include "task_statistics/task_tables.hpp"

namespace app::task_replanning {
namespace {

namespace ts = task_statistics;
using store::testing::at;
using store::testing::query_lines;
using store::testing::query_text;

// 2026-03-02 is a Monday; the default settings work 09:00-12:00 and 13:30-18:00 in Shanghai (UTC+8),
// 450 work minutes.
constexpr char kAdoption[] = "2026-03-01T00:00:00Z";
// 14:00 local on the Monday, which is 210 work minutes into the day (180 in the morning plus 30
// after 13:30), the point the slot key work:210 names below.
constexpr char kMonday1400[] = "2026-03-02T06:00:00Z";

class TaskRefresh : public store::testing::StoreFixture {
protected:
    TaskRefresh()
        : StoreFixture(app::testing::open_composed_store)
    {
    }

    // Adopted at midnight UTC the day before, so every Monday refresh falls after adoption; tests
    // change last_clock, swap in an unadopted state, or read rules[0].id from it.
    store::State m_state = store::testing::adopted_state(at(kAdoption));

    // Runs one refresh in its own transaction and returns the rows it changed (SQLite's counter).
    std::int64_t refresh(Instant now)
    {
        // total_changes() counts rows changed on this connection since it opened, so the
        // difference across the transaction is this refresh's writes alone.
        std::int64_t before = std::stoll(query_text(db(), "SELECT total_changes()"));
        auto transaction = sql::Transaction::begin_immediate(db());
        EXPECT_TRUE(transaction) << transaction.error();
        auto done = refresh_daily_tasks(*transaction, m_state, now);
        // EXPECT rather than ASSERT, since fatal assertions cannot be used in a function that
        // returns a value; a failed refresh is reported and a count is still returned.
        EXPECT_TRUE(done) << done.error();
        EXPECT_TRUE(transaction->commit());
        return std::stoll(query_text(db(), "SELECT total_changes()")) - before;
    }

    void save_schedule(bool enabled)
    {
        // Starts from the schedule derived from the current settings and flips only enabled, so
        // templates and times stay those of the default plan.
        ts::TaskSchedule schedule = ts::default_task_schedule(m_state.settings);
        schedule.enabled = enabled;
        auto transaction = sql::Transaction::begin_immediate(db());
        ASSERT_TRUE(transaction);
        // Saved in its own committed transaction so the next refresh, which opens a fresh one,
        // reads the new switch.
        ASSERT_TRUE(ts::save_task_schedule_rows(*transaction, schedule));
        ASSERT_TRUE(transaction->commit());
    }

    ts::TaskOccurrence occurrence(
        const std::string& template_id, const std::string& slot_key, const std::string& date = "2026-03-02")
    {
        // Lists every occurrence of the date and returns the one matching both keys; on a miss it
        // records a non-fatal failure and returns a default occurrence so the caller's later
        // checks still run.
        auto all = ts::list_task_occurrences_of_date(db(), date);
        EXPECT_TRUE(all) << all.error();
        for (const auto& o : *all)
            if (o.template_id == template_id && o.slot_key == slot_key)
                return o;
        ADD_FAILURE() << "no occurrence " << template_id << " " << slot_key;
        return {};
    }

    std::string statuses(const std::string& date = "2026-03-02")
    {
        // One line per occurrence: template, slot, status and eligibility flag; substr(slot_key,6)
        // drops the five-character work: prefix so slots sort numerically (work:30 before
        // work:210), and lunch casts to 0.
        return query_lines(db(),
            "SELECT template_id||' '||slot_key||' '||json_extract(json,'$.status')||' '||"
            "json_extract(json,'$.rewardEligible') FROM task_occurrences WHERE local_date='"
                + date + "' ORDER BY template_id,CAST(substr(slot_key,6) AS INTEGER)");
    }
};

TEST_F(TaskRefresh, FirstRefreshAtTwoInTheAfternoonPlansTheDay)
{
    EXPECT_GT(refresh(at(kMonday1400)), 0);

    auto plan = ts::load_task_day_plan(db(), "2026-03-02");
    ASSERT_TRUE(plan && *plan);
    // The intervals are the two local work spans in UTC, 09:00-12:00 as 01:00-04:00Z and
    // 13:30-18:00 as 05:30-10:00Z; createdAt is the refresh instant, not the start of the day.
    EXPECT_EQ(ts::write_day_plan_json(**plan),
        R"({"localDate":"2026-03-02","timezone":"Asia/Shanghai","ruleId":")" + m_state.rules[0].id
            + R"(","createdAt":"2026-03-02T06:00:00Z","intervals":[["2026-03-02T01:00:00Z","2026-03-02T04:00:00Z"],)"
              R"(["2026-03-02T05:30:00Z","2026-03-02T10:00:00Z"]],"templates":[{"id":"water","enabled":true,)"
              R"("time":"10:30","intervalMinutes":30},{"id":"lunch","enabled":true,"time":"11:30",)"
              R"("intervalMinutes":null},{"id":"stretch","enabled":true,"time":"15:30","intervalMinutes":30}],)"
              R"("legacy":false})");

    // Water and stretch every 30 work minutes (14 each) and lunch: those due before 14:00 expired and
    // not eligible, 14:00 itself and later pending.
    EXPECT_EQ(query_text(db(), "SELECT count(*) FROM task_occurrences"), "29");
    EXPECT_EQ(query_text(db(),
                  "SELECT count(*) FROM task_occurrences WHERE json_extract(json,'$.status')='expired' AND "
                  "json_extract(json,'$.rewardEligible')=0 AND json_extract(json,'$.dueAt')<'2026-03-02T06:00:00Z'"),
        "13"); // 6 water, 6 stretch, lunch
    EXPECT_EQ(query_text(db(),
                  "SELECT count(*) FROM task_occurrences WHERE json_extract(json,'$.status')='pending' AND "
                  "json_extract(json,'$.rewardEligible')=1"),
        "16");

    // Water at work:210 is due exactly at the refresh instant, so it is the first pending water
    // slot.
    ts::TaskOccurrence due_now = occurrence("water", "work:210");
    // 36 characters with '4' at index 14 is the canonical text form of a version-4 UUID, so the id
    // is a random UUID.
    EXPECT_EQ(due_now.id.size(), 36U);
    EXPECT_EQ(due_now.id[14], '4');
    // Starts from the stored occurrence so the id and any field not set below compare equal to
    // themselves, then pins each field the refresh decides.
    ts::TaskOccurrence expected = due_now;
    expected.template_id = "water";
    expected.slot_key = "work:210";
    expected.local_date = "2026-03-02";
    expected.timezone = "Asia/Shanghai";
    expected.rule_id = m_state.rules[0].id;
    expected.due_at = at("2026-03-02T06:00:00Z");
    // Here the deadline is ten minutes after the due time, 06:00Z to 06:10Z.
    expected.deadline = at("2026-03-02T06:10:00Z");
    expected.created_at = at(kMonday1400);
    expected.status = "pending";
    expected.reward_growth = 10;
    expected.reward_minor = 2000;
    expected.awarded_growth = 0;
    expected.awarded_minor = 0;
    expected.reward_eligible = true;
    expected.completed_seq = 0;
    expected.rule_version = 2;
    expected.available_at = expected.due_at;
    expected.snooze_count = 0;
    // Positional evidence fields in the same order as the evidence JSON: version, start, date,
    // zone, expiry eligibility, eligible since, interrupted, exclusion reason, outcome, resolved,
    // legacy.
    expected.statistics_evidence = ts::TaskStatisticsEvidence { 1, at(kMonday1400), "2026-03-02", "Asia/Shanghai", true,
        at(kMonday1400), std::nullopt, std::nullopt, "pending", std::nullopt, false };
    EXPECT_EQ(due_now, expected);

    // Lunch fell due before the 14:00 enable, so it is created already expired: its 15 growth
    // stays on the record, but it is not eligible and its evidence is excluded rather than
    // expired.
    ts::TaskOccurrence morning = occurrence("lunch", "lunch");
    EXPECT_EQ(morning.status, "expired");
    EXPECT_FALSE(morning.reward_eligible);
    EXPECT_EQ(morning.reward_growth, 15U);
    EXPECT_EQ(morning.created_at, at(kMonday1400));
    ASSERT_TRUE(morning.statistics_evidence);
    EXPECT_EQ(morning.statistics_evidence->outcome, "excluded");
    EXPECT_EQ(morning.statistics_evidence->exclusion_reason, "before_enable");
}

TEST_F(TaskRefresh, SecondRefreshAndABackwardClockWriteNothing)
{
    refresh(at(kMonday1400));
    // A repeated refresh at the same instant finds the plan and every occurrence already written.
    EXPECT_EQ(refresh(at(kMonday1400)), 0);
    EXPECT_EQ(refresh(at("2026-03-02T06:05:00Z")), 0); // nothing due, nothing expired, evidence unchanged

    // With last_clock an hour ahead of now, the 07:59:59Z refresh counts as a clock going
    // backwards, so even work:210, whose deadline of 06:10Z has passed, stays pending.
    m_state.last_clock = at("2026-03-02T08:00:00Z");
    EXPECT_EQ(refresh(at("2026-03-02T07:59:59Z")), 0); // a whole hour of deadlines passed, but the clock is behind
    EXPECT_EQ(occurrence("water", "work:210").status, "pending");

    // An unadopted default state makes the refresh write nothing, even for a later day that has no
    // plan.
    store::State before_adoption = store::default_state();
    std::swap(m_state, before_adoption);
    EXPECT_EQ(refresh(at("2026-03-03T06:00:00Z")), 0);
}

TEST_F(TaskRefresh, AnOccurrenceExpiresAtItsDeadlineToTheSecond)
{
    refresh(at(kMonday1400));
    // Water work:240 is due 14:30 local (06:30Z): its deadline is 06:40Z.
    refresh(at("2026-03-02T06:39:59Z"));
    EXPECT_EQ(occurrence("water", "work:240").status, "pending");
    // Exactly at the deadline the task is settled, so reaching the deadline is enough and it does
    // not have to be passed.
    refresh(at("2026-03-02T06:40:00Z"));
    ts::TaskOccurrence expired = occurrence("water", "work:240");
    EXPECT_EQ(expired.status, "expired");
    // Unlike lunch, a task that was open when its deadline arrived keeps its reward eligibility
    // even though it expired.
    EXPECT_TRUE(expired.reward_eligible);
    // The evidence was settled first, while the task was still open: it counts as expired.
    ASSERT_TRUE(expired.statistics_evidence);
    EXPECT_EQ(expired.statistics_evidence->outcome, "expired");
    EXPECT_EQ(expired.statistics_evidence->resolved_at, at("2026-03-02T06:40:00Z"));
}

TEST_F(TaskRefresh, AClosedProgramLeavesEarlierDatesExpiredAtTheirDeadlines)
{
    refresh(at(kMonday1400));
    // The next refresh comes on Wednesday: Monday's open tasks expire, counted at their own deadlines.
    refresh(at("2026-03-04T06:00:00Z"));
    EXPECT_EQ(query_text(db(),
                  "SELECT count(*) FROM task_occurrences WHERE local_date='2026-03-02' AND "
                  "json_extract(json,'$.status')<>'expired'"),
        "0");
    // work:420 is the day's last stretch slot, 17:30 local, the one closest to midnight and still
    // far from the Wednesday refresh.
    ts::TaskOccurrence last = occurrence("stretch", "work:420");
    EXPECT_EQ(last.statistics_evidence->outcome, "expired");
    EXPECT_EQ(last.statistics_evidence->resolved_at, last.deadline);
    // Tuesday was never refreshed, so it has no plan; Wednesday has its own.
    EXPECT_EQ(
        query_lines(db(), "SELECT local_date FROM task_day_plans ORDER BY local_date"), "2026-03-02\n2026-03-04\n");
}

TEST_F(TaskRefresh, HealthDaysReadTheTasksThroughTheTaskReaders)
{
    refresh(at(kMonday1400));
    // Reads through the same database handle, so it sees rows saved after it was built.
    TaskTableHealthInputs inputs(db());
    // Only completed tasks can count for a health day, so only they are read.
    EXPECT_TRUE(inputs.list_occurrences()->empty());
    ts::TaskOccurrence done = occurrence("water", "work:210");
    // Marking one occurrence completed and saving it directly is enough to make it visible to the
    // health reader.
    done.status = "completed";
    done.completed_at = at(kMonday1400);
    ASSERT_TRUE(ts::save_task_occurrence(db(), done));
    auto occurrences = inputs.list_occurrences();
    ASSERT_TRUE(occurrences) << occurrences.error();
    ASSERT_EQ(occurrences->size(), 1U);
    EXPECT_EQ(occurrences->front().id, done.id);
    EXPECT_EQ(occurrences->front().local_date, "2026-03-02");
    auto facts = inputs.load_day_plan("2026-03-02");
    ASSERT_TRUE(facts && *facts);
    // The plan facts carry the plan's zone, rule id and creation instant, and the last field
    // compares as true here.
    EXPECT_EQ(
        **facts, (achievement_store::DayPlanFacts { "Asia/Shanghai", m_state.rules[0].id, at(kMonday1400), true }));
    // A date without a plan reads successfully as an empty optional, not as an error.
    EXPECT_FALSE(*inputs.load_day_plan("2026-03-03"));
}

TEST_F(TaskRefresh, RestDayGetsItsLunchOnly)
{
    // Lunch's 11:30 is still ahead at 10:00 local, so it is pending and eligible.
    refresh(at("2026-03-07T02:00:00Z")); // Saturday 10:00
    auto plan = ts::load_task_day_plan(db(), "2026-03-07");
    ASSERT_TRUE(plan && *plan);
    // A rest day has no work intervals, so no work-minute slots for water or stretch are created.
    EXPECT_TRUE((*plan)->intervals.empty());
    EXPECT_EQ(statuses("2026-03-07"), "lunch lunch pending 1\n");
}

TEST_F(TaskRefresh, NothingIsPlannedWhileTheScheduleIsOff)
{
    save_schedule(false);
    // While the schedule is off, the refresh writes neither a plan nor occurrences; 00:30Z is
    // 08:30 local, before work starts.
    EXPECT_EQ(refresh(at("2026-03-02T00:30:00Z")), 0);
    EXPECT_EQ(query_text(db(), "SELECT count(*) FROM task_day_plans"), "0");

    // Switched on in the afternoon, the day is planned from that moment.
    save_schedule(true);
    refresh(at(kMonday1400));
    // After re-enabling, the plan's creation time is the 14:00 refresh, so earlier slots such as
    // water work:30 (09:30 local) are created expired.
    EXPECT_EQ((*ts::load_task_day_plan(db(), "2026-03-02"))->created_at, at(kMonday1400));
    EXPECT_EQ(occurrence("water", "work:30").status, "expired");

    // Switched off again later that day, the stored plan still stands.
    save_schedule(false);
    // 16 matches the pending count from the 14:00 plan: at 06:05Z no deadline has passed, so each
    // change is one open occurrence rewritten.
    EXPECT_EQ(refresh(at("2026-03-02T06:05:00Z")), 16); // the open tasks are now inactive: evidence "disabled"
    EXPECT_EQ(occurrence("water", "work:210").statistics_evidence->exclusion_reason, "disabled");
}

TEST_F(TaskRefresh, OlderRulesLoseTheirSnoozeEndOnExpiry)
{
    // Two snoozed occurrences on the Sunday that differ only in id, template and rule version;
    // their 02:40Z deadline is more than a day behind the refresh.
    ts::TaskOccurrence base;
    base.template_id = "water";
    base.slot_key = "legacy";
    base.local_date = "2026-03-01";
    base.timezone = "Asia/Shanghai";
    base.due_at = at("2026-03-01T02:30:00Z");
    base.deadline = at("2026-03-01T02:40:00Z");
    base.created_at = base.due_at;
    base.status = "snoozed";
    base.snoozed_until = at("2026-03-01T02:50:00Z");
    ts::TaskOccurrence old_rules = base;
    old_rules.id = "old";
    old_rules.rule_version = 1;
    ts::TaskOccurrence new_rules = base;
    new_rules.id = "new";
    new_rules.template_id = "stretch";
    new_rules.rule_version = 2;
    ASSERT_TRUE(ts::save_task_occurrence(db(), old_rules));
    ASSERT_TRUE(ts::save_task_occurrence(db(), new_rules));

    refresh(at(kMonday1400));
    auto old_after = *ts::load_task_occurrence(db(), "old");
    auto new_after = *ts::load_task_occurrence(db(), "new");
    // Both expire on the Monday refresh, but only the rule-version-1 row has snoozed_until
    // cleared.
    EXPECT_EQ(old_after->status, "expired");
    EXPECT_FALSE(old_after->snoozed_until);
    EXPECT_EQ(new_after->status, "expired");
    EXPECT_TRUE(new_after->snoozed_until);
}

// The operation frame's catch-up step takes the refresh as it stands.
[[maybe_unused]] Result<void> (*const kCatchUpStep)(sql::Transaction&, store::State&, Instant) = &refresh_daily_tasks;

TEST_F(TaskRefresh, AnUnreadableRowFailsTheRefresh)
{
    // A raw row whose JSON lacks templateId and most other fields, pending with a deadline already
    // past at 14:00.
    store::testing::execute(db(),
        "INSERT INTO task_occurrences(id,template_id,local_date,slot_key,json) VALUES('x','water','2026-03-02','s',"
        "'{\"id\":\"x\",\"status\":\"pending\",\"deadline\":\"2026-03-01T00:00:00Z\"}')");
    auto transaction = sql::Transaction::begin_immediate(db());
    ASSERT_TRUE(transaction);
    // Called directly rather than through the helper so the error can be inspected; the
    // transaction is never committed.
    auto done = refresh_daily_tasks(*transaction, m_state, at(kMonday1400));
    ASSERT_FALSE(done);
    // The error names the missing JSON field, so an unreadable row fails the whole refresh instead
    // of being skipped.
    EXPECT_NE(done.error().find("missing field `templateId`"), std::string::npos) << done.error();
}

} // namespace
} // namespace app::task_replanning
