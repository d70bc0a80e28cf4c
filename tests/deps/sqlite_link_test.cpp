/*
 * Checks that the linked SQLite build meets the program's needs: a minimum library version, thread
 * safety, working JSON functions, and double-quoted words taken only as identifiers. Each JSON
 * check runs one statement against a private in-memory database.
 */
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Steps the statement once and returns the first column of the first row as text, or an empty
// string when there is no row or the value is NULL; the statement is finalized either way.
std::string query_text(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    std::string out;
    if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL)
        out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    return out;
}

TEST(LinkedSqlite, IsAtLeastVersion350)
{
    // SQLite packs its version as major × 1000000 + minor × 1000 + patch, so 3050000 is 3.50.0.
    EXPECT_GE(sqlite3_libversion_number(), 3050000) << sqlite3_libversion();
    EXPECT_NE(sqlite3_threadsafe(), 0);
}

TEST(LinkedSqlite, JsonFunctionsWork)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    EXPECT_EQ(query_text(db, "SELECT json_valid('{\"a\":[1,2]}')"), "1");
    EXPECT_EQ(query_text(db, "SELECT json_valid('{\"a\":')"), "0");
    EXPECT_EQ(query_text(db, "SELECT json_extract('{\"a\":[1,{\"b\":\"禾朔\"}]}', '$.a[1].b')"), "禾朔");
    sqlite3_close(db);
}

TEST(LinkedSqlite, DoubleQuotedStringsAreIdentifiersOnly)
{
    // Built with DQS=0: a double-quoted word that names no column is an error, not a string.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    EXPECT_NE(sqlite3_prepare_v2(db, "SELECT \"not_a_column\"", -1, &stmt, nullptr), SQLITE_OK);
    sqlite3_finalize(stmt);
    sqlite3_close(db);
}

} // namespace
