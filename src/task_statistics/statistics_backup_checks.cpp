/*
 * Checks the care-task statistics of an imported backup document. The top level ties the
 * statistics start to adoption and bounds it by now plus an allowance. Each occurrence is then
 * checked against its date's first plan, the allowed outcome and reason names, its time bounds and
 * its status, and a completed one also against the stored result of the request that completed it.
 * Plans and requests are indexed once up front.
 */
#include "task_statistics/statistics_backup_checks.hpp"

#include <array>
#include <map>
#include <string>
#include <string_view>

#include "task_statistics/task_records_json.hpp"
#include "task_statistics/task_schedule.hpp"

namespace app::task_statistics {

namespace {

// Every upper time bound below is now plus these 300 seconds.
constexpr std::int64_t kClockAllowanceSeconds = 300;

// The one failure text used by every check in this file. Only a stored result that does not read
// fails with another message.
tl::unexpected<std::string> invalid()
{
    return fail(std::string(kStatisticsEvidenceInvalid));
}

template<std::size_t N> bool one_of(std::string_view value, const std::array<std::string_view, N>& allowed)
{
    for (std::string_view listed : allowed) {
        if (listed == value)
            return true;
    }
    return false;
}

// The first plan of each date and the first request of each id, looked up once for the whole document
// so that its check grows with its size and not with the size squared: a document may hold 150,000
// occurrences and as many requests.
struct FirstRecords {
    // Keys are views into the backup's strings, so these maps must not outlive the backup. emplace
    // keeps the first of duplicate keys.
    std::map<std::string_view, const TaskDayPlan*> plans;
    std::map<std::string_view, const store::Request*> requests;

    explicit FirstRecords(const StatisticsBackupView& backup)
    {
        for (const TaskDayPlan& plan : backup.day_plans)
            plans.emplace(plan.local_date, &plan);
        for (const store::Request& request : backup.requests)
            requests.emplace(request.id, &request);
    }
    template<typename T> static const T* find(const std::map<std::string_view, const T*>& in, std::string_view key)
    {
        const auto found = in.find(key);
        return found == in.end() ? nullptr : found->second;
    }
};

Result<void> check_completion(
    const FirstRecords& first, const TaskOccurrence& occurrence, const TaskStatisticsEvidence& evidence)
{
    // A completion counts only under rule version 2 or later and inside its half-open window. The
    // evidence must resolve at the completion instant with no exclusion reason, and the occurrence
    // must carry a request id.
    if (occurrence.status != "completed" || occurrence.rule_version < 2 || !occurrence.completed_at
        || evidence.resolved_at != occurrence.completed_at || *occurrence.completed_at < occurrence.opening_instant()
        || *occurrence.completed_at >= occurrence.deadline || evidence.exclusion_reason || !occurrence.request_id)
        return invalid();
    const store::Request* request = FirstRecords::find(first.requests, *occurrence.request_id);
    if (request == nullptr)
        return invalid();
    // A stored result that does not read fails with the reader's message rather than the evidence
    // text.
    APP_ASSIGN_OR_RETURN(TaskActionResult result, read_task_action_result(request->result));
    // The stored result must list this occurrence as completed and enabled.
    for (const DailyTask& task : result.tasks.tasks) {
        if (task.id == occurrence.id && task.status == "completed" && task.enabled)
            return {};
    }
    return invalid();
}

Result<void> check_occurrence(
    const StatisticsBackupView& backup, const FirstRecords& first, const TaskOccurrence& occurrence, Instant limit)
{
    const std::optional<Instant>& started = backup.state.statistics_started_at;
    if (!occurrence.statistics_evidence)
        return invalid();
    const TaskStatisticsEvidence& evidence = *occurrence.statistics_evidence;
    // The plan is looked up by the occurrence's date, and the evidence must repeat that plan's
    // date and zone.
    const TaskDayPlan* plan = FirstRecords::find(first.plans, occurrence.local_date);
    if (plan == nullptr || evidence.version != 1 || evidence.date != plan->local_date
        || evidence.time_zone != plan->timezone)
        return invalid();
    // The start must lie between the occurrence's creation and the limit, and not before the
    // statistics start.
    if (evidence.started_at < occurrence.created_at || evidence.started_at > limit || !started
        || evidence.started_at < *started)
        return invalid();
    // Legacy evidence starts exactly at the statistics start; other evidence starts exactly at the
    // occurrence's creation.
    if (evidence.legacy ? evidence.started_at != *started : evidence.started_at != occurrence.created_at)
        return invalid();
    if (!one_of(evidence.outcome, std::array<std::string_view, 4> { "pending", "expired", "excluded", "completed" }))
        return invalid();
    // The reason legacy_unknown is accepted only on legacy evidence.
    if (evidence.exclusion_reason
        && !one_of(*evidence.exclusion_reason,
            std::array<std::string_view, 5> {
                "disabled", "cancelled", "before_enable", "unavailable_window", "unproven_completion" })
        && !(evidence.legacy && *evidence.exclusion_reason == "legacy_unknown"))
        return invalid();
    if (evidence.interrupted_at && (*evidence.interrupted_at < evidence.started_at || *evidence.interrupted_at > limit))
        return invalid();
    // Eligibility must begin between the evidence start and the opening, and not past the limit.
    if (evidence.eligible_since
        && (*evidence.eligible_since < evidence.started_at || *evidence.eligible_since > occurrence.opening_instant()
            || *evidence.eligible_since > limit))
        return invalid();
    // Only the pending outcome lacks a resolution instant. Comparing the two booleans rejects both
    // a resolved pending outcome and an unresolved final one.
    if ((evidence.resolved_at && *evidence.resolved_at > limit)
        || evidence.resolved_at.has_value() == (evidence.outcome == "pending"))
        return invalid();
    // Legacy evidence started after the due instant cannot be eligible to expire.
    if (evidence.legacy && occurrence.due_at < evidence.started_at && evidence.expiry_eligible)
        return invalid();
    // Expiry eligibility needs a recorded eligibility start, no interruption and a reward-eligible
    // occurrence.
    if (evidence.expiry_eligible
        && (evidence.interrupted_at || !evidence.eligible_since || !occurrence.reward_eligible))
        return invalid();

    if (evidence.outcome == "pending") {
        if (occurrence.status != "pending" && occurrence.status != "snoozed")
            return invalid();
    } else if (evidence.outcome == "expired") {
        // An expired outcome must resolve exactly at the deadline.
        if (occurrence.status != "expired" || !evidence.expiry_eligible || evidence.resolved_at != occurrence.deadline
            || evidence.exclusion_reason || !occurrence.reward_eligible)
            return invalid();
    } else if (evidence.outcome == "excluded") {
        if ((occurrence.status != "expired" && occurrence.status != "skipped" && occurrence.status != "completed")
            || !evidence.exclusion_reason)
            return invalid();
    } else {
        // The outcome list check above leaves completed as the only remaining case.
        APP_TRY(check_completion(first, occurrence, evidence));
    }
    return {};
}

} // namespace

Result<void> validate_backup_task_statistics(const StatisticsBackupView& backup, Instant now)
{
    // Documents of schema 6 and below carry no statistics.
    if (backup.schema_version <= 6)
        return {};
    const Instant limit = now.plus_seconds(kClockAllowanceSeconds);
    const store::State& state = backup.state;
    // The statistics start and the adoption must be both present or both absent.
    if (state.statistics_started_at.has_value() != state.adopted_at.has_value())
        return invalid();
    if (state.statistics_started_at
        && (*state.statistics_started_at < *state.adopted_at || *state.statistics_started_at > limit))
        return invalid();
    const FirstRecords first(backup);
    for (const TaskOccurrence& occurrence : backup.occurrences)
        APP_TRY(check_occurrence(backup, first, occurrence, limit));
    return {};
}

} // namespace app::task_statistics
