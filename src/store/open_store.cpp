#include "store/open_store.hpp"

#include <utility>

#include "sql/open_database.hpp"
#include "sql/private_files.hpp"
#include "store/schema.hpp"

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

} // namespace

Result<sql::Connection> open_store(const std::string& path, StoreSteps steps, const MigrationHooks& hooks)
{
    if (!steps_complete(steps) || !hooks_complete(hooks))
        return fail(kStoreStepsMissing);
    if (path.find('\0') != std::string::npos)
        return fail(kInvalidPath);
    std::int64_t version = 0;
    sql::DatabaseOptions options;
    options.create_folders = true;
    options.foreign_keys = true;
    options.synchronous_full = true;
    // WAL only once the migration has committed: a refused or failed file is left exactly as it was.
    options.defer_wal = true;
    options.before_pragmas = [&version](sql::Connection& connection) { return read_version(connection, version); };
    auto opened = sql::open_database(path, options);
    if (!opened)
        return fail(std::move(opened.error().message));
    // On every failure the connection goes out of scope here and is closed.
    sql::Connection connection = std::move(*opened);
    APP_TRY(run_migration(connection, version, hooks));
    APP_TRY(sql::switch_to_wal(connection));
    keep_store_steps(connection, std::move(steps));
    return connection;
}

} // namespace app::store
