/*
 * Fills the store's injected steps from the task, achievement and collection modules and installs
 * them. record_health_days adapts the achievement health refresh to the step's signature by
 * building its task-table inputs from the transaction's connection.
 */
#include "lib/store_steps.hpp"

#include "achievement_store/achievement_progress.hpp"
#include "achievement_store/health_refresh.hpp"
#include "collection_store/character_ownership.hpp"
#include "task_replanning/health_day_inputs.hpp"
#include "task_replanning/task_refresh.hpp"

namespace app::lib {

namespace {

// The health days of the achievement record, with the day's care-task occurrences and day plans as
// their evidence.
Result<void> record_health_days(sql::Transaction& transaction, store::State& state, Instant at, store::HealthWalk walk)
{
    // The inputs read through the caller's transaction connection rather than a connection of
    // their own.
    task_replanning::TaskTableHealthInputs inputs(transaction.connection());
    return achievement_store::refresh_health_days(state, at, inputs, walk);
}

} // namespace

store::StoreSteps composed_store_steps()
{
    store::StoreSteps steps;
    steps.refresh_daily_tasks = task_replanning::refresh_daily_tasks;
    steps.refresh_health_days = record_health_days;
    steps.owned_character_ids = collection_store::owned_character_ids;
    steps.fold_achievement_progress = achievement_store::fold_achievement_progress;
    return steps;
}

void install_composed_store_steps()
{
    store::install_store_steps(composed_store_steps());
}

} // namespace app::lib
