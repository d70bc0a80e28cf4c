#pragma once

// The records of the daily care tasks and their two JSON forms. Every record is declared once with the
// JSON record library, so the text form (keys in declared order, compact), the value form (a generic
// JSON value, keys sorted) and the readers (object or array form, from text with positions or from a
// value without) all follow the same key table.
//
// Stored records (occurrences, plans, revisions, evidence) hold instants as `Instant` and write them
// ending in "Z"; the view records (DailyTask, DailyTasks) hold ready-made instant texts and money as
// decimal text, exactly as they were written, because stored results are compared byte for byte.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/record.hpp"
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
std::string default_slot_key();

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

    friend bool operator==(const TaskActionResult&, const TaskActionResult&) = default;
};

// Record declarations (found by the JSON record library through argument-dependent lookup).
const json::RecordDecl<TaskTemplate>& json_record(json::Tag<TaskTemplate>);
const json::RecordDecl<TaskSchedule>& json_record(json::Tag<TaskSchedule>);
const json::RecordDecl<TaskSchedulePatch>& json_record(json::Tag<TaskSchedulePatch>);
const json::RecordDecl<TaskSchedulePreview>& json_record(json::Tag<TaskSchedulePreview>);
const json::RecordDecl<TaskStatisticsEvidence>& json_record(json::Tag<TaskStatisticsEvidence>);
const json::RecordDecl<TaskOccurrence>& json_record(json::Tag<TaskOccurrence>);
const json::RecordDecl<TaskPlanRevision>& json_record(json::Tag<TaskPlanRevision>);
const json::RecordDecl<TaskDayPlan>& json_record(json::Tag<TaskDayPlan>);
const json::RecordDecl<DailyTaskStatistics>& json_record(json::Tag<DailyTaskStatistics>);
const json::RecordDecl<DailyTask>& json_record(json::Tag<DailyTask>);
const json::RecordDecl<DailyTasks>& json_record(json::Tag<DailyTasks>);
const json::RecordDecl<TaskActionResult>& json_record(json::Tag<TaskActionResult>);

// Text writers (compact, declared key order) and value writers (keys in ascending byte order).
std::string write_task_template_json(const TaskTemplate& record);
std::string write_task_schedule_json(const TaskSchedule& record);
std::string write_schedule_preview_json(const TaskSchedulePreview& record);
std::string write_task_occurrence_json(const TaskOccurrence& record);
std::string write_day_plan_json(const TaskDayPlan& record);
std::string write_plan_revision_json(const TaskPlanRevision& record);
std::string write_daily_task_json(const DailyTask& record);
std::string write_daily_tasks_json(const DailyTasks& record);
std::string write_task_statistics_json(const DailyTaskStatistics& record);
std::string write_statistics_evidence_json(const TaskStatisticsEvidence& record);
std::string write_task_action_result_json(const TaskActionResult& record);

nlohmann::json task_template_to_json_value(const TaskTemplate& record);
nlohmann::json task_schedule_to_json_value(const TaskSchedule& record);
nlohmann::json task_schedule_patch_to_json_value(const TaskSchedulePatch& record);
nlohmann::json task_occurrence_to_json_value(const TaskOccurrence& record);
nlohmann::json day_plan_to_json_value(const TaskDayPlan& record);
nlohmann::json plan_revision_to_json_value(const TaskPlanRevision& record);
nlohmann::json daily_task_to_json_value(const DailyTask& record);
nlohmann::json daily_tasks_to_json_value(const DailyTasks& record);
nlohmann::json task_statistics_to_json_value(const DailyTaskStatistics& record);
nlohmann::json statistics_evidence_to_json_value(const TaskStatisticsEvidence& record);
nlohmann::json task_action_result_to_json_value(const TaskActionResult& record);

// Readers of one whole JSON text (errors with line and column).
[[nodiscard]] Result<TaskTemplate> read_task_template(std::string_view text);
[[nodiscard]] Result<TaskSchedule> read_task_schedule(std::string_view text);
[[nodiscard]] Result<TaskOccurrence> read_task_occurrence(std::string_view text);
[[nodiscard]] Result<TaskDayPlan> read_day_plan(std::string_view text);
[[nodiscard]] Result<TaskPlanRevision> read_plan_revision(std::string_view text);
[[nodiscard]] Result<DailyTask> read_daily_task(std::string_view text);
[[nodiscard]] Result<DailyTasks> read_daily_tasks(std::string_view text);
[[nodiscard]] Result<DailyTaskStatistics> read_task_statistics(std::string_view text);
[[nodiscard]] Result<TaskStatisticsEvidence> read_statistics_evidence(std::string_view text);
[[nodiscard]] Result<TaskActionResult> read_task_action_result(std::string_view text);

// Readers of a parsed JSON value (command arguments, stored request payloads; errors without position).
[[nodiscard]] Result<TaskTemplate> task_template_from_json_value(const nlohmann::json& value);
[[nodiscard]] Result<TaskSchedule> task_schedule_from_json_value(const nlohmann::json& value);
[[nodiscard]] Result<TaskSchedulePatch> task_schedule_patch_from_json_value(const nlohmann::json& value);
// The schedule element of a stored request payload (null when the payload had no such element; null
// then fails as a value of the wrong kind).
[[nodiscard]] Result<TaskSchedule> task_schedule_from_stored_value(const nlohmann::json& value);
[[nodiscard]] Result<TaskSchedulePatch> task_schedule_patch_from_stored_value(const nlohmann::json& value);

} // namespace app::task_statistics
