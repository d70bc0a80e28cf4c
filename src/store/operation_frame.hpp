#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "domain/snapshot.hpp"
#include "sql/database.hpp"
#include "store/request_id.hpp"
#include "store/request_log.hpp"
#include "store/settlement_progress.hpp"
#include "store/state.hpp"
#include "store/state_store.hpp"
#include "store/store_steps.hpp"
#include "store/working_time.hpp"

namespace app::store {

// Every writing operation of the settings, the care tasks and the collection runs inside one write
// transaction, in one fixed order:
//   1. the request-id check (then the operation's own checks that need no stored data);
//   2. "BEGIN IMMEDIATE" (its failure is the result; nothing else happens);
//   3. the lookup of the request id: a repeat replays the stored reply, another payload is refused;
//   4. checks that need no state but must follow the lookup, then `load_state` and the adoption check;
//   5. the operation's work: its working time, the catch-up (`catch_up`), its own change, its reply;
//   6. `save_state`, the reply recorded under the request id, "COMMIT".
// A failure after the BEGIN, a replay and a lookup failure all roll back, so the state, the ledger and
// the request log stay exactly as they were; nothing is recorded for a failure, so a failed request
// can be repeated under the same id. Taking the write lock before the lookup makes the lookup, the work
// and the record one atomic unit: two requests with one id can never both run.
//
// The caller holds the store lock for the whole frame and sends its events only after it returns.

// Rolls back when the connection is inside a transaction, ignoring the rollback's own result.
using sql::rollback_if_open;

// How the reply of a family of operations is looked up and recorded.
//
// Operations whose reply is a Snapshot keep it as a receipt. A stored error (only a restored backup
// can hold one) replays as the operation's failure.
struct ReceiptFamily {
    using Reply = domain::Snapshot;
    [[nodiscard]] static Result<std::optional<Reply>> lookup(
        sql::Transaction& transaction, std::string_view id, std::string_view payload);
    [[nodiscard]] static Result<void> record(
        sql::Transaction& transaction, std::string_view id, std::string_view payload, const Reply& reply);
};

// Operations whose reply is a record of its own (a day's task list, a task action's result) store it
// as its JSON text, written by `Write`, and replay it through `Read`; an unreadable stored result fails
// with the reader's message.
template<typename Record, Result<Record> (*Read)(std::string_view), std::string (*Write)(const Record&)>
struct StoredRecordFamily {
    using Reply = Record;
    [[nodiscard]] static Result<std::optional<Reply>> lookup(
        sql::Transaction& transaction, std::string_view id, std::string_view payload)
    {
        APP_ASSIGN_OR_RETURN(std::optional<std::string> stored, replay_request_result(transaction, id, payload));
        if (!stored)
            return std::optional<Reply> {};
        APP_ASSIGN_OR_RETURN(Reply reply, Read(*stored));
        return std::optional<Reply> { std::move(reply) };
    }
    [[nodiscard]] static Result<void> record(
        sql::Transaction& transaction, std::string_view id, std::string_view payload, const Reply& reply)
    {
        return record_request_result(transaction, id, payload, Write(reply));
    }
};

// Whether the frame refuses a state without a pet ("请先完成领养与排班设置。") right after loading it.
// Adoption itself checks the opposite on its own.
enum class AdoptionCheck { Required, None };

// One writing operation, described by its steps.
template<typename Reply> struct Operation {
    std::string_view request_id;
    std::string payload; // `make_payload` of the operation's tag and arguments
    // Checks after the request-id check that need no stored data; empty when there are none.
    std::function<Result<void>()> before_begin;
    // Checks after the lookup that need no state (a catalogue item must exist); empty when none.
    std::function<Result<void>()> after_lookup;
    AdoptionCheck adoption = AdoptionCheck::Required;
    // The working time, the catch-up, the operation itself and its reply, on the loaded state, which
    // the frame then saves. It may write ledger rows and task records through the transaction.
    std::function<Result<Reply>(sql::Transaction&, State&)> work;
};

// Runs `operation` in the frame on the store's connection. Returns the reply, the replayed reply of
// an earlier success, or the first failure text (the database's own text for BEGIN and COMMIT).
// Checks that an operation makes before its request id (adoption validates the settings first) run
// before the call.
template<typename Family>
[[nodiscard]] Result<typename Family::Reply> run_operation(
    sql::Connection& connection, const Operation<typename Family::Reply>& operation)
{
    using Reply = typename Family::Reply;
    APP_TRY(validate_request_id(operation.request_id));
    if (operation.before_begin)
        APP_TRY(operation.before_begin());
    // From here on every return leaves through the transaction's destructor, which rolls back unless
    // the commit below has run.
    APP_ASSIGN_OR_RETURN(sql::Transaction transaction, sql::Transaction::begin_immediate(connection));
    // The lookup comes before the state is loaded, so a repeat replays even when the stored state
    // could no longer be read.
    APP_ASSIGN_OR_RETURN(
        std::optional<Reply> replayed, Family::lookup(transaction, operation.request_id, operation.payload));
    if (replayed)
        return std::move(*replayed);
    if (operation.after_lookup)
        APP_TRY(operation.after_lookup());
    APP_ASSIGN_OR_RETURN(State state, load_state(connection));
    if (operation.adoption == AdoptionCheck::Required)
        APP_TRY(require_adopted(state));
    APP_ASSIGN_OR_RETURN(Reply reply, operation.work(transaction, state));
    APP_TRY(save_loaded_state(connection, std::move(state), ProgressSave::now));
    APP_TRY(Family::record(transaction, operation.request_id, operation.payload, reply));
    APP_TRY(transaction.commit());
    return reply;
}

// Operations that keep a journal of their own instead of the state document and the request log (the
// manual reminders) run in the same order without the state: the request-id check, `prepare` (checks
// and normalising that need no stored data; its result is the payload the journal compares), BEGIN
// IMMEDIATE, the journal lookup (a repeat replays, another payload is refused by the family), `work`,
// the journal record and COMMIT. A failure or a replay rolls back. `Family` gives the `Payload` and
// `Reply` types, `lookup` and `record`, and `storage_error`, which words a failed BEGIN or COMMIT.
template<typename Family>
[[nodiscard]] Result<typename Family::Reply> run_journalled(sql::Connection& connection, std::string_view request_id,
    const std::function<Result<typename Family::Payload>()>& prepare,
    const std::function<Result<typename Family::Reply>(sql::Transaction&, const typename Family::Payload&)>& work)
{
    using Payload = typename Family::Payload;
    using Reply = typename Family::Reply;
    APP_TRY(validate_request_id(request_id));
    APP_ASSIGN_OR_RETURN(Payload payload, prepare());
    // Dropping the transaction on any early return rolls it back, replays included.
    auto transaction = sql::Transaction::begin_immediate(connection);
    if (!transaction)
        return fail(Family::storage_error(transaction.error()));
    APP_ASSIGN_OR_RETURN(std::optional<Reply> replayed, Family::lookup(*transaction, request_id, payload));
    if (replayed)
        return std::move(*replayed);
    APP_ASSIGN_OR_RETURN(Reply reply, work(*transaction, payload));
    APP_TRY(Family::record(*transaction, request_id, payload, reply));
    auto committed = transaction->commit();
    if (!committed)
        return fail(Family::storage_error(committed.error()));
    return reply;
}

// The snapshot transaction and the task list and reminder marks write without a request id: no
// lookup, no adoption check, nothing recorded. `work` brings the loaded state up to its time and
// builds the reply; the state is then saved (unless it is unchanged, or, as `progress` allows and
// no other row was written, it moved only by settlement progress of less than the save interval) and
// the transaction committed, or everything is rolled back on the first failure.
template<typename Reply>
[[nodiscard]] Result<Reply> run_without_request(sql::Connection& connection,
    const std::function<Result<Reply>(sql::Transaction&, State&)>& work,
    ProgressSave progress = ProgressSave::at_intervals)
{
    APP_ASSIGN_OR_RETURN(sql::Transaction transaction, sql::Transaction::begin_immediate(connection));
    APP_ASSIGN_OR_RETURN(State state, load_state(connection));
    APP_ASSIGN_OR_RETURN(const std::int64_t rows_before, rows_changed(connection));
    APP_ASSIGN_OR_RETURN(Reply reply, work(transaction, state));
    // Rows written beside the document (ledger, tasks) are committed with the document they belong to.
    if (progress == ProgressSave::at_intervals) {
        APP_ASSIGN_OR_RETURN(const std::int64_t rows_after, rows_changed(connection));
        if (rows_after != rows_before)
            progress = ProgressSave::now;
    }
    APP_TRY(save_loaded_state(connection, std::move(state), progress));
    APP_TRY(transaction.commit());
    return reply;
}

// Which parts of the catch-up an operation runs; they always run in this order.
struct CatchUp {
    bool settle = true; // salary settlement and its ledger rows
    bool daily_tasks = true; // today's care tasks
    bool health_days = true; // the achievement record
    HealthWalk health_walk = HealthWalk::recent; // `full` once the care tasks were replaced wholesale
};

// Brings the state up to `at`: the salary settled (`settle_state`, at the working time of `at`) and its
// entries appended to the ledger, today's care tasks refreshed at `at` cut to whole seconds, the
// health days recorded up to `at`; each as `steps` asks. Returns the first failure, leaving the
// rollback to the frame.
[[nodiscard]] Result<void> catch_up(sql::Transaction& transaction, State& state, Instant at, CatchUp steps = {});

} // namespace app::store
