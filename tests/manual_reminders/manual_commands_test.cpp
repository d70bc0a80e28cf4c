/*
 * Tests execute_manual_command and its helpers on a composed SQLite store that each test opens
 * fresh in a temporary folder. The fixture's run executes a command under a request id and clock,
 * created makes a default reminder, rows counts a table, and execute runs raw SQL to change the
 * schema or seed data. Together the tests pin the rules: input is normalised before it is stored
 * and journalled; request ids are checked before the database; a repeated id replays its first
 * answer; creates stop at a stored limit; transitions report errors in a fixed order; and a failed
 * journal write rolls everything back.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/time/rfc3339.hpp"
#include "manual_reminders/manual_commands.hpp"
#include "manual_reminders/manual_input.hpp"
#include "manual_reminders/manual_tables.hpp"
#include "manual_reminders/manual_transition.hpp"
#include "store/open_store.hpp"
#include "support/composed_store.hpp"
#include "support/instants.hpp"
#include "support/temp_dir.hpp"

namespace app::manual_reminders {
namespace {

using app::testing::at;

const Instant kNow = at("2026-03-02T01:00:00Z");

// Relative-mode input, by default due 30 minutes after the command's clock.
ManualReminderInput water(std::string title = "喝水", std::uint32_t minutes = 30)
{
    return ManualReminderInput { std::move(title), kModeRelative, minutes, std::nullopt, "Asia/Shanghai" };
}

// A create names no reminder and expects no revision.
ManualCommand create(ManualReminderInput input = water())
{
    return ManualCommand { kKindCreate, std::nullopt, std::move(input), std::nullopt };
}

// Expects the reminder's current revision, so a command built from a fresh copy passes the
// staleness check.
ManualCommand action(const char* kind, const ManualReminder& reminder)
{
    return ManualCommand { kind, reminder.id, std::nullopt, reminder.revision };
}

class ManualCommands : public ::testing::Test {
protected:
    // An ASSERT here ends the test before its body when the store cannot be opened.
    void SetUp() override
    {
        auto opened = app::testing::open_composed_store(m_dir.file("tolv-assistant.sqlite3"));
        ASSERT_TRUE(opened) << opened.error();
        m_connection.emplace(std::move(*opened));
    }

    sql::Connection& db() { return *m_connection; }

    Result<ManualReminder> run(const ManualCommand& command, const std::string& request_id, Instant now = kNow)
    {
        return execute_manual_command(db(), command, request_id, now);
    }

    ManualReminder created(const std::string& request_id = "create-1", Instant now = kNow)
    {
        auto reminder = run(create(), request_id, now);
        EXPECT_TRUE(reminder) << reminder.error();
        // On failure the error is recorded and an empty reminder returned, so the calling test can
        // still go on.
        return reminder.value_or(ManualReminder {});
    }

    std::int64_t rows(const char* table)
    {
        auto statement = db().prepare(std::string("SELECT COUNT(*) FROM ") + table);
        EXPECT_TRUE(statement && statement->step().value_or(false));
        // Gives -1 when the statement cannot be prepared.
        return statement ? statement->column_int64(0) : -1;
    }

    void execute(const char* sql)
    {
        auto done = db().execute_batch(sql);
        ASSERT_TRUE(done) << done.error();
    }

    app::testing::TempDir m_dir;
    // Declared after m_dir, so the connection closes before the temporary folder goes away.
    std::optional<sql::Connection> m_connection;
};

TEST_F(ManualCommands, CreateStoresAPendingReminderAndJournalsIt)
{
    // The title carries an ideographic space in front and a plain space behind; both are trimmed.
    // The clock is kNow plus half a second.
    auto reminder = run(create(water("\u3000喝水 ")), "create-1", kNow.plus_nanos(500'000'000));
    ASSERT_TRUE(reminder) << reminder.error();
    EXPECT_EQ(reminder->id.size(), 36U);
    EXPECT_EQ(reminder->title, "喝水");
    EXPECT_EQ(reminder->status, kStatusPending);
    EXPECT_EQ(reminder->revision, 1U);
    // The half second survives as .500, and the due time is exactly 30 minutes after the creation
    // time.
    EXPECT_EQ(reminder->due_at, "2026-03-02T01:30:00.500+00:00");
    EXPECT_EQ(reminder->created_at, "2026-03-02T01:00:00.500+00:00");
    EXPECT_EQ(reminder->updated_at, reminder->created_at);
    EXPECT_FALSE(reminder->resolved_at);

    // A new record has no displayed revision and no claim.
    EXPECT_EQ(load_manual_record(db(), reminder->id).value(), (ManualRecord { *reminder, std::nullopt, std::nullopt }));
    const auto journal = list_manual_requests(db()).value();
    ASSERT_EQ(journal.size(), 1U);
    EXPECT_EQ(journal[0].command.input->title, "喝水"); // the normalised input is what is journalled
    EXPECT_EQ(journal[0].result, *reminder);
}

TEST_F(ManualCommands, RequestIdsAreCheckedBeforeTheDatabase)
{
    // With the tables gone, any database access would report the storage failure instead.
    execute("DROP TABLE manual_reminder_requests");
    // Empty, 129 characters and a slash are all refused with the request-id text, not with a
    // storage error, so no database access happened.
    for (const std::string& id : { std::string(), std::string(129, 'a'), std::string("a/b") }) {
        SCOPED_TRACE(id);
        EXPECT_EQ(run(create(), id).error(), "请求标识无效。");
    }
    // An empty title is also refused before the database.
    EXPECT_EQ(run(create(water("")), "ok").error(), kInvalidTitle);
    // 128 characters pass the id check and reach the dropped table, so the limit is 128.
    EXPECT_EQ(run(create(), std::string(128, 'a')).error(), kManualStoreUnavailable);
}

TEST_F(ManualCommands, RepeatedRequestsReplayTheFirstAnswer)
{
    const ManualReminder first = created("create-1");
    // The same command, spelled with surrounding spaces, replays even a second later.
    EXPECT_EQ(run(create(water(" 喝水 ")), "create-1", kNow.plus_seconds(1)).value(), first);
    EXPECT_EQ(rows("manual_reminders"), 1);
    EXPECT_EQ(rows("manual_reminder_requests"), 1);
    // The same id with a different command is refused rather than replayed.
    EXPECT_EQ(run(create(water("喝茶")), "create-1").error(), kRequestIdReused);

    ManualReminderInput later = water("喝水", 60);
    const ManualCommand update { kKindUpdate, first.id, later, 1 };
    const ManualReminder updated = run(update, "update-1").value();
    EXPECT_EQ(updated.revision, 2U);
    const ManualReminder completed = run(action(kKindComplete, updated), "complete-1").value();
    // The replay answers the reminder as the update left it, not as it is now.
    EXPECT_EQ(run(update, "update-1").value(), updated);
    EXPECT_EQ(load_manual_record(db(), first.id).value()->reminder, completed);
}

TEST_F(ManualCommands, CreatesStopAtTheStoredLimitWhileReplaysGoOn)
{
    created("create-1");
    // Adds 19999 filler rows, 20000 in all counting create-1, including completed ones.
    execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<19999) "
            "INSERT INTO manual_reminders(id,due_at,status,revision,json) "
            "SELECT 'filler-'||i,'2026-03-02T00:00:00+00:00','completed',2,'{}' FROM n");
    EXPECT_EQ(run(create(), "create-2").error(), kTooManyReminders);
    // A replay inserts nothing, so it still succeeds at the limit.
    EXPECT_TRUE(run(create(), "create-1"));
}

TEST_F(ManualCommands, TransitionsCheckInOrder)
{
    const ManualReminder reminder = created(); // due 01:30
    struct Case {
        const char* name;
        ManualCommand command;
        Instant now;
        const char* error;
    };
    ManualCommand stale = action(kKindComplete, reminder);
    stale.expected_revision = 2;
    ManualCommand other_id = action(kKindComplete, reminder);
    other_id.id = "elsewhere";
    ManualCommand complete_with_input = action(kKindComplete, reminder);
    complete_with_input.input = water();
    ManualCommand update_without_input = action(kKindUpdate, reminder);
    // Each case trips one check, and its expected error shows which check comes first when several
    // apply. The clock may not be even 1 ns before the last change, and a snooze 1 s before the
    // due time is refused.
    const std::vector<Case> cases {
        { "no such reminder", other_id, kNow, kReminderMissing },
        { "stale revision", stale, kNow, kReminderStale },
        { "clock before the last change", action(kKindCancel, reminder), kNow.plus_nanos(-1), kClockBehind },
        { "snooze before due", action(kKindSnooze, reminder), at("2026-03-02T01:29:59Z"), kSnoozeTooEarly },
        { "unknown kind", action("delete", reminder), kNow, kInvalidOperation },
        { "complete with input", complete_with_input, kNow, kInvalidOperation },
        { "update without input", update_without_input, kNow, kMissingInput },
        { "create naming a reminder", ManualCommand { kKindCreate, std::nullopt, water(), 1 }, kNow, kInvalidCreate },
        { "create without input", ManualCommand { kKindCreate, std::nullopt, std::nullopt, std::nullopt }, kNow,
            kMissingInput },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own request id, so none is a replay of another.
        auto result = run(c.command, std::string("req-") + c.name, c.now);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.error);
    }
    // Failed commands change nothing and leave no journal entry; only the create's row remains.
    EXPECT_EQ(load_manual_record(db(), reminder.id).value()->reminder, reminder);
    EXPECT_EQ(rows("manual_reminder_requests"), 1);

    // At the very instant of the last change a command passes; a resolved reminder refuses the rest,
    // but a stale revision is reported first.
    const ManualReminder cancelled = run(action(kKindCancel, reminder), "cancel", kNow).value();
    EXPECT_EQ(cancelled.status, kStatusCancelled);
    EXPECT_EQ(cancelled.resolved_at, cancelled.updated_at);
    // Reusing the id complete is allowed because the earlier refusal was never journalled;
    // completing the cancelled reminder is refused as resolved.
    EXPECT_EQ(run(action(kKindComplete, cancelled), "complete").error(), kReminderResolved);
    // The old copy still expects revision 1, and staleness is reported before the resolved check.
    EXPECT_EQ(run(action(kKindComplete, reminder), "complete").error(), kReminderStale);
}

TEST_F(ManualCommands, SnoozeFromTheDueInstantOn)
{
    const ManualReminder reminder = created();
    const Instant due = at("2026-03-02T01:30:00Z");
    // Snoozing exactly at the due instant is allowed.
    auto snoozed = run(action(kKindSnooze, reminder), "snooze", due);
    ASSERT_TRUE(snoozed) << snoozed.error();
    EXPECT_EQ(snoozed->mode, kModeRelative);
    EXPECT_EQ(snoozed->minutes, 10U);
    // The snooze sets a relative 10 minutes from the snooze clock: the due time moves from 30 to
    // 40 minutes after kNow.
    EXPECT_EQ(snoozed->due_at, "2026-03-02T01:40:00+00:00");
    EXPECT_EQ(snoozed->revision, 2U);

    // Called without the database: five minutes before the end of the writable range, ten more
    // minutes cannot be written.
    auto pure = apply_manual_command(action(kKindSnooze, reminder), reminder, at("9999-12-31T23:55:00Z"), "unused");
    EXPECT_EQ(pure.error(), kSnoozeOutOfRange);
}

TEST_F(ManualCommands, RevisionsStopAtTheSignedMaximum)
{
    ManualReminder reminder = created();
    reminder.revision = kMaxManualRevision;
    // At kMaxManualRevision no further revision exists, so the command is refused.
    EXPECT_EQ(apply_manual_command(action(kKindComplete, reminder), reminder, kNow, "").error(), kRevisionOutOfRange);
    reminder.revision = kMaxManualRevision - 1;
    // One below the maximum, the command still succeeds and lands exactly on it.
    EXPECT_EQ(apply_manual_command(action(kKindComplete, reminder), reminder, kNow, "")->revision, kMaxManualRevision);
}

TEST_F(ManualCommands, ACommandEndsTheClaimAndKeepsTheDisplayedRevision)
{
    const ManualReminder reminder = created();
    {
        // Stores the record with displayed revision 1 and a delivery claim directly, outside the
        // commands.
        auto tx = sql::Transaction::begin_immediate(db());
        ASSERT_TRUE(tx);
        const DeliveryClaim claim { "d", 1, kNow, kNow.plus_seconds(30) };
        ASSERT_TRUE(upsert_manual_record(*tx, ManualRecord { reminder, 1, claim }));
        ASSERT_TRUE(tx->commit());
    }
    const ManualReminder completed = run(action(kKindComplete, reminder), "complete", kNow).value();
    // The command clears the claim but keeps displayed revision 1.
    EXPECT_EQ(load_manual_record(db(), reminder.id).value(), (ManualRecord { completed, 1, std::nullopt }));
}

TEST_F(ManualCommands, AFailedJournalInsertLeavesNothingBehind)
{
    // The trigger aborts every insert into the journal.
    execute("CREATE TRIGGER refuse BEFORE INSERT ON manual_reminder_requests BEGIN SELECT RAISE(ABORT,'full'); END");
    EXPECT_EQ(run(create(), "create-1").error(), kManualStoreUnavailable);
    // The reminder row written in the same command was rolled back, and no transaction is left
    // open.
    EXPECT_EQ(rows("manual_reminders"), 0);
    EXPECT_FALSE(db().in_transaction());
}

TEST_F(ManualCommands, SubmittersBuildTheirCommands)
{
    const ManualReminder reminder = created();
    auto updated = submit_manual_update(db(), reminder.id,
        ManualReminderInput { "开会", kModeAbsolute, std::nullopt, "2026-03-02T18:00:00+08:00", "Asia/Shanghai" }, 1,
        "update", kNow);
    ASSERT_TRUE(updated) << updated.error();
    EXPECT_EQ(updated->due_at, "2026-03-02T10:00:00+00:00");
    EXPECT_EQ(updated->minutes, std::nullopt);
    EXPECT_EQ(updated->created_at, reminder.created_at);
    // The update raised the revision to 2, so the completion must expect 2; resolved_at is its
    // clock, kNow + 5 s.
    auto completed = submit_manual_action(db(), kKindComplete, reminder.id, 2, "complete", kNow.plus_seconds(5));
    ASSERT_TRUE(completed) << completed.error();
    EXPECT_EQ(completed->resolved_at, "2026-03-02T01:00:05+00:00");
}

} // namespace
} // namespace app::manual_reminders
