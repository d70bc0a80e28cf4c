#pragma once

#include <vector>

#include "achievement_store/health_day_inputs.hpp"
#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "base/time/local_date_time.hpp"
#include "base/time/time_zone.hpp"
#include "store/state.hpp"

namespace app::achievement_store {

inline constexpr char kAmbiguousNoonError[] = "成就日期存在时区歧义。";
inline constexpr char kMissingRuleError[] = "成就排班规则缺失。";

// The rule a new date is judged by: the last one in list order that had started both by the date's
// local noon (or by the achievement start, when that is later) and by `now`. A rule dated after
// `now` is never used, so a scheduled future change cannot rewrite how today was judged. None when
// no rule qualifies.
const store::Rule* rule_for_health_day(const store::RuleList& rules, Instant noon, Instant start, Instant now);

// The record of a date the refresh reaches for the first time, observed at `now` and without
// evidence. The date's local noon in `zone` must be one instant ("成就日期存在时区歧义。"); the rule is
// looked up even when the date has a plan ("成就排班规则缺失。"). A stored day plan decides zone, rule
// and whether the date is a working day; otherwise the rule's settings for the month (with its
// holiday calendar when it follows the national one) decide. Errors of the inputs and of the work-day
// computation are returned unchanged.
[[nodiscard]] Result<store::HealthDay> record_health_day(HealthDayInputs& inputs, const store::RuleList& rules,
    Instant start, const TimeZone& zone, const LocalDate& date, Instant now);

} // namespace app::achievement_store
