#include "lib/store_steps.hpp"

#include "achievement_store/achievement_progress.hpp"
#include "collection_store/character_ownership.hpp"

namespace app::lib {

namespace {

// The care-task module that lays out and expires today's tasks is not part of this build yet. Until it
// is, the refresh lays out no task and expires none, which is exactly what the real refresh does for a
// state without a pet; an adopted state simply has no care tasks yet.
Result<void> no_care_tasks_to_refresh(sql::Transaction&, store::State&, Instant)
{
    return {};
}

// The health-day refresh of the achievement record needs the day's care-task occurrences as its
// evidence, and those come from the care-task module as well. Recording days without them would write
// records (and replies) that differ from what the full program writes, so no day is recorded until the
// care tasks arrive and this step becomes `achievement_store::refresh_health_days`.
Result<void> no_health_days_to_record(sql::Transaction&, store::State&, Instant)
{
    return {};
}

} // namespace

store::StoreSteps composed_store_steps()
{
    store::StoreSteps steps;
    steps.refresh_daily_tasks = no_care_tasks_to_refresh;
    steps.refresh_health_days = no_health_days_to_record;
    steps.owned_character_ids = collection_store::owned_character_ids;
    steps.fold_achievement_progress = achievement_store::fold_achievement_progress;
    return steps;
}

void install_composed_store_steps()
{
    store::install_store_steps(composed_store_steps());
}

} // namespace app::lib
