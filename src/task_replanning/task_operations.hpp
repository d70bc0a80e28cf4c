#pragma once

// The writing operations on today's care tasks: the task list and the reminder mark (which write only
// their catch-up), the three task actions with their rewards, and the two schedule saves with the
// replanning of today. Each runs its own immediate transaction on the caller's connection; the caller
// holds the store lock, is not inside a transaction, and sends its events after the call returns.

#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "sql/database.hpp"
#include "store/state.hpp"
#include "task_statistics/task_records.hpp"

namespace app::task_replanning {

using task_statistics::DailyTasks;
using task_statistics::TaskActionResult;
using task_statistics::TaskSchedule;
using task_statistics::TaskSchedulePatch;

inline constexpr char kClockBehindAction[] = "系统时间早于已记录时间，请恢复时钟后再处理委托。";
inline constexpr char kTaskNotToday[] = "找不到今天的委托，请刷新后再试。";
inline constexpr char kOccurrenceMissing[] = "委托记录缺失。";
inline constexpr char kTaskExpired[] = "这件健康事项已经过期，不能补做或推迟。";
inline constexpr char kTaskNotScheduled[] = "今天不安排这件委托，或提醒已关闭。";
inline constexpr char kUnknownTaskAction[] = "未知委托操作。";
inline constexpr char kCannotSnooze[] = "当前不能推迟：需在有效窗口内，且每项只能推迟一次。";
inline constexpr char kNotYetCompletable[] = "还没到这件委托的完成时间。";

inline constexpr char kNoticeRewarded[] = "收到这份小小的照顾啦，奖励已经放好。";
inline constexpr char kNoticeNoReward[] = "记下啦，照顾自己总是值得的。这次没有追加奖励。";
inline constexpr char kNoticeSnoozed[] = "10分钟后再提醒，之后有10分钟处理；本次不能再次推迟。";
inline constexpr char kNoticeSkipped[] = "这次跳过，不扣成长或余额。";
inline constexpr char kNoticeAlreadyDone[] = "这件委托已经处理，不会重复发放奖励。";

inline constexpr char kScheduleChangedElsewhere[] = "健康关怀规则已在其他页面更新，请重新载入后再保存。";
inline constexpr char kConfigTemplateMissing[] = "健康关怀配置模板缺失。";
inline constexpr char kPlanTemplateMissing[] = "健康关怀日计划模板缺失。";
inline constexpr char kTouchedTaskMoved[] = "已有处理记录的健康事项不能重新安排。";

inline constexpr std::int64_t kSnoozeDelaySeconds = 600;
inline constexpr std::int64_t kSnoozeAnswerSeconds = 1200;
inline constexpr std::uint64_t kDailyGrowthCap = 80;
inline constexpr std::int64_t kDailyCoinCapMinor = 12000;

// Settles, refreshes today's tasks and the health days, and answers the view of today.
[[nodiscard]] Result<DailyTasks> list_daily_tasks(sql::Connection& connection, Instant now);

// Marks the task reminded when today's view shows it reminder-eligible; whether it was marked. The
// settlement and the refresh it ran are committed either way.
[[nodiscard]] Result<bool> mark_task_reminded(sql::Connection& connection, std::string_view id, Instant now);

// "task_complete", "task_snooze" or "task_skip" on one of today's occurrences, in the request frame. A
// repeat within the action's day answers the stored reply byte for byte; a repeat after it, when only
// the compact result is kept, answers the stored awards and notice with the present snapshot and today's
// tasks, and acts on nothing.
[[nodiscard]] Result<TaskActionResult> apply_task_action(sql::Connection& connection, std::string_view kind,
    std::string_view occurrence_id, std::string_view request_id, Instant now);

[[nodiscard]] Result<DailyTasks> save_task_schedule(
    sql::Connection& connection, const TaskSchedule& schedule, std::string_view request_id, Instant now);
[[nodiscard]] Result<DailyTasks> save_task_schedule_patch(sql::Connection& connection, const TaskSchedulePatch& patch,
    const TaskSchedule& expected, std::string_view request_id, Instant now);

// The patched schedule when `expected` is exactly the current one (same order of templates).
[[nodiscard]] Result<TaskSchedule> check_expected_schedule(
    const TaskSchedule& expected, const TaskSchedulePatch& patch, const TaskSchedule& current);

// Gives today's plan a revision for every template whose slots change, and deletes the untouched
// occurrences that no longer fit. Inside the caller's transaction; commits nothing.
[[nodiscard]] Result<void> replan_today(sql::Connection& connection, const store::State& state,
    const TaskSchedule& old_schedule, const TaskSchedule& new_schedule, std::string_view request_id, Instant now);

// Marks the overdue open tasks of templates the save switched back on as reminded at `now`, so the
// reminder card does not bring up what was due while the template was off.
[[nodiscard]] Result<void> quiet_reenabled_templates(sql::Connection& connection, const store::State& state,
    const TaskSchedule& old_schedule, const TaskSchedule& new_schedule, Instant now);

} // namespace app::task_replanning
