#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "achievement_store/care_evidence.hpp"
#include "achievement_store/health_day_inputs.hpp"
#include "domain/settings.hpp"
#include "store/state.hpp"
#include "support/instants.hpp"

namespace app::achievement_store::testing {

using app::testing::at;

// Fixed care-task tables; counts what the refresh asked for.
class FakeInputs final : public HealthDayInputs {
public:
    std::vector<CareOccurrence> occurrences;
    std::map<std::string, DayPlanFacts, std::less<>> plans;
    std::optional<std::string> list_error;
    std::optional<std::string> plan_error;
    int list_calls = 0;
    std::vector<std::string> from_requests; // first dates of the cut lists asked for
    std::vector<std::string> plan_requests;

    Result<std::vector<CareOccurrence>> list_occurrences() override
    {
        ++list_calls;
        if (list_error)
            return fail(*list_error);
        return occurrences;
    }

    Result<std::vector<CareOccurrence>> list_occurrences_from(std::string_view first_date) override
    {
        from_requests.emplace_back(first_date);
        return HealthDayInputs::list_occurrences_from(first_date);
    }

    Result<std::optional<DayPlanFacts>> load_day_plan(std::string_view local_date) override
    {
        plan_requests.emplace_back(local_date);
        if (plan_error)
            return fail(*plan_error);
        const auto found = plans.find(local_date);
        if (found == plans.end())
            return std::optional<DayPlanFacts> {};
        return std::optional<DayPlanFacts> { found->second };
    }
};

// A rule without a holiday calendar over the default settings (Asia/Shanghai, Monday to Friday,
// 09:00 to 18:00), so weekends are the only rest days.
inline store::Rule weekday_rule(std::string id, std::string_view starts_at, std::string zone = "Asia/Shanghai")
{
    store::Rule rule;
    rule.id = std::move(id);
    rule.starts_at = at(starts_at);
    rule.settings = domain::default_settings();
    rule.settings.timezone = std::move(zone);
    rule.calendar_policy = store::kLegacyCalendarPolicy;
    return rule;
}

// An adopted pet whose achievement record started on Monday 2026-03-02 at 09:00 in Shanghai.
inline store::State adopted_state()
{
    store::State state;
    state.settings = domain::default_settings();
    state.achievements_start_at = at("2026-03-02T01:00:00Z");
    state.achievement_timezone = "Asia/Shanghai";
    state.rules = { weekday_rule("rule-1", "2026-03-01T00:00:00Z") };
    return state;
}

// An occurrence of `date` (Shanghai) due at 10:30 local, open for an hour and completed at 10:40.
inline CareOccurrence done(std::string id, std::string template_id, std::string date)
{
    CareOccurrence occurrence;
    const Instant due = at(date + "T10:30:00+08:00");
    occurrence.id = std::move(id);
    occurrence.template_id = std::move(template_id);
    occurrence.local_date = std::move(date);
    occurrence.timezone = "Asia/Shanghai";
    occurrence.due_at = due;
    occurrence.deadline = due.plus_seconds(3600);
    occurrence.status = "completed";
    occurrence.completed_at = due.plus_seconds(600);
    occurrence.reward_eligible = true;
    occurrence.rule_version = 2;
    return occurrence;
}

} // namespace app::achievement_store::testing
