#include "store/store_steps.hpp"

#include <cassert>
#include <utility>

namespace app::store {

namespace {

StoreSteps& installed_steps()
{
    static StoreSteps steps;
    return steps;
}

} // namespace

void install_store_steps(StoreSteps steps)
{
    assert(steps.refresh_daily_tasks && steps.refresh_health_days && steps.owned_character_ids
        && steps.fold_achievement_progress);
    installed_steps() = std::move(steps);
}

const StoreSteps& store_steps()
{
    const StoreSteps& steps = installed_steps();
    assert(steps.refresh_daily_tasks && "the store steps are installed at start-up");
    return steps;
}

} // namespace app::store
