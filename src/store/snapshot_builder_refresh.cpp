/*
 * Connects refresh_snapshot to the request-free transaction frame and hands it the progress mode,
 * so settlement progress is saved as the caller asks.
 */
#include "store/operation_frame.hpp"
#include "store/snapshot_builder.hpp"

namespace app::store {

Result<domain::Snapshot> refresh_snapshot(sql::Connection& connection, Instant now, ProgressSave progress)
{
    return run_without_request<domain::Snapshot>(
        connection,
        [now](sql::Transaction& transaction, State& state) -> Result<domain::Snapshot> {
            APP_ASSIGN_OR_RETURN(const StoreSteps* steps, store_steps(transaction.connection()));
            APP_TRY(catch_up(transaction, state, now));
            // This line is reached only when catch_up succeeded, so the snapshot shows the state
            // settled up to now.
            return build_snapshot(state, now, steps->snapshot);
        },
        progress);
}

} // namespace app::store
