#pragma once

// The statistics evidence of care tasks: started when an occurrence is created, updated by every
// refresh while the task is open, and resolved once, to "completed", "expired" or "excluded" with a
// reason. A task counts as expired only when it was seen eligible from before it opened and nothing
// since showed it unavailable, so a user is never counted against for a task they could not do.

#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "domain/schedule.hpp"
#include "sql/database.hpp"
#include "store/state.hpp"
#include "task_statistics/task_records.hpp"

namespace app::task_statistics {

inline constexpr char kOutcomePending[] = "pending";
inline constexpr char kOutcomeCompleted[] = "completed";
inline constexpr char kOutcomeExpired[] = "expired";
inline constexpr char kOutcomeExcluded[] = "excluded";

inline constexpr char kReasonBeforeEnable[] = "before_enable";
inline constexpr char kReasonDisabled[] = "disabled";
inline constexpr char kReasonLegacyUnknown[] = "legacy_unknown";
inline constexpr char kReasonCancelled[] = "cancelled";
inline constexpr char kReasonUnprovenCompletion[] = "unproven_completion";
inline constexpr char kReasonUnavailableWindow[] = "unavailable_window";

inline constexpr std::uint32_t kEvidenceVersion = 1;
// Occurrences made under the current task rules (deadlines, snoozing, rewards).
inline constexpr std::uint32_t kCurrentTaskRuleVersion = 2;

// Whether dueAt lies in one of the half-open work intervals.
bool due_within_intervals(const std::vector<domain::WorkInterval>& intervals, const TaskOccurrence& occurrence);

// Adopted, schedule and template on, and under the rule in force at `t`, `t` on the task's own local
// day with its due time inside that day's work time.
[[nodiscard]] Result<bool> template_active_at(
    const store::State& state, const TaskSchedule& schedule, const TaskOccurrence& occurrence, Instant t);
// Active at the opening instant, at the last second before `end` and at every rule start in between.
[[nodiscard]] Result<bool> window_stayed_available(
    const store::State& state, const TaskSchedule& schedule, const TaskOccurrence& occurrence, Instant end);
// Whether the request log proves the completion: a "task_complete" request of this occurrence whose
// stored result shows it completed at exactly its completion instant.
[[nodiscard]] Result<bool> completion_is_proven(sql::Connection& connection, const TaskOccurrence& occurrence);

[[nodiscard]] Result<TaskStatisticsEvidence> evaluate_statistics_evidence(
    sql::Connection& connection, const store::State& state, const TaskOccurrence& occurrence, Instant t, bool legacy);
// Gives a new occurrence its evidence, evaluated at `now`; the caller saves the occurrence.
[[nodiscard]] Result<void> init_statistics_evidence(
    sql::Connection& connection, const store::State& state, TaskOccurrence& occurrence, Instant now);
// "task_complete" and "task_skip" settle a pending evidence at `now`; anything else changes nothing.
void apply_action_to_evidence(TaskOccurrence& occurrence, std::string_view tag, Instant now);
// Brings every occurrence with pending or missing evidence up to `now`, saving only those whose text
// changed. Does nothing before adoption or while the clock runs behind `last_clock`.
[[nodiscard]] Result<void> finalize_task_statistics(
    sql::Connection& connection, const store::State& state, Instant now);
// Removes the statistics keys from a backup document written for a schema before they existed,
// also inside stored request results held as JSON text.
void strip_statistics_keys(nlohmann::json& value);

} // namespace app::task_statistics
