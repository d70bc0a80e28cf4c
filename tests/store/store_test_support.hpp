#pragma once

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "sql/database.hpp"

namespace app::store::testing {

inline std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string fixture(const std::string& name)
{
    return read_file(std::string(APP_STORE_FIXTURES_DIR) + "/" + name);
}

// The first column of every row of `sql`, joined by new lines (NULL as "NULL").
inline std::string query_lines(sql::Connection& connection, const std::string& sql)
{
    auto statement = connection.prepare(sql);
    EXPECT_TRUE(statement) << statement.error();
    if (!statement)
        return {};
    std::ostringstream out;
    for (;;) {
        auto row = statement->step();
        EXPECT_TRUE(row) << row.error();
        if (!row || !*row)
            break;
        out << (statement->column_is_null(0) ? std::string("NULL") : statement->column_text(0)) << "\n";
    }
    return out.str();
}

inline std::string query_text(sql::Connection& connection, const std::string& sql)
{
    std::string lines = query_lines(connection, sql);
    if (!lines.empty())
        lines.pop_back();
    return lines;
}

// The State document row 1 holds, as compact as the writer writes it: the row's text without the
// rooms of spaces the store keeps before the rules and after the document, so that both keep their
// place while the document changes. Anything else after the document fails the test.
inline std::string stored_document(sql::Connection& connection)
{
    std::string row = query_text(connection, "SELECT json FROM app_state WHERE id=1");
    const std::size_t end = row.find_last_not_of(' ') + 1;
    EXPECT_EQ(row.find_first_not_of(' ', end), std::string::npos);
    row.resize(end);
    // Only a member's name starts with a quote after a comma and spaces: a quote inside a string is
    // escaped.
    const std::size_t rules = row.find(" \"rules\":");
    if (rules != std::string::npos) {
        const std::size_t gap = row.find_last_not_of(' ', rules) + 1;
        row.erase(gap, rules + 1 - gap);
    }
    return row;
}

inline void execute(sql::Connection& connection, const std::string& sql)
{
    auto done = connection.execute_batch(sql.c_str());
    ASSERT_TRUE(done) << done.error();
}

// Everything the schema consists of, in a stable order.
inline std::string schema_dump(sql::Connection& connection)
{
    return query_lines(connection, "SELECT type||' '||name||' '||IFNULL(sql,'') FROM sqlite_master ORDER BY type,name");
}

inline sql::Connection open_plain(const std::string& path)
{
    auto connection = sql::Connection::open(path);
    EXPECT_TRUE(connection) << connection.error();
    return std::move(*connection);
}

} // namespace app::store::testing
