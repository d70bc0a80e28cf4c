/*
 * Counts one local date's settled care-task occurrences from their statistics evidence. It reads
 * the date's plan to learn its zone, counts the matching completed and expired evidence, and
 * derives a whole-number completion percentage.
 */
#include "task_statistics/daily_statistics.hpp"

#include <cmath>
#include <limits>
#include <string>

#include "task_statistics/statistics_evidence.hpp"
#include "task_statistics/task_tables.hpp"

namespace app::task_statistics {

Result<DailyTaskStatistics> daily_task_statistics(
    sql::Connection& connection, std::string_view local_date, std::string_view zone)
{
    APP_ASSIGN_OR_RETURN(std::optional<TaskDayPlan> plan, load_task_day_plan(connection, local_date));
    // A planned date counts in the zone it was planned in, so evidence written under another zone
    // is skipped; `zone` is used only for a date with no plan.
    const std::string counted_zone = plan ? plan->timezone : std::string(zone);
    APP_ASSIGN_OR_RETURN(
        std::vector<TaskOccurrence> occurrences, list_task_occurrences_of_date(connection, local_date));

    DailyTaskStatistics out;
    out.date = std::string(local_date);
    out.time_zone = counted_zone;
    for (const TaskOccurrence& o : occurrences) {
        if (!o.statistics_evidence)
            continue;
        const TaskStatisticsEvidence& e = *o.statistics_evidence;
        if (e.date != local_date || e.time_zone != counted_zone)
            continue;
        // Only completed and expired evidence settles. Excluded evidence never counts, and only a
        // legacy exclusion with the unknown reason sets the flag.
        if (e.outcome == kOutcomeCompleted)
            ++out.completed_count;
        else if (e.outcome == kOutcomeExpired)
            ++out.expired_count;
        else if (e.outcome == kOutcomeExcluded && e.legacy && e.exclusion_reason == kReasonLegacyUnknown)
            out.has_legacy_exclusions = true;
    }
    out.settled_count = out.completed_count + out.expired_count;
    if (out.settled_count != 0) {
        // Example: 2 completed of 3 settled gives 66.67, which rounds to 67; 1 of 8 gives 12.5,
        // which rounds to 13. Since completed never exceeds settled the ratio stays within 0 to
        // 100, and the clamp only bounds the cast.
        double rate = std::round(100.0 * out.completed_count / out.settled_count); // halves away from zero
        out.completion_rate = static_cast<std::uint32_t>(
            std::min(rate, static_cast<double>(std::numeric_limits<std::uint32_t>::max())));
    }
    return out;
}

} // namespace app::task_statistics
