#include "store/open_store.hpp"

#include <utility>

#include "sql/open_database.hpp"
#include "sql/private_files.hpp"
#include "store/schema.hpp"
#include "store/state_store.hpp"
#include "store/table_columns.hpp"

namespace app::store {

namespace {

constexpr char kInvalidPath[] = "存档路径无效。";

// Reads the stored version and refuses a file of a newer schema before anything has touched it.
Result<void> read_version(sql::Connection& connection, std::int64_t& version)
{
    static constexpr char kUserVersionSql[] = "PRAGMA user_version";
    APP_ASSIGN_OR_RETURN(version, connection.query_int(kUserVersionSql));
    if (version > kSchemaVersion)
        return fail(kNewerVersionRefused);
    return {};
}

// The part of the opening sequence that follows the pragmas, outside any transaction: what it did
// stays done when a later step fails.
Result<void> run_opening_sequence(sql::Connection& connection)
{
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

Result<sql::Connection> open_store(const std::string& path, const MigrationHooks& hooks)
{
    if (path.find('\0') != std::string::npos)
        return fail(kInvalidPath);
    std::int64_t version = 0;
    sql::DatabaseOptions options;
    options.create_folders = true;
    options.foreign_keys = true;
    options.synchronous_full = true;
    options.before_pragmas = [&version](sql::Connection& connection) { return read_version(connection, version); };
    auto opened = sql::open_database(path, options);
    if (!opened)
        return fail(std::move(opened.error().message));
    // On every failure the connection goes out of scope here and is closed.
    sql::Connection connection = std::move(*opened);
    APP_TRY(run_opening_sequence(connection));
    APP_TRY(run_migration(connection, version, hooks));
    return connection;
}

Result<sql::Connection> open_store(const std::string& path)
{
    return open_store(path, MigrationHooks {});
}

} // namespace app::store
