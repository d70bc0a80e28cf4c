#include "store/store_steps.hpp"

#include <cassert>
#include <utility>

namespace app::store {

namespace {

// The steps, kept as an extension of the connection they were opened with: they live and move with it,
// and a second store in the same process (a test's, an import's scratch file) keeps its own.
class KeptSteps final : public sql::ConnectionExtension {
public:
    std::optional<StoreSteps> steps;
};

} // namespace

bool steps_complete(const SnapshotSteps& steps)
{
    return steps.owned_character_ids && steps.fold_achievement_progress;
}

bool steps_complete(const StoreSteps& steps)
{
    return steps.refresh_daily_tasks && steps.refresh_health_days && steps_complete(steps.snapshot);
}

void keep_store_steps(sql::Connection& connection, StoreSteps steps)
{
    assert(steps_complete(steps));
    connection.extension<KeptSteps>().steps = std::move(steps);
}

Result<const StoreSteps*> store_steps(sql::Connection& connection)
{
    const std::optional<StoreSteps>& kept = connection.extension<KeptSteps>().steps;
    if (!kept)
        return fail(kStoreStepsMissing);
    return &*kept;
}

} // namespace app::store
