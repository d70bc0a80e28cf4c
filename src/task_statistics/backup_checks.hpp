#pragma once

// The care-task statistics' part of the checks of an imported backup.

#include <cstdint>
#include <optional>
#include <vector>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "store/entry.hpp"
#include "store/request_log.hpp"
#include "store/state.hpp"
#include "task_statistics/task_records.hpp"

namespace app::task_statistics {

inline constexpr char kStatisticsEvidenceInvalid[] = "备份校验失败：健康统计证据无效。";

// What of a backup document the statistics check reads.
struct StatisticsBackupView {
    std::uint32_t schema_version = 0;
    const store::State& state;
    const std::vector<TaskOccurrence>& occurrences;
    const std::vector<TaskDayPlan>& day_plans;
    const std::vector<store::Request>& requests;
};

// Documents of schema version 6 or lower carry no statistics and pass. Otherwise the statistics start
// must match the adoption and every occurrence must carry evidence that this program could have
// written: its day plan's date and zone, times within their bounds, an outcome that fits the status,
// and for a proven completion the stored task action result that proves it. Fails with
// "备份校验失败：健康统计证据无效。", or the reader's message for a stored result that does not read.
[[nodiscard]] Result<void> validate_backup_task_statistics(const StatisticsBackupView& backup, Instant now);

} // namespace app::task_statistics

namespace app::task_statistics {

inline constexpr char kTaskBackupInvalid[] = "备份校验失败：委托实例、奖励流水或成长记录不一致。";

// What of a backup document the care-task check reads.
struct TaskBackupView {
    std::uint32_t schema_version = 0;
    const store::State& state;
    const std::optional<TaskSchedule>& schedule;
    const std::vector<TaskOccurrence>& occurrences;
    const std::vector<store::Entry>& entries;
};

// The care-task part of the document against the reward rules: documents of schema 1 and 2 carry no
// task data; the schedule is valid and at most 150000 occurrences are kept; an occurrence that is not
// completed carries no completion; the rewards of one local date stay within 80 growth points and
// 12000 minor units; the per-date growth and the task earnings of the state are the sums of the
// occurrences' awards; and every "task_reward" ledger row belongs to a completed occurrence and pays
// exactly its award. Fails with "备份校验失败：委托实例、奖励流水或成长记录不一致。" or the schedule's
// own text.
//
// These are conditions every document this program writes meets; the full replay of the day plans,
// the deadlines and the stored task results in completion order is not part of this check yet.
[[nodiscard]] Result<void> validate_backup_tasks(const TaskBackupView& backup);

} // namespace app::task_statistics
