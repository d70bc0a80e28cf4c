#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "sql/database.hpp"
#include "store/store_test_support.hpp"

namespace app::store::testing {

// The fixtures of older schema versions: an adopted pet from 2026-01-05, last seen on Friday
// 2026-03-20 at 11:00 in Shanghai (03:00Z), written by tests/fixtures/schema/generate.py.
inline constexpr char kFixtureAdoptedAt[] = "2026-01-05T01:00:00Z";
inline constexpr char kFixtureNow[] = "2026-03-20T03:05:00Z";

// Creates the main database of schema version `version` at `path` from its script; `adopted` false
// takes the pet away (the state as if never adopted, the rest of the history kept).
inline void make_schema_fixture(const std::filesystem::path& path, int version, bool adopted = true)
{
    const std::string script
        = read_file(std::string(APP_SCHEMA_FIXTURES_DIR) + "/v" + std::to_string(version) + ".sql");
    ASSERT_FALSE(script.empty()) << version;
    auto db = sql::Connection::open(path.string());
    ASSERT_TRUE(db) << db.error();
    auto done = db->execute_batch(script.c_str());
    ASSERT_TRUE(done) << done.error();
    if (!adopted) {
        auto unadopt = db->execute_batch("UPDATE app_state SET json=json_set(json,'$.adoptedAt',json('null'),"
                                         "'$.statisticsStartedAt',json('null'))");
        ASSERT_TRUE(unadopt) << unadopt.error();
    }
}

} // namespace app::store::testing
