/*
 * Tests the connection's cache of prepared statements. A statement borrowed through prepare_cached
 * goes back to the cache when its borrow leaves scope. The tests check three things: a returned
 * statement is reset and its bindings are cleared; a second borrow of the same SQL while the first
 * is still out gets a statement of its own; and a compile failure gives prepare's own error text
 * and is not kept. For each test, the fixture opens a new database file in a temporary directory
 * with a two-row table.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "sql/database.hpp"
#include "support/temp_dir.hpp"

namespace {

using app::sql::CachedStatement;
using app::sql::Connection;

// Reads back "one" then "two"; every borrow in these tests repeats this exact text.
constexpr char kRowsSql[] = "SELECT v FROM t ORDER BY id";

class StatementCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // m_db is an optional so the connection is placed only after open succeeds; a failed
        // ASSERT in SetUp returns early and leaves it empty.
        auto opened = Connection::open(m_dir.file("cache.sqlite3"));
        ASSERT_TRUE(opened) << opened.error();
        m_db.emplace(std::move(*opened));
        ASSERT_TRUE(db().execute_batch("CREATE TABLE t(id INTEGER PRIMARY KEY,v TEXT NOT NULL);"
                                       "INSERT INTO t(id,v) VALUES(1,'one'),(2,'two')"));
    }
    // Dereferences the optional without a check, so it is valid only after SetUp succeeded.
    Connection& db() { return *m_db; }

    // Steps once and returns column 0 as text, or "(end)" when there is no row; a step error fails
    // the test and also yields "(end)".
    std::string next_value(CachedStatement& statement)
    {
        auto row = statement->step();
        EXPECT_TRUE(row) << row.error();
        return row && *row ? statement->column_text(0) : "(end)";
    }

private:
    app::testing::TempDir m_dir;
    std::optional<Connection> m_db;
};

// A returned statement holds no read open and keeps nothing of its last use: the table can be dropped
// right after a half-read borrow, and the next borrow starts from the first row without old bindings.
TEST_F(StatementCacheTest, AReturnedStatementIsResetAndItsBindingsCleared)
{
    {
        auto rows = db().prepare_cached(kRowsSql);
        ASSERT_TRUE(rows) << rows.error();
        // Only one row is read, so this statement is returned part way through its rows.
        EXPECT_EQ(next_value(*rows), "one");
    }
    {
        auto rows = db().prepare_cached(kRowsSql);
        ASSERT_TRUE(rows) << rows.error();
        // Reading "one" again shows the returned statement was reset to its first row.
        EXPECT_EQ(next_value(*rows), "one");
        EXPECT_EQ(next_value(*rows), "two");
        EXPECT_EQ(next_value(*rows), "(end)");
    }
    {
        // ?1 bound to the integer 5 reads back through column_text as "5".
        auto echo = db().prepare_cached("SELECT ?1");
        ASSERT_TRUE(echo) << echo.error();
        (*echo)->bind(1, std::int64_t { 5 });
        EXPECT_EQ(next_value(*echo), "5");
    }
    {
        // Nothing is bound this time, so the NULL result shows the earlier 5 was cleared on
        // return.
        auto echo = db().prepare_cached("SELECT ?1");
        ASSERT_TRUE(echo) << echo.error();
        auto row = (*echo)->step();
        ASSERT_TRUE(row && *row);
        EXPECT_TRUE((*echo)->column_is_null(0));
    }
    {
        auto rows = db().prepare_cached(kRowsSql);
        ASSERT_TRUE(rows) << rows.error();
        EXPECT_EQ(next_value(*rows), "one");
    }
    // The drop can succeed only if no returned statement still holds a read of t.
    ASSERT_TRUE(db().execute_batch("DROP TABLE t"));
    // The kept statement now names a missing table: running it reports SQLite's own text.
    auto rows = db().prepare_cached(kRowsSql);
    ASSERT_TRUE(rows) << rows.error();
    auto row = (*rows)->step();
    ASSERT_FALSE(row);
    EXPECT_EQ(row.error(), "no such table: t");
}

// While outer is part way through, inner starts at row one and reads both rows, and outer then
// continues at "two": the two borrows share no cursor.
TEST_F(StatementCacheTest, ANestedBorrowOfTheSameSqlIsASeparateStatement)
{
    auto outer = db().prepare_cached(kRowsSql);
    ASSERT_TRUE(outer) << outer.error();
    EXPECT_EQ(next_value(*outer), "one");
    {
        auto inner = db().prepare_cached(kRowsSql);
        ASSERT_TRUE(inner) << inner.error();
        EXPECT_EQ(next_value(*inner), "one");
        EXPECT_EQ(next_value(*inner), "two");
    }
    EXPECT_EQ(next_value(*outer), "two");
    EXPECT_EQ(next_value(*outer), "(end)");
}

TEST_F(StatementCacheTest, CompileFailuresReadAsPrepareReportsThemAndAreNotKept)
{
    // Column w does not exist yet, so this SQL cannot compile.
    constexpr char kBadSql[] = "SELECT w FROM t";
    auto plain = db().prepare(kBadSql);
    ASSERT_FALSE(plain);
    auto cached = db().prepare_cached(kBadSql);
    ASSERT_FALSE(cached);
    // The cached path reports exactly the text that plain prepare reports.
    EXPECT_EQ(cached.error(), plain.error());

    // Once w exists the same SQL compiles, which shows the earlier failure was not kept in the
    // cache.
    ASSERT_TRUE(db().execute_batch("ALTER TABLE t ADD COLUMN w TEXT"));
    auto fixed = db().prepare_cached(kBadSql);
    ASSERT_TRUE(fixed) << fixed.error();
    auto row = (*fixed)->step();
    ASSERT_TRUE(row && *row);
    // The added column has no default, so the first row reads NULL.
    EXPECT_TRUE((*fixed)->column_is_null(0));
}

} // namespace
