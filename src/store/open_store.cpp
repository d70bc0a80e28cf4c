#include "store/open_store.hpp"

#include <filesystem>
#include <utility>

#include "sql/private_files.hpp"
#include "store/schema.hpp"
#include "store/state_store.hpp"
#include "store/table_columns.hpp"

namespace app::store {

namespace {

constexpr char kInvalidPath[] = "存档路径无效。";

Result<void> run_opening_sequence(sql::Connection& connection, std::int64_t& version)
{
    APP_TRY(connection.set_busy_timeout(kBusyTimeoutMs));
    static constexpr char kUserVersionSql[] = "PRAGMA user_version";
    APP_ASSIGN_OR_RETURN(version, connection.query_int(kUserVersionSql));
    // Checked before the base batch: switching to WAL alone would already change a newer file for good.
    if (version > kSchemaVersion)
        return fail(kNewerVersionRefused);
    APP_TRY(connection.execute_batch(kBaseBatch));
    APP_ASSIGN_OR_RETURN(
        bool has_day_key, detail::table_has_column(connection, detail::SchemaTable::WalletEntries, "day_key"));
    if (!has_day_key)
        APP_TRY(connection.execute_batch(kDayKeyColumnSql));
    APP_ASSIGN_OR_RETURN(std::int64_t state_rows, count_app_state_rows(connection));
    // Outside any transaction: the fresh state is committed at once, before the migration.
    if (state_rows == 0)
        APP_TRY(save_state(connection, default_state()));
    return {};
}

} // namespace

Result<sql::Connection> migrate_store(sql::Connection connection, const MigrationHooks& hooks)
{
    // On every failure `connection` goes out of scope here and is closed.
    std::int64_t version = 0;
    APP_TRY(run_opening_sequence(connection, version));
    APP_TRY(run_migration(connection, version, hooks));
    return connection;
}

Result<sql::Connection> open_store(const std::string& path, const MigrationHooks& hooks)
{
    if (path.find('\0') != std::string::npos)
        return fail(kInvalidPath);
    std::string directory = std::filesystem::path(path).parent_path().string();
    if (!directory.empty())
        APP_TRY(sql::create_private_directories(directory));
    APP_TRY(sql::create_private_file(path));
    APP_ASSIGN_OR_RETURN(sql::Connection connection, sql::Connection::open(path));
    return migrate_store(std::move(connection), hooks);
}

Result<sql::Connection> open_store(const std::string& path)
{
    return open_store(path, MigrationHooks {});
}

} // namespace app::store
