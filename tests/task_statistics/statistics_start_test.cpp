/*
 * Checks start_task_statistics, which sets statistics_started_at on the state and writes a fresh
 * legacy evidence onto every stored occurrence. The fixture's task builds occurrences with no
 * evidence and no rule version, with a deadline ten minutes after due; save stores one and
 * evidence_of reloads its evidence. The tests compare occurrences due before and after the start
 * instant, check how the start instant is chosen and when adoption matters, and check a stored row
 * that cannot be read.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "store/operation_frame_fixture.hpp"
#include "support/composed_store.hpp"
#include "task_statistics/statistics_start.hpp"
#include "task_statistics/task_records_json.hpp"
#include "task_statistics/task_tables.hpp"

namespace app::task_statistics {
namespace {

using store::testing::at;

// Monday 2026-03-02 in Shanghai with the default schedule (work 09:00-12:00 and 13:30-18:00). The
// statistics start at 14:00 local, 06:00Z.
constexpr char kStart[] = "2026-03-02T06:00:00Z";

class StatisticsStart : public store::testing::StoreFixture {
protected:
    StatisticsStart()
        : StoreFixture(app::testing::open_composed_store)
    {
    }

    store::State m_state = store::testing::adopted_state(at("2026-02-01T00:00:00Z"), 1);

    // An occurrence of the first task rules, as older databases stored it: no evidence, no rule version.
    TaskOccurrence task(const std::string& id, const std::string& template_id, const std::string& slot, const char* due,
        const char* status)
    {
        TaskOccurrence o;
        o.id = id;
        o.template_id = template_id;
        o.slot_key = slot;
        o.local_date = "2026-03-02";
        o.timezone = "Asia/Shanghai";
        o.rule_id = m_state.rules[0].id;
        o.due_at = at(due);
        // 600 seconds, so a task due 02:30Z has its deadline at 02:40Z, well before the 06:00Z
        // start.
        o.deadline = o.due_at.plus_seconds(600);
        // Created before every due time the tests use.
        o.created_at = at("2026-03-02T01:00:00Z");
        o.status = status;
        o.reward_growth = 10;
        o.reward_minor = 2000;
        return o;
    }

    // An ASSERT failure here returns from this helper only; the calling test goes on.
    void save(const TaskOccurrence& o) { ASSERT_TRUE(save_task_occurrence(db(), o)); }

    TaskStatisticsEvidence evidence_of(const std::string& id)
    {
        auto stored = load_task_occurrence(db(), id);
        EXPECT_TRUE(stored && *stored && (*stored)->statistics_evidence) << id;
        return *(*stored)->statistics_evidence;
    }
};

TEST_F(StatisticsStart, TasksDueBeforeTheStartAreLegacyUnknownAndLaterOnesEligible)
{
    // 10:30 and 11:30 lie before 14:00; 15:30 after it.
    save(task("w-open", "water", "a", "2026-03-02T02:30:00Z", "pending"));
    save(task("w-expired", "water", "b", "2026-03-02T02:30:00Z", "expired"));
    save(task("w-skipped", "water", "c", "2026-03-02T02:30:00Z", "skipped"));
    TaskOccurrence unproven = task("l-unproven", "lunch", "a", "2026-03-02T03:30:00Z", "completed");
    unproven.completed_at = at("2026-03-02T03:31:00Z");
    unproven.request_id = "req-missing";
    save(unproven);
    TaskOccurrence proven = task("l-proven", "lunch", "b", "2026-03-02T03:30:00Z", "completed");
    proven.completed_at = at("2026-03-02T03:32:00Z");
    proven.request_id = "req-proof";
    // A proof needs the current task rules (schema 6 on), under which the completion was made.
    proven.rule_version = 2;
    proven.available_at = proven.due_at;
    save(proven);
    TaskActionResult result;
    result.snapshot.now = "2026-03-02T03:32:00+00:00";
    result.tasks.tasks.push_back(DailyTask {});
    result.tasks.tasks[0].id = "l-proven";
    result.tasks.tasks[0].status = "completed";
    result.tasks.tasks[0].enabled = true;
    store::testing::execute(db(),
        "INSERT INTO requests(id,payload,result) VALUES('req-proof','[\"task_complete\",\"l-proven\"]','"
            + write_task_action_result_json(result) + "')");
    save(task("s-later", "stretch", "a", "2026-03-02T07:30:00Z", "pending"));
    // A stale evidence of its own is replaced, not kept.
    TaskOccurrence stale = task("s-stale", "stretch", "b", "2026-03-02T07:30:00Z", "pending");
    stale.statistics_evidence = TaskStatisticsEvidence { 1, at("2026-03-01T00:00:00Z"), "2026-03-01", "UTC", false,
        std::nullopt, std::nullopt, "disabled", "pending", std::nullopt, false };
    save(stale);

    // The fraction of a second is dropped from the start instant.
    auto started = start_task_statistics(db(), m_state, at("2026-03-02T06:00:00.750Z"));
    ASSERT_TRUE(started) << started.error();
    EXPECT_EQ(m_state.statistics_started_at, at(kStart));

    const Instant t = at(kStart);
    struct Case {
        const char* id;
        const char* outcome;
        std::optional<std::string> reason;
        bool eligible;
        std::optional<Instant> interrupted;
        std::optional<Instant> resolved;
    };
    // Rows due before the start are not eligible and are interrupted at the start. Settled ones
    // resolve at the start, except the proven completion, which stays completed and resolves at
    // its own 03:32Z completion. Rows due after the start are eligible from it.
    const std::vector<Case> cases = {
        { "w-open", "pending", "legacy_unknown", false, t, std::nullopt },
        { "w-expired", "excluded", "legacy_unknown", false, t, t },
        { "w-skipped", "excluded", "legacy_unknown", false, t, t },
        { "l-unproven", "excluded", "legacy_unknown", false, t, t },
        { "l-proven", "completed", std::nullopt, false, t, at("2026-03-02T03:32:00Z") },
        { "s-later", "pending", std::nullopt, true, std::nullopt, std::nullopt },
        { "s-stale", "pending", std::nullopt, true, std::nullopt, std::nullopt },
    };
    for (const Case& c : cases) {
        // Adds the occurrence id to any failure reported in this pass of the loop.
        SCOPED_TRACE(c.id);
        TaskStatisticsEvidence e = evidence_of(c.id);
        // Every row, whether due before or after the start, is marked legacy and takes its date
        // and zone from the occurrence.
        EXPECT_TRUE(e.legacy);
        EXPECT_EQ(e.started_at, t);
        EXPECT_EQ(e.date, "2026-03-02");
        EXPECT_EQ(e.time_zone, "Asia/Shanghai");
        EXPECT_EQ(e.outcome, c.outcome);
        EXPECT_EQ(e.exclusion_reason, c.reason);
        EXPECT_EQ(e.expiry_eligible, c.eligible);
        // eligible_since is the start instant exactly when the row is eligible, and empty
        // otherwise.
        EXPECT_EQ(e.eligible_since, c.eligible ? std::optional<Instant>(t) : std::nullopt);
        EXPECT_EQ(e.interrupted_at, c.interrupted);
        EXPECT_EQ(e.resolved_at, c.resolved);
    }
}

TEST_F(StatisticsStart, StartsAtTheLastClockAndOnlyForAnAdoptedState)
{
    // The last clock is later than the instant passed in, so the start uses the last clock.
    m_state.last_clock = at("2026-03-02T07:00:00Z");
    ASSERT_TRUE(start_task_statistics(db(), m_state, at(kStart)));
    EXPECT_EQ(m_state.statistics_started_at, at("2026-03-02T07:00:00Z"));

    // A default state is not adopted, so the start clears the start instant set here but still
    // rewrites the stored rows' evidence.
    store::State fresh = store::default_state();
    fresh.statistics_started_at = at(kStart);
    save(task("w", "water", "a", "2026-03-02T02:30:00Z", "pending"));
    ASSERT_TRUE(start_task_statistics(db(), fresh, at(kStart)));
    EXPECT_FALSE(fresh.statistics_started_at);
    // Without a pet no task is ever active, so none is eligible.
    TaskStatisticsEvidence e = evidence_of("w");
    EXPECT_TRUE(e.legacy);
    EXPECT_FALSE(e.expiry_eligible);
}

TEST_F(StatisticsStart, AStoredOccurrenceThatDoesNotReadStopsTheStart)
{
    // The json column holds only an id, so the row fails to read as an occurrence and the whole
    // start returns that error instead of skipping the row.
    store::testing::execute(db(),
        "INSERT INTO task_occurrences(id,template_id,local_date,slot_key,json) "
        "VALUES('x','water','2026-03-02','a','{\"id\":\"x\"}')");
    auto started = start_task_statistics(db(), m_state, at(kStart));
    ASSERT_FALSE(started);
    EXPECT_NE(started.error().find("missing field"), std::string::npos) << started.error();
}

} // namespace
} // namespace app::task_statistics
