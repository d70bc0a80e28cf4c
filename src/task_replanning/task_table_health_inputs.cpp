/*
 * Serves the health-day inputs from the care-task tables: each method reads through the
 * task_statistics readers on the stored connection and converts the rows into the achievement
 * store's types. Occurrences keep only the fields a health day uses, and a day plan is reduced to
 * its zone, rule, creation time and whether it has any work interval.
 */
#include "task_replanning/task_table_health_inputs.hpp"

#include "task_statistics/task_tables.hpp"

namespace app::task_replanning {

namespace {

// Takes the rows by value so their strings can be moved out instead of copied. Fields such as the
// slot key, the reward amounts and the snooze end are not carried over.
std::vector<achievement_store::CareOccurrence> care_occurrences(std::vector<task_statistics::TaskOccurrence> stored)
{
    std::vector<achievement_store::CareOccurrence> out;
    out.reserve(stored.size());
    for (task_statistics::TaskOccurrence& o : stored)
        out.push_back(achievement_store::CareOccurrence { std::move(o.id), std::move(o.template_id),
            std::move(o.local_date), std::move(o.timezone), o.due_at, o.deadline, std::move(o.status), o.completed_at,
            o.reward_eligible, o.rule_version, o.available_at });
    return out;
}

} // namespace

// Only a completed occurrence can ever count for a health day, so only those are read and parsed.
Result<std::vector<achievement_store::CareOccurrence>> TaskTableHealthInputs::list_occurrences()
{
    APP_ASSIGN_OR_RETURN(std::vector<task_statistics::TaskOccurrence> stored,
        task_statistics::list_completed_task_occurrences(m_connection));
    return care_occurrences(std::move(stored));
}

// Applies the same conversion to the completed occurrences the reader returns for `first_date`
// onward.
Result<std::vector<achievement_store::CareOccurrence>> TaskTableHealthInputs::list_occurrences_from(
    std::string_view first_date)
{
    APP_ASSIGN_OR_RETURN(std::vector<task_statistics::TaskOccurrence> stored,
        task_statistics::list_completed_task_occurrences_from(m_connection, first_date));
    return care_occurrences(std::move(stored));
}

Result<std::optional<achievement_store::DayPlanFacts>> TaskTableHealthInputs::load_day_plan(std::string_view local_date)
{
    APP_ASSIGN_OR_RETURN(std::optional<task_statistics::TaskDayPlan> plan,
        task_statistics::load_task_day_plan(m_connection, local_date));
    // A date with no stored plan gives an empty optional, not an error.
    if (!plan)
        return std::optional<achievement_store::DayPlanFacts> {};
    // The last fact is only whether the plan has any work interval; the intervals themselves are
    // not passed on.
    return std::optional<achievement_store::DayPlanFacts> { achievement_store::DayPlanFacts {
        std::move(plan->timezone), std::move(plan->rule_id), plan->created_at, !plan->intervals.empty() } };
}

} // namespace app::task_replanning
