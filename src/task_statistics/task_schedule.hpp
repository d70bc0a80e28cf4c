#pragma once

// The three care templates, the schedule the user edits, its default, checks and patches, and its two
// tables `task_config` and `task_templates`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "domain/settings.hpp"
#include "sql/database.hpp"
#include "task_statistics/task_records.hpp"

namespace app::task_statistics {

inline constexpr char kUnknownTemplate[] = "未知委托。";
inline constexpr char kScheduleNeedsThree[] = "需要保留喝水、午餐、活动三项委托。";
inline constexpr char kTemplateIdInvalid[] = "委托标识重复或无效。";
inline constexpr char kIntervalOutOfRange[] = "喝水和活动间隔需为15至240分钟。";
inline constexpr char kPatchNeedsOnePart[] = "每次只能修改健康关怀总开关或一项固定规则。";
inline constexpr char kPatchTemplateUnknown[] = "健康关怀规则标识无效。";
inline constexpr char kOutsideWorkHoursSuffix[] = "的提醒时间需在工作时段内，请调整时间或关闭此项。";
inline constexpr char kPreviewNotice[]
    = "仅在排班工作日的工作时段主动提醒。到点后10分钟内可完成或推迟一次；推迟10分钟后再给10分钟处理，"
      "等待期间不可提前完成。过期不可补做。";

inline constexpr std::uint32_t kMinIntervalMinutes = 15;
inline constexpr std::uint32_t kMaxIntervalMinutes = 240;

// What is fixed about a template id.
struct TaskTemplateInfo {
    std::string_view title;
    std::string_view description;
    std::uint64_t reward_growth = 0;
    std::int64_t reward_minor = 0;
};

// The facts of water, lunch or stretch; "未知委托。" for any other id.
[[nodiscard]] Result<TaskTemplateInfo> task_template_info(std::string_view template_id);

// The interval a template is laid out with: its own, else 60 for water and 90 for every other id.
// Lunch has no interval; callers do not ask for it.
std::uint32_t effective_interval_minutes(const TaskTemplate& task_template);

// The schedule in force while none was saved: water 10:30 every 30 min, lunch half an hour before the
// break starts (11:30 when the break start does not read), stretch 15:30 every 30 min, all on.
TaskSchedule default_task_schedule(const domain::Settings& settings);

// Exactly water, lunch and stretch once each, valid times, water and stretch intervals in 15..240.
[[nodiscard]] Result<void> validate_task_schedule(const TaskSchedule& schedule);

// The schedule with exactly one part replaced, validated.
[[nodiscard]] Result<TaskSchedule> apply_task_schedule_patch(TaskSchedulePatch patch, TaskSchedule schedule);

// Validates, then (when the schedule is on) requires an enabled lunch time inside the working periods.
[[nodiscard]] Result<void> check_task_times_in_work_hours(
    const TaskSchedule& schedule, const domain::Settings& settings);

// Same id, switch and time bytes, and the same interval (both none or both equal).
bool task_templates_equal(const TaskTemplate& a, const TaskTemplate& b);
// Element by element, in order; callers compare the lengths first.
bool task_templates_equal(const std::vector<TaskTemplate>& a, const std::vector<TaskTemplate>& b);
bool find_equal_template(const TaskTemplate& task_template, const std::vector<TaskTemplate>& templates);

// The master switch of the saved schedule, or none when none was ever saved.
[[nodiscard]] Result<std::optional<bool>> query_task_config_enabled(sql::Connection& connection);
// The saved schedule (templates water, lunch, stretch), none when none was saved, or the validation's
// text when the stored rows no longer make a valid schedule.
[[nodiscard]] Result<std::optional<TaskSchedule>> load_task_schedule(sql::Connection& connection);
// The saved schedule, else the default for `settings`.
[[nodiscard]] Result<TaskSchedule> schedule_in_force(sql::Connection& connection, const domain::Settings& settings);
// Validates and writes the schedule inside the caller's transaction; each template row's revision grows.
[[nodiscard]] Result<void> save_task_schedule_rows(sql::Transaction& transaction, const TaskSchedule& schedule);

} // namespace app::task_statistics
