/*
 * Exercises the SQLite wrapper's Connection, Transaction and Statement, each test on a fresh file
 * in a temporary directory that already holds a table t. The tests check that a transaction
 * dropped without commit is rolled back, and that a failed commit still ends the transaction. They
 * also check that SQLite's own error text reaches the caller unchanged, that bound text is stored
 * as plain data, and that opening a missing file read-write fails.
 */
#include <gtest/gtest.h>

#include "sql/database.hpp"
#include "support/temp_dir.hpp"

namespace {

using app::sql::Connection;
using app::sql::Transaction;

// Uses EXPECT rather than ASSERT because gtest's fatal assertions only work in void functions.
// Column v is NOT NULL, and a later test relies on that.
Connection open_with_table(const std::string& path)
{
    auto connection = Connection::open(path);
    EXPECT_TRUE(connection) << connection.error();
    EXPECT_TRUE(connection->execute_batch("CREATE TABLE IF NOT EXISTS t (id INTEGER PRIMARY KEY, v TEXT NOT NULL);"));
    return std::move(*connection);
}

// Returns -1 when the query fails, so the test's count comparison fails too.
std::int64_t count_rows(Connection& db)
{
    auto count = db.query_int("SELECT COUNT(*) FROM t");
    EXPECT_TRUE(count) << count.error();
    return count.value_or(-1);
}

TEST(SqliteTransaction, RollsBackWhenDroppedAndKeepsCommittedWork)
{
    app::testing::TempDir dir;
    Connection db = open_with_table(dir.file("db.sqlite3"));
    {
        // The scope ends without commit, so dropping tx must undo the insert and close the
        // transaction.
        auto tx = Transaction::begin_immediate(db);
        ASSERT_TRUE(tx);
        auto insert = db.prepare("INSERT INTO t (v) VALUES (?)");
        ASSERT_TRUE(insert);
        ASSERT_TRUE(insert->bind(1, "dropped").run());
        EXPECT_TRUE(db.in_transaction());
    }
    EXPECT_FALSE(db.in_transaction());
    EXPECT_EQ(count_rows(db), 0);

    auto tx = Transaction::begin_immediate(db);
    ASSERT_TRUE(tx);
    auto insert = db.prepare("INSERT INTO t (v) VALUES (?)");
    ASSERT_TRUE(insert->bind(1, "kept").run());
    ASSERT_TRUE(tx->commit());
    EXPECT_EQ(count_rows(db), 1);
}

TEST(SqliteTransaction, FailedCommitRollsBackAndReportsTheDatabaseText)
{
    app::testing::TempDir dir;
    Connection db = open_with_table(dir.file("db.sqlite3"));
    ASSERT_TRUE(db.execute_batch("CREATE TABLE parent (id INTEGER PRIMARY KEY);"
                                 "CREATE TABLE child (p INTEGER REFERENCES parent(id) DEFERRABLE INITIALLY DEFERRED);"
                                 "PRAGMA foreign_keys=ON;"));
    auto tx = Transaction::begin_immediate(db);
    ASSERT_TRUE(tx);
    ASSERT_TRUE(db.execute_batch("INSERT INTO child (p) VALUES (7);"));
    // After the failed commit no transaction is open and the orphan row is gone.
    auto committed = tx->commit();
    ASSERT_FALSE(committed);
    EXPECT_EQ(committed.error(), "FOREIGN KEY constraint failed");
    EXPECT_FALSE(db.in_transaction());
    EXPECT_EQ(db.query_int("SELECT COUNT(*) FROM child").value_or(-1), 0);
}

TEST(SqliteStatement, ReportsSqliteMessagesUnchanged)
{
    app::testing::TempDir dir;
    Connection db = open_with_table(dir.file("db.sqlite3"));
    auto bad = db.prepare("SELECT nope FROM t");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "no such column: nope");

    // v is NOT NULL, so binding null fails only at run, with the constraint named as table.column.
    auto insert = db.prepare("INSERT INTO t (v) VALUES (?)");
    ASSERT_TRUE(insert);
    auto null_insert = insert->bind_null(1).run();
    ASSERT_FALSE(null_insert);
    EXPECT_EQ(null_insert.error(), "NOT NULL constraint failed: t.v");

    // A bind to a parameter that does not exist is reported by the step, not lost.
    auto out_of_range = insert->bind(1, "x").bind(2, "y").run();
    ASSERT_FALSE(out_of_range);
    EXPECT_EQ(out_of_range.error(), "column index out of range");
}

TEST(SqliteStatement, ReadsTypedColumnsAndBindsTextSafely)
{
    app::testing::TempDir dir;
    Connection db = open_with_table(dir.file("db.sqlite3"));
    auto insert = db.prepare("INSERT INTO t (v) VALUES (?)");
    // The text holds a quote, SQL keywords, a comment marker and raw non-ASCII bytes. Bound as a
    // parameter, it must come back byte for byte, and the table must still be there for the
    // select.
    const std::string hostile = "x'); DROP TABLE t; --\xE7\xA6\xBE";
    ASSERT_TRUE(insert->bind(1, hostile).run());
    auto select = db.prepare("SELECT id, v, NULL FROM t ORDER BY id");
    ASSERT_TRUE(select);
    // step yields true while a row is available and false once the single row has been read.
    ASSERT_TRUE(select->step().value());
    EXPECT_EQ(select->column_type(0), app::sql::Statement::Type::Integer);
    EXPECT_EQ(select->column_text(1), hostile);
    EXPECT_TRUE(select->column_is_null(2));
    EXPECT_FALSE(select->step().value());
}

TEST(SqliteConnection, OpeningAMissingFileWithoutCreateFails)
{
    app::testing::TempDir dir;
    // ReadWrite alone does not create the file, unlike the default mode the other tests open with.
    auto db = Connection::open(dir.file("missing.sqlite3"), Connection::Mode::ReadWrite);
    ASSERT_FALSE(db);
    EXPECT_EQ(db.error(), "unable to open database file");
}

} // namespace
