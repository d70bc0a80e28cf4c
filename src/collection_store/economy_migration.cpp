/*
 * Runs the one-time economy catch-up on a loaded state. migrate_economy decides from the economy
 * version and the adoption and achievement fields whether anything is due. It then fills in the
 * achievement start, the default character with its outfit and the starter character grant. Each
 * open occurrence below the current task rule version goes through migrate_occurrence and is
 * saved. migrate_occurrence scans the whole request log for that task's snooze requests and checks
 * each stored reply with proven_snooze_time; the latest proven snooze sets the times, otherwise
 * they fall back to the due time.
 */
#include "collection_store/economy_migration.hpp"

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/record.hpp"
#include "base/time/rfc3339.hpp"
#include "store/adoption.hpp"
#include "store/request_log.hpp"
#include "store/working_time.hpp"
#include "task_statistics/statistics_evidence.hpp"
#include "task_statistics/task_records.hpp"
#include "task_statistics/task_records_json.hpp"
#include "task_statistics/task_tables.hpp"

namespace app::collection_store {

namespace {

using task_statistics::TaskOccurrence;

// A request counts as a snooze of a task only when its payload is exactly the two-element array of
// this tag and the occurrence id.
constexpr char kSnoozeTag[] = "task_snooze";
// Rule version of a migrated task that used its one snooze under the old rules without proof.
constexpr std::uint32_t kUnprovenSnoozeRuleVersion = 3;

bool is_snooze_request_of(const store::Request& request, const TaskOccurrence& occurrence)
{
    // A payload that does not parse is no snooze request at all, so it neither proves a snooze nor
    // marks one as unproven.
    Result<nlohmann::json> payload = json::read_from_text<nlohmann::json>(request.payload);
    return payload && *payload == nlohmann::json::array({ kSnoozeTag, occurrence.id });
}

// The snooze time the request's stored reply proves for `occurrence`, or none when the reply does not
// read, lies outside the proof window or after `t`, or does not show the task snoozed as the current
// rules would have snoozed it.
std::optional<Instant> proven_snooze_time(const store::Request& request, const TaskOccurrence& occurrence, Instant t)
{
    Result<task_statistics::TaskActionResult> result = task_statistics::read_task_action_result(request.result);
    if (!result)
        return std::nullopt;
    Result<Instant> s = parse_rfc3339(result->snapshot.now);
    if (!s)
        return std::nullopt;
    // The snooze must fall between the due time and 1800 seconds after it, and not after T; for a
    // task due at 09:00, a reply stamped 09:31 or 08:59 proves nothing.
    if (*s < occurrence.due_at || occurrence.due_at.plus_seconds(kSnoozeProofWindowSeconds) < *s || t < *s)
        return std::nullopt;
    // The reply must show this task snoozed until exactly s plus 600 seconds, with the same
    // template and due time, all compared as formatted text; for s at 09:10 the entry must say
    // 09:20.
    const std::string until = format_rfc3339_offset(s->plus_seconds(kSnoozeAvailableSeconds));
    const std::string due = format_rfc3339_offset(occurrence.due_at);
    for (const task_statistics::DailyTask& task : result->tasks.tasks) {
        if (task.id == occurrence.id && task.status == task_statistics::kStatusSnoozed && task.snoozed_until == until
            && task.template_id == occurrence.template_id && task.due_at == due)
            return *s;
    }
    return std::nullopt;
}

bool is_closed(const TaskOccurrence& occurrence)
{
    return occurrence.status == task_statistics::kStatusSkipped || occurrence.status == task_statistics::kStatusExpired
        || occurrence.status == task_statistics::kStatusCompleted;
}

void migrate_occurrence(TaskOccurrence& occurrence, const std::vector<store::Request>& requests, Instant t)
{
    occurrence.migrated_at = t;
    bool unproven_request = false;
    const store::Request* proof = nullptr;
    Instant proof_time;
    // Every snooze request for the task is looked at: a failed proof only sets unproven_request,
    // and among several proofs the latest time wins, an equal later one keeping the earlier
    // request.
    for (const store::Request& request : requests) {
        if (!is_snooze_request_of(request, occurrence))
            continue;
        std::optional<Instant> s = proven_snooze_time(request, occurrence, t);
        if (!s) {
            unproven_request = true;
        } else if (proof == nullptr || proof_time < *s) {
            proof = &request;
            proof_time = *s;
        }
    }

    const std::optional<Instant> proven_until
        = proof != nullptr ? std::optional<Instant>(proof_time.plus_seconds(kSnoozeAvailableSeconds)) : std::nullopt;
    // A proof is taken over only when the stored occurrence has no snooze end, or has the one the
    // proof gives; a differing stored end falls to the branch below. With a snooze proven at
    // 09:10, the task is available at 09:20 and its deadline is 09:30.
    if (proof != nullptr && (!occurrence.snoozed_until || occurrence.snoozed_until == proven_until)) {
        occurrence.rule_version = task_statistics::kCurrentTaskRuleVersion;
        occurrence.snooze_count = 1;
        occurrence.snoozed_at = proof_time;
        occurrence.snoozed_until = proven_until;
        occurrence.available_at = proven_until;
        occurrence.deadline = proof_time.plus_seconds(kSnoozeDeadlineSeconds);
        occurrence.snooze_request_id = proof->id;
    } else {
        // Any sign of a snooze counts as the one snooze used under rule version 3: a disagreeing
        // proof, an unproven request, a reminder, a stored snooze end or a snoozed status. With
        // none, the task gets the current rules and no snooze.
        const bool traced = proof != nullptr || unproven_request || occurrence.reminded_at || occurrence.snoozed_until
            || occurrence.status == task_statistics::kStatusSnoozed;
        occurrence.rule_version = traced ? kUnprovenSnoozeRuleVersion : task_statistics::kCurrentTaskRuleVersion;
        occurrence.snooze_count = traced ? 1 : 0;
        occurrence.available_at = occurrence.due_at;
        occurrence.deadline = occurrence.due_at.plus_seconds(kUnsnoozedDeadlineSeconds);
        occurrence.snoozed_until.reset();
        occurrence.snoozed_at.reset();
        occurrence.snooze_request_id.reset();
    }

    // Status follows from T alone: expired once T reaches the deadline, snoozed while a used
    // snooze has not reached its availability time, else pending. In the fallback branch
    // available_at is the due time, so snoozed holds only when T precedes it.
    if (!(t < occurrence.deadline))
        occurrence.status = task_statistics::kStatusExpired;
    else if (occurrence.snooze_count != 0 && t < *occurrence.available_at)
        occurrence.status = task_statistics::kStatusSnoozed;
    else
        occurrence.status = task_statistics::kStatusPending;
}

} // namespace

Result<void> migrate_economy(sql::Connection& connection, store::State& state, Instant now)
{
    // A state below the current version is raised and stops there unless adopted; an adopted state
    // already at the version but without an achievement start is finished; anything else is left
    // alone, which is why a second run changes nothing.
    if (state.economy_version < store::kCurrentEconomyVersion) {
        state.economy_version = store::kCurrentEconomyVersion;
        state.work_coin_cutoff = state.settled_through;
        if (!state.adopted_at)
            return {};
    } else if (state.adopted_at && !state.achievements_start_at) {
        state.economy_version = store::kCurrentEconomyVersion;
        state.work_coin_cutoff = state.settled_through;
    } else {
        return {};
    }

    const Instant t = store::effective_time(state, now);
    state.achievements_start_at = t;
    state.achievement_timezone = state.settings.timezone;
    state.active_character_id = store::kDefaultCharacterId;
    // The default character's saved outfit is replaced by the current one, even if an entry
    // already exists.
    state.equipment_by_character.insert_or_assign(store::kDefaultCharacterId, state.equipment);
    // An existing grant keeps its price and time.
    state.owned.try_emplace(store::kInitialCharacterItemId,
        store::Owned { 0, *state.adopted_at, std::nullopt, store::kInitialSourceKind, std::nullopt });

    APP_ASSIGN_OR_RETURN(std::vector<store::Request> requests, store::load_requests(connection));
    APP_ASSIGN_OR_RETURN(std::vector<TaskOccurrence> occurrences, task_statistics::list_task_occurrences(connection));
    for (TaskOccurrence& occurrence : occurrences) {
        // Closed occurrences (skipped, expired or completed) and those already under the current
        // rules are neither rewritten nor saved; the log is loaded once and scanned again for each
        // occurrence.
        if (occurrence.rule_version >= task_statistics::kCurrentTaskRuleVersion || is_closed(occurrence))
            continue;
        migrate_occurrence(occurrence, requests, t);
        APP_TRY(task_statistics::save_task_occurrence(connection, occurrence));
    }
    return {};
}

} // namespace app::collection_store
