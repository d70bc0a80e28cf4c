/*
 * Tests the operation frame that run_operation drives. Each operation carries a request id, a
 * payload, optional before_begin and after_lookup checks, and a work function that runs in a
 * transaction on the loaded state. The frame goes through id validation, before_begin, the request
 * lookup, after_lookup, the adoption check and the work, in that order, then commits. A failure at
 * any step, or at COMMIT, rolls back everything and records no request. A recorded request replays
 * its stored reply without touching the state or the ledger, and one test checks that catch_up
 * calls the refresh steps the store was opened with.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/time/rfc3339.hpp"
#include "operation_frame_fixture.hpp"
#include "store/open_store.hpp"
#include "store/operation_frame.hpp"
#include "store/snapshot_builder.hpp"
#include "store/state_json.hpp"
#include "store/wallet_ledger.hpp"
#include "store_test_steps.hpp"

namespace app::store {
namespace {

using testing::adopted_state;
using testing::at;
using testing::execute;
using testing::query_text;

// The spend returns this text when the balance is short, so tests can tell this refusal apart from
// errors raised by the frame itself.
constexpr char kNotEnoughCoins[] = "金币不足。";

// Two small operations in the shape of the shop's: a grant that credits coins with a ledger row, and
// a spend that debits them and fails while the balance is short. Both catch up to their working time
// first and reply with the snapshot at it.
Operation<domain::Snapshot> coin_operation(std::string_view request_id, std::int64_t amount, Instant now)
{
    Operation<domain::Snapshot> operation;
    operation.request_id = request_id;
    // The payload holds the kind and the amount. Reusing an id with a different amount therefore
    // gives a different payload, and the request log refuses it as another operation.
    operation.payload = make_payload(amount >= 0 ? "test_grant" : "test_spend", { amount });
    // The request id is copied into an owned string, because the work runs later inside
    // run_operation, after the caller's string_view may be gone.
    operation.work = [request_id = std::string(request_id), amount, now](
                         sql::Transaction& transaction, State& state) -> Result<domain::Snapshot> {
        // effective_time keeps the working time from falling behind last_clock and otherwise cuts
        // it to whole seconds, as the WorkingTime test below shows.
        const Instant t = effective_time(state, now);
        // Catch-up runs before the balance check, so a refused spend has already settled. Only the
        // frame's rollback discards that settlement.
        APP_TRY(catch_up(transaction, state, t));
        // A spend that would take the balance below zero is refused here, before any ledger row is
        // written.
        if (state.balance + amount < 0)
            return fail(kNotEnoughCoins);
        // add_amount returns a Result, and its failure leaves the work before the ledger row is
        // appended.
        APP_ASSIGN_OR_RETURN(state.balance, add_amount(state.balance, amount));
        if (amount >= 0) {
            APP_ASSIGN_OR_RETURN(state.earned, add_amount(state.earned, amount));
        } else {
            // Spent is kept as a positive total, so the debit is negated before it is added.
            APP_ASSIGN_OR_RETURN(state.spent, add_amount(state.spent, -amount));
        }
        Entry entry;
        // The source key ties the ledger row to the request id, giving one row per successful
        // request.
        entry.source_key = "test:" + request_id;
        entry.kind = amount >= 0 ? kTaskRewardKind : kPurchaseKind;
        entry.amount = amount;
        entry.description = "测试";
        entry.created_at = t;
        entry.request_id = request_id;
        // The ledger row is written in the same transaction as the state, so any later failure or
        // rollback drops both together.
        APP_TRY(append_wallet_entries(transaction, { entry }));
        // The reply is built at the same working time t that was settled.
        return build_snapshot(state, t, testing::bare_store_steps().snapshot);
    };
    return operation;
}

// Runs the operation with the receipt family and checks that no transaction is left open on the
// connection, whether the run succeeded or failed.
Result<domain::Snapshot> run(sql::Connection& db, const Operation<domain::Snapshot>& operation)
{
    auto reply = run_operation<ReceiptFamily>(db, operation);
    EXPECT_FALSE(db.in_transaction());
    return reply;
}

// Opens the store with the test steps and starts every test from a state adopted at 09:00 local,
// so operations an hour later have time to settle.
class OperationFrameTest : public testing::StoreFixture {
protected:
    OperationFrameTest()
        : StoreFixture(testing::open_test_store)
    {
    }

    void SetUp() override
    {
        StoreFixture::SetUp();
        store(adopted_state(at("2026-03-02T09:00:00+08:00")));
    }
};

// The store reaches the care tasks and the health days only through the steps it was opened with: the
// catch-up runs those its caller asks for, after the settlement, with the tasks at whole seconds, and a
// failing step leaves the frame's rollback to undo the settlement.
TEST(CatchUp, RunsThePassedStepsItIsAskedForInOrder)
{
    // This test opens its own store because it needs custom refresh steps, which the fixture's
    // opener does not take.
    app::testing::TempDir dir;
    std::vector<std::string> calls;
    StoreSteps steps = testing::bare_store_steps();
    std::optional<std::string> failure;
    // Records the instant the tasks step receives, so the test can confirm it is cut to whole
    // seconds.
    steps.refresh_daily_tasks = [&](sql::Transaction&, State&, Instant at) -> Result<void> {
        calls.push_back("tasks " + format_rfc3339_z(at));
        return {};
    };
    // The health step also records settled_through, which shows that settlement finished before
    // this step ran.
    steps.refresh_health_days = [&](sql::Transaction&, State& state, Instant at, HealthWalk walk) -> Result<void> {
        calls.push_back(std::string("health ") + (walk == HealthWalk::full ? "full" : "recent") + " "
            + format_rfc3339_z(at) + " settled " + format_rfc3339_z(*state.settled_through));
        if (failure)
            return fail(*failure);
        return {};
    };
    auto opened = open_store(dir.file("tolv-assistant.sqlite3"), steps, testing::bare_migration_hooks());
    ASSERT_TRUE(opened) << opened.error();
    sql::Connection& db = *opened;
    // Uses economy version 1 so settlement pays salary and writes ledger rows, which the failing
    // run below must undo.
    ASSERT_TRUE(save_state(db, adopted_state(at("2026-03-02T09:00:00+08:00"), 1)));
    // The default now is 10:00:00.600 local, which is 02:00:00.600Z. Tasks see 02:00:00Z and
    // settlement stops at 02:00:00Z, while health receives the fractional time.
    auto run_catch_up = [&](CatchUp parts, const char* now = "2026-03-02T10:00:00.600+08:00") {
        calls.clear();
        return run_without_request<bool>(
            db,
            [&](sql::Transaction& transaction, State& state) -> Result<bool> {
                APP_TRY(catch_up(transaction, state, at(now), parts));
                return true;
            },
            ProgressSave::now);
    };

    // Empty CatchUp parts run both steps: tasks first, then health with the recent walk.
    ASSERT_TRUE(run_catch_up({}));
    EXPECT_EQ(calls,
        (std::vector<std::string> {
            "tasks 2026-03-02T02:00:00Z", "health recent 2026-03-02T02:00:00.600Z settled 2026-03-02T02:00:00Z" }));
    // Turning daily_tasks off skips that step entirely, and health_walk selects the full walk.
    ASSERT_TRUE(run_catch_up({ .daily_tasks = false, .health_walk = HealthWalk::full }));
    EXPECT_EQ(
        calls, (std::vector<std::string> { "health full 2026-03-02T02:00:00.600Z settled 2026-03-02T02:00:00Z" }));

    // From here on the health step fails. The stored state is read first so the test can check
    // that the 11:00 settlement is rolled back.
    failure = "健康日失败";
    const std::string before = query_text(db, "SELECT json FROM app_state WHERE id=1");
    auto failed = run_catch_up({}, "2026-03-02T11:00:00+08:00");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "健康日失败");
    // Identical JSON shows that the settlement which ran before the failing step was rolled back
    // together with it.
    EXPECT_EQ(query_text(db, "SELECT json FROM app_state WHERE id=1"), before);
}

TEST_F(OperationFrameTest, RepeatedRequestReplaysTheFirstReplyAndActsOnce)
{
    // On the fixture's economy-2 state no salary is settled, so the balance is exactly the 1000
    // granted.
    auto first = run(db(), coin_operation("g-1", 1000, at("2026-03-02T10:00:00+08:00")));
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(first->wallet.balance_minor, "1000");
    const std::string state_after_first = stored_state();
    const std::string ledger_after_first = ledger();

    // An hour later: the replay is the stored reply, not a new one, and nothing settles.
    auto again = run(db(), coin_operation("g-1", 1000, at("2026-03-02T11:00:00+08:00")));
    ASSERT_TRUE(again) << again.error();
    // Same id and same payload: the stored snapshot comes back unchanged, including its time, even
    // though now is an hour later.
    EXPECT_EQ(*again, *first);
    EXPECT_EQ(stored_state(), state_after_first);
    EXPECT_EQ(ledger(), ledger_after_first);
    // Only one request row exists, holding the compact array from make_payload.
    EXPECT_EQ(request_log(), "g-1 [\"test_grant\",1000]\n");

    // The same id with amount 2000 makes a different payload, which the log refuses without
    // running the work.
    auto other = run(db(), coin_operation("g-1", 2000, at("2026-03-02T11:00:00+08:00")));
    ASSERT_FALSE(other);
    EXPECT_EQ(other.error(), "相同请求标识不能用于不同操作。");
    EXPECT_EQ(stored_state(), state_after_first);
    EXPECT_EQ(ledger(), ledger_after_first);
}

// Reads leave the clock progress of a pet at rest unsaved for a while; the next write commits it with
// its own change, so nothing the user did waits for the interval.
TEST_F(OperationFrameTest, AWriteCommitsTheProgressReadsLeftUnsaved)
{
    // The first read commits its progress. The second read, two minutes later, shows a snapshot at
    // 10:02 but leaves last_clock stored at 10:00.
    ASSERT_TRUE(refresh_snapshot(db(), at("2026-03-02T10:00:00+08:00")));
    auto shown = refresh_snapshot(db(), at("2026-03-02T10:02:00+08:00"));
    ASSERT_TRUE(shown) << shown.error();
    auto unsaved = read_state(stored_state());
    ASSERT_TRUE(unsaved) << unsaved.error();
    ASSERT_EQ(unsaved->last_clock, at("2026-03-02T10:00:00+08:00"));

    // A write at the same 10:02 saves last_clock along with the grant. Its growth equals what the
    // unsaved read showed, so the progress is counted once.
    auto granted = run(db(), coin_operation("g-1", 1000, at("2026-03-02T10:02:00+08:00")));
    ASSERT_TRUE(granted) << granted.error();
    auto saved = read_state(stored_state());
    ASSERT_TRUE(saved) << saved.error();
    EXPECT_EQ(saved->last_clock, at("2026-03-02T10:02:00+08:00"));
    EXPECT_EQ(granted->growth, shown->growth);
    // The stored balance matches the reply, which shows the reply describes the committed state.
    EXPECT_EQ(std::to_string(saved->balance), granted->wallet.balance_minor);
}

TEST_F(OperationFrameTest, FailedOperationRecordsNothingAndCanBeRetriedUnderItsId)
{
    const std::string before = stored_state();
    // A spend of 500 from a zero balance fails after catch_up has already run.
    auto short_of_coins = run(db(), coin_operation("s-1", -500, at("2026-03-02T10:00:00+08:00")));
    ASSERT_FALSE(short_of_coins);
    EXPECT_EQ(short_of_coins.error(), kNotEnoughCoins);
    EXPECT_EQ(stored_state(), before); // the settlement it ran is rolled back too
    // The request log is empty, so the id s-1 is free to run again.
    EXPECT_EQ(request_log(), "");

    // After a grant of 800 the same id succeeds and leaves 300. The ledger then holds only the two
    // successful rows.
    ASSERT_TRUE(run(db(), coin_operation("g-1", 800, at("2026-03-02T10:01:00+08:00"))));
    auto retried = run(db(), coin_operation("s-1", -500, at("2026-03-02T10:02:00+08:00")));
    ASSERT_TRUE(retried) << retried.error();
    EXPECT_EQ(retried->wallet.balance_minor, "300");
    EXPECT_EQ(query_text(db(), "SELECT COUNT(*) FROM wallet_entries"), "2");
}

TEST_F(OperationFrameTest, ReplayNeedsNoReadableState)
{
    auto first = run(db(), coin_operation("g-1", 1000, at("2026-03-02T10:00:00+08:00")));
    ASSERT_TRUE(first) << first.error();
    // Overwrites the stored state with JSON that cannot be read back as a State.
    execute(db(), R"(UPDATE app_state SET json='{"deviceId":"d"}' WHERE id=1)");

    // The replay is answered from the request log, so it succeeds despite the damaged state. A new
    // id needs the state and fails with the damaged-save prefix.
    auto replayed = run(db(), coin_operation("g-1", 1000, at("2026-03-02T10:05:00+08:00")));
    ASSERT_TRUE(replayed) << replayed.error();
    EXPECT_EQ(*replayed, *first);
    auto fresh = run(db(), coin_operation("g-2", 1000, at("2026-03-02T10:05:00+08:00")));
    ASSERT_FALSE(fresh);
    // rfind at position 0 checks that the error text starts with the prefix.
    EXPECT_EQ(fresh.error().rfind("本地存档损坏：", 0), 0u) << fresh.error();
}

TEST_F(OperationFrameTest, StepsFailInFrameOrder)
{
    // A stored failure receipt whose payload matches coin_operation with amount 1, so looking up
    // stored-error replays error x.
    execute(db(),
        R"(INSERT INTO requests(id,payload,result) VALUES ('stored-error','["test_grant",1]',)"
        R"('{"snapshot":null,"error":"x"}'))");
    struct Case {
        const char* name;
        const char* request_id;
        // These flags choose which frame checks fail and whether the stored state is adopted.
        bool before_begin_fails;
        bool after_lookup_fails;
        bool adopted;
        const char* error;
    };
    // Each case enables every failure that lies after the step it targets, so the expected error
    // shows which step the frame reaches first. A bad id beats before_begin, before_begin beats
    // the request lookup, a stored reply beats after_lookup, and after_lookup beats the adoption
    // check.
    const Case cases[] = {
        { "bad id before anything else", "a/b", true, true, true, "请求标识无效。" },
        { "own checks before the transaction", "r-1", true, true, true, "before" },
        { "a stored error replays before later checks", "stored-error", false, true, false, "x" },
        { "checks after the lookup come before the state", "r-1", false, true, false, "after" },
        { "adoption required", "r-1", false, false, false, "请先完成领养与排班设置。" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state is stored afresh for each case, so a previous case cannot leave it adopted or
        // unadopted.
        store(c.adopted ? adopted_state(at("2026-03-02T09:00:00+08:00")) : default_state());
        Operation<domain::Snapshot> operation = coin_operation(c.request_id, 1, at("2026-03-02T10:00:00+08:00"));
        if (c.before_begin_fails)
            operation.before_begin = [] { return Result<void>(fail("before")); };
        if (c.after_lookup_fails)
            operation.after_lookup = [] { return Result<void>(fail("after")); };
        auto failed = run(db(), operation);
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error(), c.error);
    }
    // No case reached the work, so there are no ledger rows, and the only request row is the
    // stored-error row inserted above.
    EXPECT_EQ(ledger(), "");
    EXPECT_EQ(query_text(db(), "SELECT COUNT(*) FROM requests"), "1");
}

TEST_F(OperationFrameTest, FailedCommitRollsBackAndReportsTheDatabaseText)
{
    // A deferred foreign key is checked only at COMMIT, which then fails and leaves the transaction
    // open: the frame must roll it back itself.
    execute(db(),
        "CREATE TABLE parent(id INTEGER PRIMARY KEY);"
        "CREATE TABLE child(parent_id INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED)");
    const std::string before = stored_state();
    Operation<domain::Snapshot> operation = coin_operation("g-1", 1000, at("2026-03-02T10:00:00+08:00"));
    auto grant = operation.work;
    // Wraps the grant so an orphan child row is inserted first in the same transaction. The
    // deferred key lets every statement succeed until COMMIT.
    operation.work = [grant](sql::Transaction& transaction, State& state) -> Result<domain::Snapshot> {
        APP_TRY(transaction.connection().execute_batch("INSERT INTO child(parent_id) VALUES(42)"));
        return grant(transaction, state);
    };

    auto failed = run(db(), operation);
    ASSERT_FALSE(failed);
    // The error is the database's own message from the failed COMMIT.
    EXPECT_EQ(failed.error(), "FOREIGN KEY constraint failed");
    EXPECT_EQ(stored_state(), before);
    EXPECT_EQ(ledger(), "");
    EXPECT_EQ(request_log(), "");
    // The child row is gone as well, which shows the whole transaction was rolled back and not
    // just the frame's own writes.
    EXPECT_EQ(query_text(db(), "SELECT COUNT(*) FROM child"), "0");

    // Nothing was recorded, so the same id runs afresh once the cause is gone.
    auto retried = run(db(), coin_operation("g-1", 1000, at("2026-03-02T10:01:00+08:00")));
    ASSERT_TRUE(retried) << retried.error();
}

} // namespace
} // namespace app::store
