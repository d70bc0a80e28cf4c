#include "task_statistics/statistics_start.hpp"

#include <utility>
#include <vector>

#include "store/working_time.hpp"
#include "task_statistics/statistics_evidence.hpp"
#include "task_statistics/task_tables.hpp"

namespace app::task_statistics {

Result<void> start_task_statistics(sql::Connection& connection, store::State& state, Instant now)
{
    const Instant t = store::effective_time(state, now);
    state.statistics_started_at = state.adopted_at ? std::optional<Instant>(t) : std::nullopt;
    APP_ASSIGN_OR_RETURN(std::vector<TaskOccurrence> occurrences, list_task_occurrences(connection));
    // Tasks due before `t` are judged "legacy_unknown": nothing recorded before the statistics existed
    // tells whether the user could have done them.
    for (TaskOccurrence& occurrence : occurrences) {
        APP_ASSIGN_OR_RETURN(
            TaskStatisticsEvidence evidence, evaluate_statistics_evidence(connection, state, occurrence, t, true));
        occurrence.statistics_evidence = std::move(evidence);
        APP_TRY(save_task_occurrence(connection, occurrence));
    }
    return {};
}

} // namespace app::task_statistics
