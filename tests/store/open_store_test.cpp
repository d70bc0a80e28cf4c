/*
 * Tests `open_store`: a new path gets its folders, a private database file, the full schema at
 * version 8 in WAL mode, and a default state row. A reopen changes nothing, and a newer file is
 * refused byte for byte unchanged. Older files, and files with tables but version 0, are migrated
 * inside one transaction. `MigrationHooks` let the tests count the repeatable steps or make one
 * fail, so they can show that a failure rolls everything back. The tests also check the schema's
 * CHECK constraints, error texts passed through from SQLite and the OS, and the refusal when store
 * steps are missing.
 */
#include <filesystem>
#include <regex>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "store/open_store.hpp"
#include "store/schema.hpp"
#include "store/snapshot_builder.hpp"
#include "store/state_store.hpp"
#include "store_test_steps.hpp"
#include "store_test_support.hpp"
#include "support/temp_dir.hpp"

namespace app::store {
namespace {

using testing::execute;
using testing::open_plain;
using testing::query_text;
using testing::read_file;
using testing::schema_dump;

// Stands in for the random device id, so the stored default state can be compared with a fixture
// file.
constexpr char kDeviceIdPlaceholder[] = "00000000-0000-4000-8000-000000000000";

// Opens with the bare store steps and the given hooks, failing the test if the open fails.
sql::Connection open_ok(const std::string& path, const MigrationHooks& hooks = testing::bare_migration_hooks())
{
    auto connection = open_store(path, testing::bare_store_steps(), hooks);
    EXPECT_TRUE(connection) << connection.error();
    return std::move(*connection);
}

// Keeps only the permission bits, so file-type bits play no part in the comparison.
unsigned mode_of(const std::string& path)
{
    struct stat info { };
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777u;
}

TEST(OpenStore, CreatesFolderFileSchemaAndDefaultStateAtCurrentVersion)
{
    app::testing::TempDir dir;
    std::string path = (dir.path() / "data" / "cn.tolvane" / "tolv-assistant.sqlite3").string();
    sql::Connection db = open_ok(path);

    // The current schema version.
    EXPECT_EQ(query_text(db, "PRAGMA user_version"), "8");
    EXPECT_EQ(query_text(db, "PRAGMA journal_mode"), "wal");
    // Every table and index except SQLite's automatic indexes, sorted by name, so any added or
    // dropped object shows up.
    EXPECT_EQ(query_text(db,
                  "SELECT group_concat(name,',') FROM (SELECT name FROM sqlite_master "
                  "WHERE type IN ('table','index') AND name NOT LIKE 'sqlite_autoindex%' ORDER BY name)"),
        "app_state,manual_reminder_requests,manual_reminders,manual_reminders_due,requests,restore_backups,"
        "sqlite_sequence,task_config,task_day_plans,task_occurrences,task_occurrences_date,task_occurrences_status,"
        "task_statistics_outcome,"
        "task_templates,wallet_entries");
    // The rebuilt ledger admits the care-task kind that the first schema did not.
    EXPECT_NE(query_text(db, "SELECT sql FROM sqlite_master WHERE name='wallet_entries'").find("'task_reward'"),
        std::string::npos);

    EXPECT_EQ(query_text(db, "SELECT COUNT(*) FROM app_state"), "1");
    std::string stored = testing::stored_document(db);
    std::smatch match;
    // The device id must be the first member and a lowercase version 4 UUID, with `4` at the
    // version digit and 8, 9, a or b at the variant digit.
    ASSERT_TRUE(std::regex_search(stored, match,
        std::regex("^\\{\"deviceId\":\"([0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12})\"")))
        << stored;
    // Replaces the 36 characters of the id at its captured position, leaving the rest of the
    // document to compare.
    stored.replace(static_cast<std::size_t>(match.position(1)), 36, kDeviceIdPlaceholder);
    EXPECT_EQ(stored, testing::fixture("default_state.json"));
}

TEST(OpenStore, DataFolderAndDatabaseFilesArePrivate)
{
    app::testing::TempDir dir;
    std::string folder = (dir.path() / "a" / "b").string();
    std::string path = folder + "/tolv-assistant.sqlite3";
    sql::Connection db = open_ok(path);
    // Every folder the open creates is 0700, not just the last one, and the database file is 0600.
    EXPECT_EQ(mode_of((dir.path() / "a").string()), 0700u);
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(path), 0600u);
    // The journal files appear with the first read in WAL mode.
    EXPECT_EQ(query_text(db, "SELECT COUNT(*) FROM app_state"), "1");
    // The WAL and shared-memory files get the same 0600 mode as the database.
    EXPECT_EQ(mode_of(path + "-wal"), 0600u);
    EXPECT_EQ(mode_of(path + "-shm"), 0600u);
}

TEST(OpenStore, ReopeningACurrentFileChangesNothing)
{
    app::testing::TempDir dir;
    std::string path = dir.file("tolv-assistant.sqlite3");
    std::string schema_before;
    std::string state_before;
    {
        sql::Connection db = open_ok(path);
        schema_before = schema_dump(db);
        state_before = query_text(db, "SELECT json FROM app_state");
    }
    // The first connection closed at the end of the block above, so this is a real reopen.
    sql::Connection db = open_ok(path);
    EXPECT_EQ(schema_dump(db), schema_before);
    EXPECT_EQ(query_text(db, "SELECT json FROM app_state"), state_before);
    EXPECT_EQ(query_text(db, "SELECT COUNT(*) FROM app_state"), "1");
    EXPECT_EQ(query_text(db, "PRAGMA user_version"), "8");
}

TEST(OpenStore, NewerFileIsRefusedAndLeftByteIdentical)
{
    app::testing::TempDir dir;
    std::string path = dir.file("tolv-assistant.sqlite3");
    {
        sql::Connection db = open_plain(path);
        // Version 9 is newer than 8, and DELETE mode means no WAL exists to begin with.
        execute(db, "PRAGMA journal_mode=DELETE; CREATE TABLE future(x INTEGER); PRAGMA user_version=9;");
    }
    std::string before = read_file(path);

    auto opened = testing::open_test_store(path);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "此存档由更新版本创建，请更新客户端后再打开。");
    // The refusal comes before any write: same bytes, no WAL, journal mode unchanged, and no app
    // tables created.
    EXPECT_EQ(read_file(path), before);
    EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
    sql::Connection db = open_plain(path);
    EXPECT_EQ(query_text(db, "PRAGMA journal_mode"), "delete");
    EXPECT_EQ(query_text(db, "SELECT COUNT(*) FROM sqlite_master WHERE name='app_state'"), "0");
}

TEST(OpenStore, FileOfFirstSchemaGetsTheDayKeyColumnWithNullInOldRows)
{
    app::testing::TempDir dir;
    std::string path = dir.file("tolv-assistant.sqlite3");
    {
        sql::Connection db = open_plain(path);
        // The first ledger schema: only the earn and purchase kinds, and no day_key column.
        execute(db,
            "CREATE TABLE wallet_entries(id INTEGER PRIMARY KEY AUTOINCREMENT,source_key TEXT NOT NULL UNIQUE,"
            "kind TEXT NOT NULL CHECK(kind IN ('earn','purchase')),amount INTEGER NOT NULL "
            "CHECK(typeof(amount)='integer'),description TEXT NOT NULL,created_at TEXT NOT NULL,item_id TEXT,"
            "request_id TEXT);"
            "INSERT INTO wallet_entries(source_key,kind,amount,description,created_at) "
            "VALUES('earn:1','earn',5,'工资','2026-03-02T01:00:00+00:00');");
    }
    // A prepared file of version 0: tables and a state row, but the migration never completed.
    sql::Connection db = open_ok(path);
    // The old row keeps its id and amount and gets NULL in the added column.
    EXPECT_EQ(query_text(db, "SELECT IFNULL(day_key,'NULL')||' '||id||' '||amount FROM wallet_entries"), "NULL 1 5");
    EXPECT_EQ(query_text(db, "PRAGMA user_version"), "8");
}

TEST(OpenStore, PreparedFileKeepsItsStateRow)
{
    app::testing::TempDir dir;
    std::string path = dir.file("tolv-assistant.sqlite3");
    std::string state_text;
    {
        sql::Connection db = open_plain(path);
        // Tables and a state at revision 41, but the version is still 0.
        execute(db, kBaseBatch);
        State state = default_state();
        state.revision = 41;
        ASSERT_TRUE(save_state(db, state));
        state_text = query_text(db, "SELECT json FROM app_state");
    }
    sql::Connection db = open_ok(path);
    // Migration keeps the existing state row as it is instead of writing a default.
    EXPECT_EQ(query_text(db, "SELECT json FROM app_state"), state_text);
    EXPECT_EQ(query_text(db, "PRAGMA user_version"), "8");
}

TEST(OpenStore, SchemaRejectsMalformedRows)
{
    app::testing::TempDir dir;
    sql::Connection db = open_ok(dir.file("tolv-assistant.sqlite3"));
    // Amounts that are not integers, an unknown kind, inserts into app_state at id 1 (where the
    // default row already is) or at id 2, broken state JSON, and a day plan that is not JSON are
    // all refused.
    const char* refused[] = {
        "INSERT INTO wallet_entries(source_key,kind,amount,description,created_at) VALUES('a','earn',1.5,'d','t')",
        "INSERT INTO wallet_entries(source_key,kind,amount,description,created_at) VALUES('b','earn','five','d','t')",
        "INSERT INTO wallet_entries(source_key,kind,amount,description,created_at) VALUES('c','gift',5,'d','t')",
        "INSERT INTO app_state(id,json) VALUES(1,'{}')",
        "INSERT INTO app_state(id,json) VALUES(2,'{}')",
        "UPDATE app_state SET json='{' WHERE id=1",
        "INSERT INTO task_day_plans(local_date,json) VALUES('2026-03-02','not json')",
    };
    for (const char* sql : refused) {
        SCOPED_TRACE(sql);
        EXPECT_FALSE(db.execute_batch(sql));
    }
    // The task_reward kind is accepted, even with a negative amount.
    EXPECT_TRUE(db.execute_batch("INSERT INTO wallet_entries(source_key,kind,amount,description,created_at) "
                                 "VALUES('t','task_reward',-5,'d','t')"));
}

TEST(OpenStore, FileThatIsNotADatabaseFailsWithSqliteMessage)
{
    app::testing::TempDir dir;
    std::string path = dir.file("tolv-assistant.sqlite3");
    {
        // 4096 bytes of `x` are not a database header, and SQLite's own message is passed through
        // unchanged.
        std::ofstream out(path, std::ios::binary);
        out << std::string(4096, 'x');
    }
    auto opened = testing::open_test_store(path);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "file is not a database");
}

TEST(OpenStore, FolderThatCannotBeCreatedFailsWithSystemMessage)
{
    app::testing::TempDir dir;
    // A regular file stands where a folder must be created, so the system's error text is
    // returned.
    std::string blocker = dir.file("blocker");
    {
        std::ofstream(blocker) << "x";
    }
    auto opened = testing::open_test_store(blocker + "/sub/tolv-assistant.sqlite3");
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "File exists");
}

TEST(Migration, FailureInsideTheTransactionLeavesTheOldVersionAndNoHalfChange)
{
    app::testing::TempDir dir;
    std::string path = dir.file("tolv-assistant.sqlite3");
    {
        sql::Connection db = open_plain(path);
        execute(db, kBaseBatch);
        ASSERT_TRUE(save_state(db, default_state()));
    }
    MigrationHooks hooks = testing::bare_migration_hooks();
    // This hook runs inside the migration transaction, so its failure must roll back everything
    // done before it.
    hooks.upgrade_rule_calendars = [](State&) -> Result<void> { return fail("日历升级失败"); };
    auto opened = open_store(path, testing::bare_store_steps(), hooks);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "日历升级失败");

    sql::Connection db = open_plain(path);
    // The version is still 0 after the rollback.
    EXPECT_EQ(query_text(db, "PRAGMA user_version"), "0");
    // Neither the rebuilt ledger nor any table of the migration survived the rollback.
    EXPECT_EQ(query_text(db,
                  "SELECT COUNT(*) FROM sqlite_master WHERE name IN "
                  "('task_config','manual_reminders','task_occurrences_date')"),
        "0");
    // The ledger keeps its first definition, without the task_reward kind.
    EXPECT_EQ(query_text(db, "SELECT sql FROM sqlite_master WHERE name='wallet_entries'").find("task_reward"),
        std::string::npos);

    // The next start, without the failing step, completes.
    sql::Connection reopened = open_ok(path);
    EXPECT_EQ(query_text(reopened, "PRAGMA user_version"), "8");
}

TEST(Migration, DamagedStateStopsTheStartWithItsText)
{
    app::testing::TempDir dir;
    std::string path = dir.file("tolv-assistant.sqlite3");
    {
        sql::Connection db = open_plain(path);
        // A device id stored as an integer makes the state fail to parse. The start stops with the
        // parser's message and the version stays 0.
        execute(db, std::string(kBaseBatch) + ";INSERT INTO app_state(id,json) VALUES(1,'{\"deviceId\":1}');");
    }
    auto opened = testing::open_test_store(path);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error(), "本地存档损坏：invalid type: integer `1`, expected a string at line 1 column 13");
    sql::Connection db = open_plain(path);
    EXPECT_EQ(query_text(db, "PRAGMA user_version"), "0");
}

TEST(Migration, CurrentFileRunsTheRepeatableStepsAndSavesTheirWork)
{
    app::testing::TempDir dir;
    std::string path = dir.file("tolv-assistant.sqlite3");
    {
        // Creates a file already at the current version.
        open_ok(path);
    }
    std::vector<std::string> calls;
    MigrationHooks hooks = testing::bare_migration_hooks();
    hooks.migrate_task_records = [&](sql::Connection&, const State&) -> Result<void> {
        calls.push_back("task records");
        return {};
    };
    hooks.migrate_economy = [&](sql::Connection&, State&, Instant) -> Result<void> {
        calls.push_back("economy");
        return {};
    };
    hooks.upgrade_rule_calendars = [&](State& state) -> Result<void> {
        calls.push_back("calendars");
        state.revision = 7;
        return {};
    };
    sql::Connection db = open_ok(path, hooks);
    // On a current file, the task records and calendar steps run again, and the economy step does
    // not.
    EXPECT_EQ(calls, (std::vector<std::string> { "task records", "calendars" }));
    auto state = load_state(db);
    ASSERT_TRUE(state) << state.error();
    // The revision set by the calendar hook was saved.
    EXPECT_EQ(state->revision, 7u);
}

TEST(StoreSteps, AStoreWithoutItsStepsRefusesWithAClearText)
{
    app::testing::TempDir dir;
    const std::string path = dir.file("tolv-assistant.sqlite3");

    // An open that lacks a step of either kind refuses before the file exists.
    StoreSteps without_tasks = testing::bare_store_steps();
    // One step of each kind is removed: a store step here, a migration hook just below.
    without_tasks.refresh_daily_tasks = nullptr;
    MigrationHooks without_economy = testing::bare_migration_hooks();
    without_economy.migrate_economy = nullptr;
    for (const auto& [steps, hooks] : { std::pair { without_tasks, testing::bare_migration_hooks() },
             std::pair { testing::bare_store_steps(), without_economy } }) {
        auto opened = open_store(path, steps, hooks);
        ASSERT_FALSE(opened);
        EXPECT_EQ(opened.error(), kStoreStepsMissing);
        // Each refusal comes before the file is created.
        EXPECT_FALSE(std::filesystem::exists(path));
    }

    // A connection to a migrated file that was not opened through the store has no steps: the snapshot
    // transaction refuses with the same text and leaves nothing open.
    {
        open_ok(path);
    }
    sql::Connection plain = testing::open_plain(path);
    // A connection opened without the store carries no steps, so the snapshot refresh refuses and
    // leaves no transaction open.
    auto refreshed = refresh_snapshot(plain, Instant::from_unix(1'772'409'600));
    ASSERT_FALSE(refreshed);
    EXPECT_EQ(refreshed.error(), kStoreStepsMissing);
    EXPECT_FALSE(plain.in_transaction());

    // A snapshot built with empty steps is refused with the same text.
    auto built = build_snapshot(default_state(), Instant::from_unix(1'772'409'600), SnapshotSteps {});
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error(), kStoreStepsMissing);
}

} // namespace
} // namespace app::store
