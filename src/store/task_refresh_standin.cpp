/*
 * Supplies a refresh_daily_tasks that leaves transaction and state untouched and always succeeds.
 */
#include "store/task_refresh_standin.hpp"

namespace app::store {

Result<void> refresh_daily_tasks(sql::Transaction& transaction, State& state, Instant at)
{
    (void)transaction;
    (void)state;
    (void)at;
    return {};
}

} // namespace app::store
