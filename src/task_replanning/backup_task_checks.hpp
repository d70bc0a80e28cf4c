#pragma once

// The care tasks' part of the checks of an imported backup: the day plans with their in-day revisions,
// every occurrence with its deadline, snooze and reward, the task reward rows of the ledger, the
// per-day task growth, and the stored results of the task actions. Each replays the rules the live
// operations follow and requires the document to agree with the replay exactly.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "store/entry.hpp"
#include "store/request_log.hpp"
#include "store/state.hpp"
#include "task_statistics/task_records.hpp"

namespace app::task_replanning {

inline constexpr char kTaskBackupInvalid[] = "备份校验失败：委托实例、奖励流水或成长记录不一致。";
inline constexpr char kPlanRevisionMismatch[] = "备份校验失败：健康关怀日内修订与保存记录不一致。";
inline constexpr char kTaskEvidenceInvalid[] = "备份校验失败：健康期限或推迟证据无效。";

// What of a backup document the care-task checks read.
struct TaskBackupView {
    std::uint32_t schema_version = 0;
    const store::State& state;
    const std::optional<task_statistics::TaskSchedule>& schedule;
    const std::vector<task_statistics::TaskOccurrence>& occurrences;
    const std::vector<task_statistics::TaskDayPlan>& day_plans;
    const std::vector<store::Entry>& entries;
    const std::vector<store::Request>& requests;
};

// Replays the in-day revisions of one day plan: each must follow the one before, change the layout of
// the template it names, agree with the schedule save that produced it (request, reply time, date,
// schedule) and keep exactly the slots that were due, done or protected by then. Fails with
// "备份校验失败：健康关怀日内修订与保存记录不一致。", or the text of the layout, the schedule check, the
// JSON reader or the date parser.
[[nodiscard]] Result<void> verify_day_plan_revisions(
    const TaskBackupView& backup, const task_statistics::TaskDayPlan& plan, Instant now);

// The deadline, availability, snooze and migration fields of one occurrence against the rules of its
// rule version; a snooze must be proven by its stored request and reply. Fails with
// "备份校验失败：健康期限或推迟证据无效。", or the text of the JSON reader or the date parser.
[[nodiscard]] Result<void> validate_backup_task_evidence(
    const TaskBackupView& backup, const task_statistics::TaskOccurrence& occurrence, Instant now);

// The first request whose id is the occurrence's snooze request id; none without one.
const store::Request* find_snooze_request(
    const std::vector<store::Request>& requests, const task_statistics::TaskOccurrence& occurrence);

// Whether the list shows the task snoozed until exactly `until` (compared as the text the task views
// write). An entry without a snooze time never matches.
bool find_snoozed_occurrence(const std::vector<task_statistics::DailyTask>& tasks, std::string_view id, Instant until);

// The whole care-task part: documents of schema 1 and 2 carry no task data; later ones must have a
// valid schedule, day plans whose layout and revisions hold, and occurrences that match their plans
// and whose rewards, replayed in completion order under the daily caps of 80 growth points and 12000
// minor units, equal what the occurrences, the ledger, the state's task totals and the stored task
// action results say. Fails with "备份校验失败：委托实例、奖励流水或成长记录不一致。" or a called
// check's or parser's own text.
[[nodiscard]] Result<void> validate_backup_tasks(const TaskBackupView& backup, Instant now);

} // namespace app::task_replanning
