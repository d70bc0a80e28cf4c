#pragma once

// The two JSON forms of the care-task records (see task_records.hpp), both following each record's one
// key table.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json/record.hpp"
#include "base/result.hpp"
#include "domain/snapshot_json.hpp"
#include "task_statistics/task_records.hpp"

namespace app::task_statistics {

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
// Accepts the whole form and the compact form that a stored result takes once its day is over
// (compact_action_result.hpp); a text that is neither fails with the whole form's message.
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
