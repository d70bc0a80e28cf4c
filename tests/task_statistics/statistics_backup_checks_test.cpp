/*
 * Tests validate_backup_task_statistics on a small in-memory backup view. The view holds one
 * pending occurrence read from JSON, the plan of its date, no requests and schema version 8, and
 * is checked at 03:00Z. The untouched fixture must pass. Each refused case rebuilds the fixture,
 * changes one thing and expects the single shared evidence error, while an older schema without
 * evidence passes.
 */
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/instants.hpp"
#include "task_statistics/statistics_backup_checks.hpp"
#include "task_statistics/task_records_json.hpp"

namespace app::task_statistics {
namespace {

using app::testing::at;

// A pending water occurrence due at 02:30Z with a deadline of 02:40Z, whose evidence is version 1,
// non-legacy and expiry-eligible.
constexpr char kOccurrence[]
    = R"({"id":"occ-water-1","templateId":"water","slotKey":"water@10:30","localDate":"2026-03-02","timezone":"Asia/Shanghai","ruleId":"rule-1","dueAt":"2026-03-02T02:30:00Z","deadline":"2026-03-02T02:40:00Z","createdAt":"2026-03-02T00:00:00Z","status":"pending","snoozedUntil":null,"remindedAt":null,"rewardGrowth":10,"rewardMinor":100,"awardedGrowth":0,"awardedMinor":0,"completedAt":null,"requestId":null,"rewardEligible":true,"completedSeq":0,"ruleVersion":2,"availableAt":"2026-03-02T02:30:00Z","snoozeCount":0,"snoozedAt":null,"migratedAt":null,"snoozeRequestId":null,"statisticsEvidence":{"version":1,"startedAt":"2026-03-02T00:00:00Z","date":"2026-03-02","timeZone":"Asia/Shanghai","expiryEligible":true,"eligibleSince":"2026-03-02T02:30:00Z","interruptedAt":null,"exclusionReason":null,"outcome":"pending","resolvedAt":null,"legacy":false}})";

struct Fixture {
    store::State state;
    std::vector<TaskOccurrence> occurrences;
    std::vector<TaskDayPlan> plans;
    std::vector<store::Request> requests;
    std::uint32_t schema_version = 8;

    Fixture()
    {
        state.adopted_at = at("2026-03-01T00:00:00Z");
        // Statistics start later than adoption; the legacy case measures its offset from this
        // instant.
        state.statistics_started_at = at("2026-03-01T08:00:00Z");
        // Dereferenced without a check, so the constant must parse.
        occurrences.push_back(*read_task_occurrence(kOccurrence));
        TaskDayPlan plan;
        plan.local_date = "2026-03-02";
        plan.timezone = "Asia/Shanghai";
        // Same zone as the occurrence's evidence, which the zone case breaks.
        plan.rule_id = "rule-1";
        plans.push_back(plan);
    }

    Result<void> check() const
    {
        // The check instant, 03:00Z, is after the occurrence's deadline.
        return validate_backup_task_statistics(
            StatisticsBackupView { schema_version, state, occurrences, plans, requests }, at("2026-03-02T03:00:00Z"));
    }
};

TEST(BackupStatisticsCheck, EvidenceThatDoesNotFitIsRefused)
{
    const std::vector<std::pair<const char*, std::function<void(Fixture&)>>> refused {
        { "legacy start one second off",
            [](Fixture& f) {
                auto& e = *f.occurrences[0].statistics_evidence;
                e.legacy = true;
                e.expiry_eligible = false;
                // One second past the statistics start is enough to be refused.
                e.started_at = f.state.statistics_started_at->plus_seconds(1);
                f.occurrences[0].created_at = f.state.statistics_started_at->minus_seconds(10);
            } },
        { "expired resolved off the deadline",
            [](Fixture& f) {
                auto& o = f.occurrences[0];
                o.status = "expired";
                o.statistics_evidence->outcome = "expired";
                // Expired evidence has to resolve at the deadline itself; one second later is
                // refused.
                o.statistics_evidence->resolved_at = o.deadline.plus_seconds(1);
            } },
        { "legacy_unknown outside a legacy evidence",
            [](Fixture& f) {
                auto& o = f.occurrences[0];
                o.status = "skipped";
                o.statistics_evidence->outcome = "excluded";
                // legacy_unknown is refused on evidence whose legacy flag stays false.
                o.statistics_evidence->exclusion_reason = "legacy_unknown";
                o.statistics_evidence->resolved_at = at("2026-03-02T02:35:00Z");
            } },
        { "zone other than the plan's",
            [](Fixture& f) { f.occurrences[0].statistics_evidence->time_zone = "Asia/Tokyo"; } },
        { "no evidence", [](Fixture& f) { f.occurrences[0].statistics_evidence.reset(); } },
        { "no statistics start", [](Fixture& f) { f.state.statistics_started_at.reset(); } },
        { "completed without proof",
            [](Fixture& f) {
                auto& o = f.occurrences[0];
                o.status = "completed";
                o.completed_at = at("2026-03-02T02:35:00Z");
                // The request id names a request the view does not contain, since requests stays
                // empty.
                o.request_id = "done-1";
                o.statistics_evidence->outcome = "completed";
                o.statistics_evidence->resolved_at = o.completed_at;
            } },
    };
    // The baseline must pass, so each refusal below comes from its own change.
    ASSERT_TRUE(Fixture().check()) << Fixture().check().error();
    for (const auto& [name, tamper] : refused) {
        // A fresh fixture for each case, so changes never add up.
        Fixture fixture;
        tamper(fixture);
        auto result = fixture.check();
        ASSERT_FALSE(result) << name;
        EXPECT_EQ(result.error(), "备份校验失败：健康统计证据无效。") << name;
    }
    // Schema 6 and below carry no statistics: nothing is looked at.
    Fixture old;
    old.schema_version = 6;
    old.occurrences[0].statistics_evidence.reset();
    EXPECT_TRUE(old.check());
}

} // namespace
} // namespace app::task_statistics
