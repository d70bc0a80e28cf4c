/*
 * Builds the health day of a local date: a stored day plan, when there is one, supplies its zone,
 * rule, working flag and creation time; otherwise the rule in force at the date's local noon
 * decides through its month's calendar.
 */
#include "achievement_store/health_day_record.hpp"

#include <algorithm>
#include <string>

#include "base/time/local_text.hpp"
#include "domain/schedule.hpp"
#include "store/rule_calendar.hpp"

namespace app::achievement_store {

const store::Rule* rule_for_health_day(const store::RuleList& rules, Instant noon, Instant start, Instant now)
{
    // Scans from the list's end, so among rules starting at or before both max(noon, start) and
    // `now` the last in list order wins.
    const Instant judged_at = std::max(noon, start);
    for (auto it = rules.rbegin(); it != rules.rend(); ++it) {
        if (it->starts_at <= judged_at && it->starts_at <= now)
            return &*it;
    }
    return nullptr;
}

Result<store::HealthDay> record_health_day(HealthDayInputs& inputs, const store::RuleList& rules, Instant start,
    const TimeZone& zone, const LocalDate& date, Instant now)
{
    const LocalToUtc noon = local_to_utc(zone, LocalDateTime { date, LocalTime { 12, 0, 0 } });
    // A noon that is skipped or repeated in the zone fails.
    if (noon.kind != LocalTimeKind::Unique)
        return fail(kAmbiguousNoonError);
    // The rule is required even when a stored plan then supplies every field.
    const store::Rule* rule = rule_for_health_day(rules, noon.earlier, start, now);
    if (rule == nullptr)
        return fail(kMissingRuleError);

    store::HealthDay day;
    day.date = format_local_date(date);
    day.observed_at = now;
    APP_ASSIGN_OR_RETURN(const std::optional<DayPlanFacts> plan, inputs.load_day_plan(day.date));
    if (plan) {
        day.timezone = plan->timezone;
        day.rule_id = plan->rule_id;
        day.working = plan->has_work_intervals;
        day.plan_created_at = plan->created_at;
        return day;
    }
    const domain::Settings settings = store::day_calendar(*rule, std::string_view(day.date).substr(0, 7));
    APP_ASSIGN_OR_RETURN(const domain::DaySchedule schedule, domain::work_day_for_date(settings, date));
    day.timezone = rule->settings.timezone;
    day.rule_id = rule->id;
    day.working = schedule.has_work_time();
    return day;
}

} // namespace app::achievement_store
