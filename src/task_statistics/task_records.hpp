#pragma once

// The records of the daily care tasks; their two JSON forms are in task_records_json.hpp. Every record is
// declared once with the JSON record library, so the text form (keys in declared order, compact), the value form (a
// generic JSON value, keys sorted) and the readers (object or array form, from text with positions or from a value
// without) all follow the same key table.
//
// Stored records (occurrences, plans, revisions, evidence) hold instants as `Instant` and write them
// ending in "Z"; the view records (DailyTask, DailyTasks) hold ready-made instant texts and money as
// decimal text, exactly as they were written, because stored results are compared byte for byte.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "domain/snapshot.hpp"

namespace app::task_statistics {

inline constexpr char kWaterTemplate[] = "water";
inline constexpr char kLunchTemplate[] = "lunch";
inline constexpr char kStretchTemplate[] = "stretch";

inline constexpr char kStatusPending[] = "pending";
inline constexpr char kStatusSnoozed[] = "snoozed";
inline constexpr char kStatusCompleted[] = "completed";
inline constexpr char kStatusSkipped[] = "skipped";
inline constexpr char kStatusExpired[] = "expired";

// The slot key of occurrences stored before slots existed, and of every slot of a legacy plan.
inline constexpr char kLegacySlotKey[] = "legacy";

struct TaskTemplate {
    std::string id;
    bool enabled = false;
    std::string time; // "HH:MM"
    std::optional<std::uint32_t> interval_minutes; // none: 60 for water, 90 for stretch

    friend bool operator==(const TaskTemplate&, const TaskTemplate&) = default;
};

struct TaskSchedule {
    bool enabled = false;
    std::vector<TaskTemplate> templates;

    friend bool operator==(const TaskSchedule&, const TaskSchedule&) = default;
};

// A change of one part of the schedule; both keys are left out of the written forms when absent.
struct TaskSchedulePatch {
    std::optional<bool> enabled;
    std::optional<TaskTemplate> template_;

    friend bool operator==(const TaskSchedulePatch&, const TaskSchedulePatch&) = default;
};

struct TaskSchedulePreview {
    TaskSchedule schedule;
    std::string notice;

    friend bool operator==(const TaskSchedulePreview&, const TaskSchedulePreview&) = default;
};

struct TaskStatisticsEvidence {
    std::uint32_t version = 1;
    Instant started_at;
    std::string date;
    std::string time_zone;
    bool expiry_eligible = false;
    std::optional<Instant> eligible_since;
    std::optional<Instant> interrupted_at;
    std::optional<std::string> exclusion_reason;
    std::string outcome;
    std::optional<Instant> resolved_at;
    bool legacy = false;

    friend bool operator==(const TaskStatisticsEvidence&, const TaskStatisticsEvidence&) = default;
};

struct TaskOccurrence {
    std::string id;
    std::string template_id;
    std::string slot_key = kLegacySlotKey;
    std::string local_date;
    std::string timezone;
    std::string rule_id;
    Instant due_at;
    Instant deadline;
    Instant created_at;
    std::string status;
    std::optional<Instant> snoozed_until;
    std::optional<Instant> reminded_at;
    std::uint64_t reward_growth = 0;
    std::int64_t reward_minor = 0;
    std::uint64_t awarded_growth = 0;
    std::int64_t awarded_minor = 0;
    std::optional<Instant> completed_at;
    std::optional<std::string> request_id;
    bool reward_eligible = true;
    std::uint64_t completed_seq = 0;
    std::uint32_t rule_version = 0;
    std::optional<Instant> available_at;
    std::uint32_t snooze_count = 0;
    std::optional<Instant> snoozed_at;
    std::optional<Instant> migrated_at;
    std::optional<std::string> snooze_request_id;
    std::optional<TaskStatisticsEvidence> statistics_evidence;

    // The instant from which the task can be done: its availability, else its due time.
    [[nodiscard]] Instant opening_instant() const { return available_at.value_or(due_at); }

    friend bool operator==(const TaskOccurrence&, const TaskOccurrence&) = default;
};

// One half-open work interval of a plan, written as the two-element array [start, end].
struct PlanInterval {
    Instant start;
    Instant end;

    friend bool operator==(const PlanInterval&, const PlanInterval&) = default;
};

struct TaskPlanRevision {
    std::string request_id;
    Instant effective_at;
    TaskTemplate template_;
    std::vector<std::string> retained_slots;
    std::optional<Instant> protected_until;

    friend bool operator==(const TaskPlanRevision&, const TaskPlanRevision&) = default;
};

struct TaskDayPlan {
    std::string local_date;
    std::string timezone;
    std::string rule_id;
    Instant created_at;
    std::vector<PlanInterval> intervals;
    std::vector<TaskTemplate> templates;
    bool legacy = false;
    std::vector<TaskPlanRevision> revisions; // left out of the written forms when empty

    friend bool operator==(const TaskDayPlan&, const TaskDayPlan&) = default;
};

struct DailyTaskStatistics {
    std::string date;
    std::string time_zone;
    std::uint32_t completed_count = 0;
    std::uint32_t expired_count = 0;
    std::uint32_t settled_count = 0;
    std::optional<std::uint32_t> completion_rate;
    bool has_legacy_exclusions = false;

    friend bool operator==(const DailyTaskStatistics&, const DailyTaskStatistics&) = default;
};

struct DailyTask {
    std::string id;
    std::string template_id;
    std::string slot_key;
    std::string title;
    std::string description;
    std::string time;
    std::string due_at;
    std::string reward_deadline;
    std::string available_at;
    std::string expires_at;
    std::uint32_t snooze_count = 0;
    bool can_snooze = false;
    std::uint32_t rule_version = 0;
    std::string status;
    bool enabled = false;
    bool can_complete = false;
    bool reward_available = false;
    bool reminder_eligible = false;
    std::optional<std::string> snoozed_until;
    std::uint64_t reward_growth = 0;
    std::string reward_minor; // decimal text
    std::uint64_t awarded_growth = 0;
    std::string awarded_minor; // decimal text

    friend bool operator==(const DailyTask&, const DailyTask&) = default;
};

struct DailyTasks {
    std::string date;
    std::string now;
    TaskSchedule schedule;
    std::vector<DailyTask> tasks;
    bool working_day = false;
    bool reminders_allowed = false;
    std::uint64_t today_growth = 0;
    std::string today_reward_minor; // decimal text
    std::uint32_t completed_count = 0;
    DailyTaskStatistics statistics;
    std::optional<std::string> notice;

    friend bool operator==(const DailyTasks&, const DailyTasks&) = default;
};

struct TaskActionResult {
    domain::Snapshot snapshot;
    DailyTasks tasks;
    std::uint64_t awarded_growth = 0;
    std::string awarded_minor; // decimal text
    std::string notice;
    // Read from the compact form a stored result takes once its day is over (compact_action_result.hpp):
    // only the fields that form keeps are filled in, the rest stand at their defaults. Never written.
    bool compact = false;

    friend bool operator==(const TaskActionResult&, const TaskActionResult&) = default;
};

} // namespace app::task_statistics
