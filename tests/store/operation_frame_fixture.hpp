#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "base/result.hpp"
#include "sql/database.hpp"
#include "store/rule_calendar.hpp"
#include "store/state.hpp"
#include "store/state_store.hpp"
#include "store_test_support.hpp"
#include "support/instants.hpp"
#include "support/temp_dir.hpp"

namespace app::store::testing {

using app::testing::at;

// A state as adoption leaves it at `adopted_at`, with the default settings (Shanghai, 09:00-18:00,
// Monday to Friday). Economy 1 pays salary coins for every settled span, so settlement writes ledger
// rows; economy 2 with its cutoff at adoption pays none.
inline State adopted_state(Instant adopted_at, std::uint32_t economy_version = 2)
{
    State state = default_state();
    state.revision = 1;
    state.adopted_at = adopted_at;
    state.settled_through = adopted_at;
    state.last_clock = adopted_at;
    state.achievements_start_at = adopted_at;
    state.statistics_started_at = adopted_at;
    state.achievement_timezone = state.settings.timezone;
    state.economy_version = economy_version;
    if (economy_version >= 2)
        state.work_coin_cutoff = adopted_at;
    auto rule = new_rule(state.settings, adopted_at);
    EXPECT_TRUE(rule) << rule.error();
    if (rule)
        state.rules.push_back(*rule);
    for (const char* item : { "skin.lilac", "character.tolv" })
        state.owned.emplace(item, Owned { 0, adopted_at, std::nullopt, "initial", std::nullopt });
    state.equipment_by_character.emplace(kDefaultCharacterId, state.equipment);
    return state;
}

// A migrated main database in a temporary folder, opened by `open` (which passes the store's steps):
// the store's own suite opens it with `open_test_store`, the suites of the modules above the store
// with the steps the program runs.
class StoreFixture : public ::testing::Test {
protected:
    using Opener = std::function<Result<sql::Connection>(const std::string& path)>;

    explicit StoreFixture(Opener open)
        : m_open(std::move(open))
    {
    }

    void SetUp() override
    {
        auto opened = m_open(m_dir.file("tolv-assistant.sqlite3"));
        ASSERT_TRUE(opened) << opened.error();
        m_db.emplace(std::move(*opened));
    }

    sql::Connection& db() { return *m_db; }
    std::string path() const { return m_dir.file("tolv-assistant.sqlite3"); }

    void store(const State& state)
    {
        auto saved = save_state(db(), state);
        ASSERT_TRUE(saved) << saved.error();
    }
    std::string stored_state() { return query_text(db(), "SELECT json FROM app_state WHERE id=1"); }
    std::string ledger()
    {
        return query_lines(db(), "SELECT id||' '||kind||' '||amount||' '||source_key FROM wallet_entries ORDER BY id");
    }
    std::string request_log() { return query_lines(db(), "SELECT id||' '||payload FROM requests ORDER BY id"); }

private:
    Opener m_open;
    app::testing::TempDir m_dir;
    std::optional<sql::Connection> m_db;
};

} // namespace app::store::testing
