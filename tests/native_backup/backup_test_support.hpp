#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "manual_reminders/manual_records.hpp"
#include "manual_reminders/manual_records_json.hpp"
#include "manual_reminders/manual_tables.hpp"
#include "store/open_store.hpp"
#include "store/state_json.hpp"
#include "store/state_store.hpp"
#include "support/composed_store.hpp"
#include "support/instants.hpp"
#include "support/temp_dir.hpp"
#include "task_statistics/task_records.hpp"
#include "task_statistics/task_records_json.hpp"
#include "task_statistics/task_tables.hpp"

namespace app::native_backup::testing {

inline std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string fixture(const std::string& name)
{
    return read_file(std::string(APP_FIXTURES_DIR) + "/" + name);
}

using app::testing::at;

// A store with a little of everything the backup carries: the default state, two stored requests (one
// receipt with task figures and statistics inside, one failure text that is not JSON), one care-task
// occurrence with its statistics evidence, and one reminder under a delivery lease with its journal
// entry. No task schedule was ever saved and the ledger is empty.
class FixtureStore {
public:
    FixtureStore()
    {
        auto opened = app::testing::open_composed_store(dir.file("main.db"));
        EXPECT_TRUE(opened) << opened.error();
        connection.emplace(std::move(*opened));
        auto state = store::read_state(fixture("../store/default_state.json"));
        EXPECT_TRUE(state) << state.error();
        EXPECT_TRUE(store::save_state(*connection, *state));
        add_request("adopt-1", R"(["adopt_pet","adopt-1"])", fixture("receipt.json"));
        add_request("broken-1", R"(["x"])", "数据库忙，稍后再试");
        auto occurrence = task_statistics::read_task_occurrence(fixture("occurrence.json"));
        EXPECT_TRUE(occurrence) << occurrence.error();
        EXPECT_TRUE(task_statistics::save_task_occurrence(*connection, *occurrence));
        auto record = manual_reminders::read_manual_record(fixture("manual_record.json"));
        auto request = manual_reminders::read_manual_request(fixture("manual_request.json"));
        EXPECT_TRUE(record && request);
        auto transaction = sql::Transaction::begin_immediate(*connection);
        EXPECT_TRUE(transaction);
        EXPECT_TRUE(manual_reminders::upsert_manual_record(*transaction, *record));
        EXPECT_TRUE(manual_reminders::insert_manual_request(*transaction, *request));
        EXPECT_TRUE(transaction->commit());
    }

    void add_request(const std::string& id, const std::string& payload, const std::string& result)
    {
        auto statement = connection->prepare("INSERT INTO requests(id,payload,result) VALUES(?1,?2,?3)");
        ASSERT_TRUE(statement) << statement.error();
        statement->bind(1, id).bind(2, payload).bind(3, result);
        auto done = statement->run();
        ASSERT_TRUE(done) << done.error();
    }

    app::testing::TempDir dir;
    std::optional<sql::Connection> connection;
};

} // namespace app::native_backup::testing
