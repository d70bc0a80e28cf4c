#pragma once

// The economy's and the health record's part of the checks of an imported backup.

#include <cstdint>
#include <string>
#include <vector>

#include "achievement_store/care_evidence.hpp"
#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "store/state.hpp"

namespace app::achievement_store {

// The start of the refusal of a backup date key that does not read as a date; the key follows.
inline constexpr char kDateInvalidPrefix[] = "日期格式无效：";

inline constexpr char kOlderBackupHasEconomy[] = "旧版本备份含有新版成就或经济记录。";
inline constexpr char kEconomyVersionInvalid[] = "经济规则版本无效。";
inline constexpr char kUnadoptedHasAchievements[] = "未领养档案含有成就。";
inline constexpr char kAchievementStartMissing[] = "成就起点缺失。";
inline constexpr char kWorkCoinCutoffMissing[] = "历史工资币截止点缺失。";
inline constexpr char kStartPointsInvalid[] = "经济或成就起点无效。";
inline constexpr char kAchievementZoneMissing[] = "成就时区缺失。";
inline constexpr char kHealthDayKeyInvalid[] = "成就日键无效。";
inline constexpr char kHealthDayRuleMissing[] = "成就排班来源缺失。";
inline constexpr char kHealthDayWorkingMismatch[] = "成就工作日来源不一致。";
inline constexpr char kHealthDayPlanMissing[] = "成就原始日计划缺失。";
inline constexpr char kHealthDayPlanMismatch[] = "成就日计划来源不一致。";
inline constexpr char kHealthDayDateInvalid[] = "成就日期无效。";
inline constexpr char kHealthDayHistoricRuleMissing[] = "成就历史排班缺失。";
inline constexpr char kHealthDayHistoricRuleMismatch[] = "成就历史排班版本不一致。";
inline constexpr char kHealthEvidenceMissing[] = "成就完成证据缺失。";
inline constexpr char kHealthEvidenceInvalid[] = "成就完成证据无效。";
inline constexpr char kHealthDaysIncomplete[] = "成就日期序列不完整。";

// The members of a stored day plan the check compares a health day with.
struct BackupDayPlan {
    std::string local_date;
    std::string timezone;
    std::string rule_id;
    Instant created_at;
    bool has_work_intervals = false;
};

// What of a backup document the check reads.
struct AchievementBackupView {
    std::uint32_t schema_version = 0;
    const store::State& state;
    const std::vector<BackupDayPlan>& day_plans;
    const std::vector<CareOccurrence>& occurrences;
};

// A document before schema version 6 carries no economy or achievement fields. A later one carries
// economy version 2, and once adopted its start points in order, an achievement zone, and a health
// record of consecutive dates from the achievement start, each judged by the rule or day plan it names
// and proving its evidence with the document's care tasks, each task serving once. Returns the first
// failure's text unchanged (no prefix); "failed to parse timezone", the date parser's text and the
// work-day computation's text pass through.
[[nodiscard]] Result<void> validate_backup_achievements(const AchievementBackupView& backup, Instant now);

} // namespace app::achievement_store
