#pragma once

// The care-task statistics' part of the checks of an imported backup.

#include <cstdint>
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
