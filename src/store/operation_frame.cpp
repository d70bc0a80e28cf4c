/*
 * Implements the two parts of the operation frame that live outside the header. The receipt family
 * turns request-log receipts into Snapshot replies. The catch-up reaches the store steps kept with
 * the connection and runs settlement with its ledger rows, the daily tasks and the health days, in
 * that order.
 */
#include "store/operation_frame.hpp"

#include <variant>
#include <vector>

#include "store/settlement.hpp"
#include "store/store_steps.hpp"
#include "store/wallet_ledger.hpp"

namespace app::store {

Result<std::optional<domain::Snapshot>> ReceiptFamily::lookup(
    sql::Transaction& transaction, std::string_view id, std::string_view payload)
{
    APP_ASSIGN_OR_RETURN(std::optional<ReplayedReply> replayed, replay_request(transaction, id, payload));
    if (!replayed)
        return std::optional<domain::Snapshot> {};
    // A stored error replays as the operation's failure, so run_operation returns it as if the
    // work had failed, and its transaction rolls back.
    if (auto* stored_error = std::get_if<StoredError>(&*replayed))
        return fail(stored_error->text);
    return std::optional<domain::Snapshot> { std::get<domain::Snapshot>(std::move(*replayed)) };
}

Result<void> ReceiptFamily::record(
    sql::Transaction& transaction, std::string_view id, std::string_view payload, const domain::Snapshot& reply)
{
    return record_request(transaction, id, payload, reply);
}

Result<void> catch_up(sql::Transaction& transaction, State& state, Instant at, CatchUp steps)
{
    APP_ASSIGN_OR_RETURN(const StoreSteps* upper, store_steps(transaction.connection()));
    if (steps.settle) {
        // The frame drops the state when anything fails, so the settlement needs no copy to undo.
        APP_ASSIGN_OR_RETURN(std::vector<Entry> entries, settle_state_in_place(state, at));
        APP_TRY(append_wallet_entries(transaction, entries));
    }
    if (steps.daily_tasks)
        APP_TRY(upper->refresh_daily_tasks(transaction, state, whole_seconds(at)));
    if (steps.health_days)
        APP_TRY(upper->refresh_health_days(transaction, state, at, steps.health_walk));
    return {};
}

} // namespace app::store
