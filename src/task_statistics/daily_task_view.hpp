#pragma once

// Today's care tasks as the pages and the desktop shell see them: every occurrence of today with its
// texts and times and the flags that say what the user may do with it now, the day's totals and
// statistics, and one notice. Computing the view reads and never writes.

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "sql/database.hpp"
#include "store/snapshot_builder.hpp"
#include "store/state.hpp"
#include "task_statistics/task_records.hpp"

namespace app::task_statistics {

inline constexpr char kNoticeClockBehind[] = "系统时间早于已记录时间，委托奖励暂停至时钟恢复。";
inline constexpr char kNoticeRestDay[] = "今天是休息日，不安排委托提醒。";
inline constexpr char kNoticeOutsideWork[]
    = "部分提醒时刻不在今天的实际工作时段内，今天暂停这些委托；可调整后续日期的提醒时间。";
inline constexpr char kTemplateMissing[] = "委托模板缺失。";
inline constexpr const auto& kTaskZoneInvalid = store::kAchievementZoneInvalid;

// The view of today at `now` from the stored occurrences, schedule and the state (read only). Runs
// inside the caller's transaction, after the caller has refreshed today's tasks.
[[nodiscard]] Result<DailyTasks> evaluate_daily_tasks(
    sql::Connection& connection, const store::State& state, Instant now);

} // namespace app::task_statistics
