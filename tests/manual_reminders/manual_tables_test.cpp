/*
 * Exercises the manual reminder table functions against a fresh composed store in a temporary
 * folder. Tests write records and requests through upsert_manual_record and insert_manual_request
 * inside one immediate transaction. They read them back with the listing, loading, finding and
 * counting functions, sometimes after corrupting rows with raw SQL to see which error each reader
 * reports.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "manual_reminders/manual_tables.hpp"
#include "store/open_store.hpp"
#include "support/composed_store.hpp"
#include "support/temp_dir.hpp"

namespace app::manual_reminders {
namespace {

// Builds a pending absolute-mode reminder whose only varying parts are id, due time and revision,
// with no displayed revision and no claim, so equal arguments give records that compare equal.
ManualRecord record(const std::string& id, const std::string& due_at, std::uint64_t revision = 1)
{
    ManualReminder reminder;
    reminder.id = id;
    reminder.title = "站起来走走";
    reminder.mode = kModeAbsolute;
    reminder.due_at = due_at;
    reminder.time_zone = "Asia/Shanghai";
    reminder.status = kStatusPending;
    reminder.revision = revision;
    reminder.created_at = "2026-03-02T00:00:00+00:00";
    reminder.updated_at = "2026-03-02T00:00:00+00:00";
    return ManualRecord { reminder, std::nullopt, std::nullopt };
}

// The reminder inside gets the id "r-" plus `id`, so two calls with one id give equal requests,
// which the find check at the end of the journal test relies on.
ManualRequest request(const std::string& id)
{
    return ManualRequest { id, ManualCommand { kKindCreate, std::nullopt, std::nullopt, std::nullopt },
        record("r-" + id, "2026-03-02T09:00:00+00:00").reminder };
}

// Keeps only the reminder ids in listing order, so order checks compare plain strings.
std::vector<std::string> ids(const std::vector<ManualRecord>& records)
{
    std::vector<std::string> out;
    for (const auto& r : records)
        out.push_back(r.reminder.id);
    return out;
}

class ManualTables : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test gets its own database file, so no rows carry over between tests.
        auto opened = app::testing::open_composed_store(m_dir.file("tolv-assistant.sqlite3"));
        ASSERT_TRUE(opened) << opened.error();
        m_connection.emplace(std::move(*opened));
    }

    sql::Connection& db() { return *m_connection; }

    // Writes through the table functions in one committed transaction.
    void write(const std::vector<ManualRecord>& records, const std::vector<ManualRequest>& requests = {})
    {
        auto tx = sql::Transaction::begin_immediate(db());
        ASSERT_TRUE(tx) << tx.error();
        for (const auto& r : records) {
            auto done = upsert_manual_record(*tx, r);
            ASSERT_TRUE(done) << done.error();
        }
        for (const auto& r : requests) {
            auto done = insert_manual_request(*tx, r);
            ASSERT_TRUE(done) << done.error();
        }
        auto committed = tx->commit();
        ASSERT_TRUE(committed) << committed.error();
    }

    void execute(const char* sql)
    {
        auto done = db().execute_batch(sql);
        ASSERT_TRUE(done) << done.error();
    }

    // Declared before the connection so that, since members are destroyed in reverse order, the
    // connection closes before the folder holding its file is removed.
    app::testing::TempDir m_dir;
    std::optional<sql::Connection> m_connection;
};

TEST_F(ManualTables, EmptyTablesListNothing)
{
    // Empty tables are a success rather than an error: listings are empty, the JSON listing is
    // "[]", and lookups of an unknown id give nullopt.
    EXPECT_EQ(list_manual_records(db()).value(), std::vector<ManualRecord> {});
    EXPECT_EQ(list_manual_requests(db()).value(), std::vector<ManualRequest> {});
    EXPECT_EQ(count_manual_reminders(db()).value(), 0U);
    EXPECT_EQ(list_manual_reminders_json(db()).value(), "[]");
    EXPECT_EQ(load_manual_record(db(), "none").value(), std::nullopt);
    EXPECT_EQ(find_manual_request(db(), "none").value(), std::nullopt);
}

TEST_F(ManualTables, UpsertInsertsThenReplacesTheRow)
{
    ManualRecord first = record("a", "2026-03-02T09:00:00+00:00");
    write({ first });
    ManualRecord changed = record("a", "2026-03-02T10:00:00.250+00:00", 2);
    changed.reminder.status = kStatusCompleted;
    // A displayed revision and a claim are set so the replace is checked to carry both optional
    // parts through to the reloaded record.
    changed.displayed_revision = 1;
    changed.claim = DeliveryClaim { "c", 1, Instant::from_unix(1772442000), Instant::from_unix(1772442030) };
    write({ changed });

    EXPECT_EQ(count_manual_reminders(db()).value(), 1U);
    EXPECT_EQ(list_manual_records(db()).value(), std::vector<ManualRecord> { changed });
    EXPECT_EQ(load_manual_record(db(), "a").value(), changed);

    // The index columns follow the record.
    auto row = db().prepare("SELECT due_at||'|'||status||'|'||revision FROM manual_reminders");
    ASSERT_TRUE(row && row->step().value());
    // The fraction ".250" is kept exactly as written, and status and revision come from the
    // replacing record, not the first one.
    EXPECT_EQ(row->column_text(0), "2026-03-02T10:00:00.250+00:00|completed|2");
}

TEST_F(ManualTables, UpsertRefusesARevisionBeyondTheColumn)
{
    auto tx = sql::Transaction::begin_immediate(db());
    ASSERT_TRUE(tx);
    // 9223372036854775808 is 2^63, one past the largest signed 64-bit integer, so the revision
    // cannot fit the column and the upsert reports kManualStoreUnavailable; nothing is committed.
    auto done = upsert_manual_record(*tx, record("a", "2026-03-02T09:00:00+00:00", 9223372036854775808ULL));
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), kManualStoreUnavailable);
}

TEST_F(ManualTables, ListingOrdersByInstantThenIdWithUnreadableDueTimesFirst)
{
    write({
        record("a", "2026-03-02T09:00:00+00:00"),
        record("b", "2026-03-02T08:00:00+00:00"),
        // The same instant as "b" written with an offset and a fraction: the text sorts after "b"'s.
        record("ab", "2026-03-02T16:00:00.000+08:00"),
        record("zz", "tomorrow"),
        record("a0", "2026-03-02T09:00:00+00:00"),
    });
    // Unreadable due times come first, then instant, then id: "ab" at 16:00+08:00 is the same
    // instant as "b" at 08:00 UTC and precedes it because "ab" < "b"; "a" and "a0" share 09:00 and
    // sort by id.
    EXPECT_EQ(ids(list_manual_records(db()).value()), (std::vector<std::string> { "zz", "ab", "b", "a", "a0" }));

    const std::string listed = list_manual_reminders_json(db()).value();
    EXPECT_TRUE(listed.starts_with(R"([{"id":"zz","title":)")) << listed;
}

TEST_F(ManualTables, AnUnsoundRowFailsTheWholeListing)
{
    struct Case {
        const char* name;
        const char* sql;
        const char* error;
    };
    // Index columns that disagree with the stored JSON give kManualIndexMismatch; a revision or
    // JSON that cannot be read into a record gives kManualStoreUnavailable.
    const Case cases[] = {
        { "due_at column differs", "UPDATE manual_reminders SET due_at='2026-03-02T09:00:01+00:00' WHERE id='b'",
            kManualIndexMismatch },
        { "status column differs", "UPDATE manual_reminders SET status='cancelled' WHERE id='b'",
            kManualIndexMismatch },
        { "revision column differs", "UPDATE manual_reminders SET revision=2 WHERE id='b'", kManualIndexMismatch },
        { "negative revision", "UPDATE manual_reminders SET revision=-1 WHERE id='b'", kManualStoreUnavailable },
        { "revision as text", "UPDATE manual_reminders SET revision='1' || 'x' WHERE id='b'", kManualStoreUnavailable },
        { "json without reminder", "UPDATE manual_reminders SET json='{\"displayedRevision\":null}' WHERE id='b'",
            kManualStoreUnavailable },
        { "json with an extra key", "UPDATE manual_reminders SET json=json_insert(json,'$.extra',1) WHERE id='b'",
            kManualStoreUnavailable },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same two sound rows and damages only "b", so a failure shows
        // one bad row fails the listing even though "a" is sound.
        execute("DELETE FROM manual_reminders");
        write({ record("a", "2026-03-02T08:00:00+00:00"), record("b", "2026-03-02T09:00:00+00:00") });
        execute(c.sql);
        auto listed = list_manual_records(db());
        ASSERT_FALSE(listed);
        EXPECT_EQ(listed.error(), c.error);
    }
}

TEST_F(ManualTables, JournalKeepsEntriesInRequestIdByteOrder)
{
    // Inserted out of order, the ids list by byte value: space (0x20) before '9' (0x39) before 'B'
    // (0x42) before 'b' (0x62), so upper and lower case differ.
    write({}, { request("b"), request("B"), request("9"), request(" 1") });
    auto listed = list_manual_requests(db());
    ASSERT_TRUE(listed) << listed.error();
    std::vector<std::string> order;
    for (const auto& r : *listed)
        order.push_back(r.id);
    EXPECT_EQ(order, (std::vector<std::string> { " 1", "9", "B", "b" }));
    EXPECT_EQ(find_manual_request(db(), "B").value(), request("B"));

    // A request id is journalled once; a second entry under it is a storage failure the caller rolls back.
    auto tx = sql::Transaction::begin_immediate(db());
    ASSERT_TRUE(tx);
    auto again = insert_manual_request(*tx, request("b"));
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), kManualStoreUnavailable);
    tx->rollback();

    // Replacing one stored entry with "[]" breaks both the whole listing and the lookup of that
    // single id with kManualStoreUnavailable.
    execute("UPDATE manual_reminder_requests SET json='[]' WHERE id='9'");
    auto broken = list_manual_requests(db());
    ASSERT_FALSE(broken);
    EXPECT_EQ(broken.error(), kManualStoreUnavailable);
    EXPECT_EQ(find_manual_request(db(), "9").error(), kManualStoreUnavailable);
}

TEST_F(ManualTables, CountHandsBackTheDatabaseFailure)
{
    execute("DROP TABLE manual_reminders");
    auto count = count_manual_reminders(db());
    ASSERT_FALSE(count);
    // The count passes on the database's own message, while the listing maps the same missing
    // table to kManualStoreUnavailable.
    EXPECT_NE(count.error().find("no such table"), std::string::npos) << count.error();
    EXPECT_EQ(list_manual_records(db()).error(), kManualStoreUnavailable);
}

} // namespace
} // namespace app::manual_reminders
