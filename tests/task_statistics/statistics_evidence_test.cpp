/*
 * Checks how the statistics evidence on a task occurrence is set when the occurrence is created,
 * and then moved on by finalize passes and by user actions. The fixture opens a composed store and
 * builds a water occurrence due 06:30Z with a 06:40Z deadline under the first rule of an adopted
 * state. create runs init_statistics_evidence before saving, finalize_at runs
 * finalize_task_statistics over all stored rows and reloads one, and switch_template rewrites the
 * stored schedule. Steps in each test run in time order, because every finalize pass starts from
 * what the previous step stored.
 */
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/time/rfc3339.hpp"
#include "store/operation_frame_fixture.hpp"
#include "support/composed_store.hpp"
#include "task_statistics/statistics_evidence.hpp"
#include "task_statistics/task_records_json.hpp"
#include "task_statistics/task_schedule.hpp"
#include "task_statistics/task_tables.hpp"

namespace app::task_statistics {
namespace {

using store::testing::at;
using store::testing::query_text;

// Water due 14:30 on Monday 2026-03-02 in Shanghai (06:30Z), inside the default afternoon work time.
constexpr char kDue[] = "2026-03-02T06:30:00Z";
constexpr char kDeadline[] = "2026-03-02T06:40:00Z";

class StatisticsEvidence : public store::testing::StoreFixture {
protected:
    StatisticsEvidence()
        : StoreFixture(app::testing::open_composed_store)
    {
    }

    // Adopted a day before the due date, so rules[0] is in force all of Monday and finalize passes
    // are not skipped for want of adoption.
    store::State m_state = store::testing::adopted_state(at("2026-03-01T00:00:00Z"));

    // rule_id comes from m_state, so the occurrence points at a rule the finalize pass can find.
    // available_at equal to due_at puts the opening instant at 06:30Z, which the interruption
    // checks below measure against.
    TaskOccurrence task(const std::string& id = "o1", const std::string& template_id = "water")
    {
        TaskOccurrence o;
        o.id = id;
        o.template_id = template_id;
        o.slot_key = "work:240";
        o.local_date = "2026-03-02";
        o.timezone = "Asia/Shanghai";
        o.rule_id = m_state.rules[0].id;
        o.due_at = at(kDue);
        o.deadline = at(kDeadline);
        o.created_at = at("2026-03-02T06:00:00Z");
        o.status = "pending";
        o.reward_growth = 10;
        o.reward_minor = 2000;
        o.rule_version = 2;
        o.available_at = o.due_at;
        return o;
    }

    // A new occurrence stored with its evidence as the refresh gives it at `created`.
    TaskOccurrence create(const TaskOccurrence& o, const char* created)
    {
        TaskOccurrence stored = o;
        // ASSERT macros need a void function, so failures here are recorded with EXPECT and the
        // copy is still returned.
        auto init = init_statistics_evidence(db(), m_state, stored, at(created));
        EXPECT_TRUE(init) << init.error();
        EXPECT_TRUE(save_task_occurrence(db(), stored));
        return stored;
    }

    // The pass updates every stored occurrence; id only picks which one's evidence comes back.
    TaskStatisticsEvidence finalize_at(const char* now, const std::string& id = "o1")
    {
        auto done = finalize_task_statistics(db(), m_state, at(now));
        EXPECT_TRUE(done) << done.error();
        auto stored = load_task_occurrence(db(), id);
        EXPECT_TRUE(stored && *stored && (*stored)->statistics_evidence);
        return *(*stored)->statistics_evidence;
    }

    // Starts from default_task_schedule, so each call also puts every other template back to its
    // default state, not to what an earlier call set.
    void switch_template(const std::string& id, bool enabled)
    {
        TaskSchedule schedule = default_task_schedule(m_state.settings);
        for (TaskTemplate& t : schedule.templates)
            if (t.id == id)
                t.enabled = enabled;
        auto transaction = sql::Transaction::begin_immediate(db());
        ASSERT_TRUE(transaction);
        ASSERT_TRUE(save_task_schedule_rows(*transaction, schedule));
        ASSERT_TRUE(transaction->commit());
    }

    // total_changes() counts rows changed on this connection since it opened; tests only use
    // differences between two reads.
    std::int64_t total_changes() { return std::stoll(query_text(db(), "SELECT total_changes()")); }
};

TEST_F(StatisticsEvidence, ReEnabledTemplateBecomesEligibleAgainAndExpiresAtItsDeadline)
{
    TaskOccurrence o = create(task(), "2026-03-02T06:00:00Z");
    // Created at 06:00Z, before the 06:30Z opening, the evidence is eligible since creation and
    // pending, with no interruption, exclusion or resolution.
    EXPECT_EQ(*o.statistics_evidence,
        (TaskStatisticsEvidence { 1, at("2026-03-02T06:00:00Z"), "2026-03-02", "Asia/Shanghai", true,
            at("2026-03-02T06:00:00Z"), std::nullopt, std::nullopt, "pending", std::nullopt, false }));

    switch_template("water", false);
    // Disabling at 06:10Z, still before opening, drops eligibility and sets the reason without
    // recording an interruption.
    TaskStatisticsEvidence off = finalize_at("2026-03-02T06:10:00Z");
    EXPECT_FALSE(off.expiry_eligible);
    EXPECT_FALSE(off.eligible_since);
    EXPECT_FALSE(off.interrupted_at); // still before the opening instant
    EXPECT_EQ(off.exclusion_reason, "disabled");

    switch_template("water", true);
    // Re-enabling restores eligibility from this pass's instant, 06:20Z, not from creation.
    TaskStatisticsEvidence on = finalize_at("2026-03-02T06:20:00Z");
    EXPECT_TRUE(on.expiry_eligible);
    EXPECT_EQ(on.eligible_since, at("2026-03-02T06:20:00Z"));
    EXPECT_FALSE(on.exclusion_reason);

    // At 07:00Z, past the 06:40Z deadline, the pending evidence settles as expired, with
    // resolved_at set to the deadline rather than to the pass time.
    TaskStatisticsEvidence settled = finalize_at("2026-03-02T07:00:00Z");
    EXPECT_EQ(settled.outcome, "expired");
    EXPECT_EQ(settled.resolved_at, at(kDeadline));
}

TEST_F(StatisticsEvidence, InterruptionAfterOpeningExcludesAsDisabled)
{
    create(task(), "2026-03-02T06:00:00Z");
    switch_template("water", false);
    // Disabled at 06:35Z, five minutes after opening, so the pass records an interruption at its
    // own instant.
    TaskStatisticsEvidence interrupted = finalize_at("2026-03-02T06:35:00Z");
    EXPECT_EQ(interrupted.interrupted_at, at("2026-03-02T06:35:00Z"));
    switch_template("water", true);
    // Re-enabling does not undo the interruption: at 06:45Z, after the deadline, the outcome is
    // excluded as disabled and resolved at the deadline.
    TaskStatisticsEvidence settled = finalize_at("2026-03-02T06:45:00Z");
    EXPECT_EQ(settled.outcome, "excluded");
    EXPECT_EQ(settled.exclusion_reason, "disabled");
    EXPECT_EQ(settled.resolved_at, at(kDeadline));
}

TEST_F(StatisticsEvidence, LateCreationIsInterruptedButACompletionStillCounts)
{
    // Created at 06:35Z, after opening, so the creation itself counts as an interruption and
    // expiry no longer counts for this occurrence.
    TaskOccurrence o = create(task(), "2026-03-02T06:35:00Z");
    EXPECT_EQ(o.statistics_evidence->interrupted_at, at("2026-03-02T06:35:00Z"));
    EXPECT_EQ(o.statistics_evidence->exclusion_reason, "disabled");
    EXPECT_FALSE(o.statistics_evidence->expiry_eligible);

    // A snooze keeps the outcome pending; only the complete action settles it, clearing the
    // exclusion and resolving at the action time.
    apply_action_to_evidence(o, "task_snooze", at("2026-03-02T06:36:00Z"));
    EXPECT_EQ(o.statistics_evidence->outcome, "pending");
    apply_action_to_evidence(o, "task_complete", at("2026-03-02T06:36:00Z"));
    EXPECT_EQ(o.statistics_evidence->outcome, "completed");
    EXPECT_FALSE(o.statistics_evidence->exclusion_reason);
    EXPECT_EQ(o.statistics_evidence->resolved_at, at("2026-03-02T06:36:00Z"));
    apply_action_to_evidence(o, "task_skip", at("2026-03-02T06:37:00Z")); // settled evidence stays
    EXPECT_EQ(o.statistics_evidence->outcome, "completed");
}

TEST_F(StatisticsEvidence, CreatedExpiredIsExcludedBeforeEnable)
{
    TaskOccurrence late = task();
    late.status = "expired";
    late.reward_eligible = false;
    // Created at 07:00Z already expired and not reward eligible, so it is settled at once as
    // excluded before_enable, resolved at creation.
    TaskOccurrence o = create(late, "2026-03-02T07:00:00Z");
    EXPECT_EQ(o.statistics_evidence->outcome, "excluded");
    EXPECT_EQ(o.statistics_evidence->exclusion_reason, "before_enable");
    EXPECT_EQ(o.statistics_evidence->resolved_at, at("2026-03-02T07:00:00Z"));
}

TEST_F(StatisticsEvidence, CompletionNeedsItsRequestRowAsProof)
{
    TaskOccurrence o = create(task(), "2026-03-02T06:00:00Z");
    o.status = "completed";
    o.completed_at = at("2026-03-02T06:32:00Z");
    o.request_id = "req-1";
    ASSERT_TRUE(save_task_occurrence(db(), o));
    // Copied from o after saving, so o2 carries the same evidence and differs only in id, template
    // and request id.
    TaskOccurrence other = o;
    other.id = "o2";
    other.template_id = "stretch";
    other.request_id = "req-2";
    ASSERT_TRUE(save_task_occurrence(db(), other));

    // req-2 is logged with its completion; req-1 is missing.
    TaskActionResult result;
    result.snapshot.now = "2026-03-02T06:32:00+00:00";
    result.tasks.tasks.push_back(DailyTask {});
    result.tasks.tasks[0].id = "o2";
    result.tasks.tasks[0].status = "completed";
    result.tasks.tasks[0].enabled = true;
    // The proof row pairs a task_complete payload naming o2 with a stored result that lists o2 as
    // completed.
    store::testing::execute(db(),
        "INSERT INTO requests(id,payload,result) VALUES('req-2','[\"task_complete\",\"o2\"]','"
            + write_task_action_result_json(result) + "')");

    // o1's req-1 has no requests row, so its completion is excluded. Both completions resolve at
    // completed_at 06:32Z, not at the 06:33Z pass.
    TaskStatisticsEvidence unproven = finalize_at("2026-03-02T06:33:00Z");
    EXPECT_EQ(unproven.outcome, "excluded");
    EXPECT_EQ(unproven.exclusion_reason, "unproven_completion");
    EXPECT_EQ(unproven.resolved_at, at("2026-03-02T06:32:00Z"));
    TaskStatisticsEvidence proven = *(*load_task_occurrence(db(), "o2"))->statistics_evidence;
    EXPECT_EQ(proven.outcome, "completed");
    EXPECT_FALSE(proven.exclusion_reason);
    EXPECT_EQ(proven.resolved_at, at("2026-03-02T06:32:00Z"));
}

TEST_F(StatisticsEvidence, RuleChangeInsideTheWindowMakesItUnavailable)
{
    create(task(), "2026-03-02T06:00:00Z");
    // From 14:35 local the work day ends at 14:00: the due time 14:30 is no longer work time. No refresh
    // runs between that rule's start and the deadline.
    domain::Settings shorter = m_state.settings;
    shorter.work_end = "14:00";
    // The new rule takes effect at 06:35Z, inside the 06:30Z to 06:40Z window. It is only added to
    // m_state, which is where the finalize pass reads its rules from.
    auto rule = store::new_rule(shorter, at("2026-03-02T06:35:00Z"));
    ASSERT_TRUE(rule);
    m_state.rules.push_back(*rule);
    // A single pass at 06:50Z, after the deadline, still sees the rule change and excludes the
    // occurrence instead of expiring it.
    TaskStatisticsEvidence settled = finalize_at("2026-03-02T06:50:00Z");
    EXPECT_EQ(settled.outcome, "excluded");
    EXPECT_EQ(settled.exclusion_reason, "unavailable_window");
    EXPECT_FALSE(settled.expiry_eligible);
    EXPECT_EQ(settled.resolved_at, at(kDeadline));
}

TEST_F(StatisticsEvidence, FinalizingRewritesOnlyChangedRows)
{
    create(task("o1", "water"), "2026-03-02T06:00:00Z");
    create(task("o2", "stretch"), "2026-03-02T06:00:00Z");
    std::int64_t before = total_changes();
    // Both rows already hold the evidence a pass at 06:05Z would compute, so nothing is written.
    finalize_at("2026-03-02T06:05:00Z");
    EXPECT_EQ(total_changes() - before, 0);

    switch_template("stretch", false);
    // Measured after switch_template so the schedule rows it wrote are not counted; only o2's
    // evidence changes, giving exactly one.
    before = total_changes();
    finalize_at("2026-03-02T06:06:00Z", "o2");
    EXPECT_EQ(total_changes() - before, 1);

    // Nothing at all before adoption or with the clock behind.
    m_state.last_clock = at("2026-03-02T08:00:00Z");
    before = total_changes();
    EXPECT_EQ(finalize_at("2026-03-02T07:00:00Z").outcome, "pending");
    EXPECT_EQ(total_changes() - before, 0);
}

TEST_F(StatisticsEvidence, OccurrenceWithoutEvidenceGetsALegacyOne)
{
    TaskOccurrence old = task();
    old.rule_version = 0;
    // Saved with no evidence at all. The pass gives it a legacy one, interrupted at the 06:35Z
    // pass time since that is after opening.
    ASSERT_TRUE(save_task_occurrence(db(), old));
    TaskStatisticsEvidence legacy = finalize_at("2026-03-02T06:35:00Z");
    EXPECT_TRUE(legacy.legacy);
    EXPECT_EQ(legacy.outcome, "pending");
    EXPECT_EQ(legacy.exclusion_reason, "legacy_unknown");
    EXPECT_EQ(legacy.interrupted_at, at("2026-03-02T06:35:00Z"));
    EXPECT_EQ(finalize_at("2026-03-02T06:45:00Z").exclusion_reason, "legacy_unknown"); // kept at the deadline

    // o3 keeps the fixture's rule_version 2, so missing evidence alone makes it legacy. Being
    // skipped, it settles as excluded even at 06:00Z, before its due time.
    TaskOccurrence skipped = task("o3", "stretch");
    skipped.status = "skipped";
    ASSERT_TRUE(save_task_occurrence(db(), skipped));
    TaskStatisticsEvidence excluded = finalize_at("2026-03-02T06:00:00Z", "o3");
    EXPECT_EQ(excluded.outcome, "excluded");
    EXPECT_EQ(excluded.exclusion_reason, "legacy_unknown");
}

TEST(StripStatisticsKeys, RemovesTheKeysAlsoInsideStoredResults)
{
    // One key sits in a nested object, one inside a string value holding JSON text, and one string
    // is not JSON.
    nlohmann::json doc = nlohmann::json::parse(
        R"({"a":{"statistics":1,"b":2},"result":"{\"statisticsEvidence\":3,\"z\":1,\"y\":2}","other":"not json {"})");
    strip_statistics_keys(doc);
    // The rewritten result string comes back re-serialized with its keys sorted, y before z, while
    // the unparsable string is left as it was.
    EXPECT_EQ(doc, nlohmann::json::parse(R"({"a":{"b":2},"result":"{\"y\":2,\"z\":1}","other":"not json {"})"));
}

} // namespace
} // namespace app::task_statistics
