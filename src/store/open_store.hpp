#pragma once

#include <string>

#include "base/result.hpp"
#include "sql/database.hpp"
#include "store/migration.hpp"
#include "store/store_steps.hpp"

namespace app::store {

inline constexpr char kNewerVersionRefused[] = "此存档由更新版本创建，请更新客户端后再打开。";

// Opens the main database at `path`, brings it to the current schema with `hooks` and keeps `steps`
// with the returned connection, where every later store operation finds them. Missing folders on the
// way are created private to the user (0700) and a missing database file is created readable by the
// user only (0600): the store holds salary figures. SQLite gives its journal files the mode of the
// database file, so they stay private too. Existing folders and files keep their modes.
//
// Fails with `kStoreStepsMissing` when a step of `steps` or `hooks` is missing (before the file is
// touched), with the operating system's message when a folder or the file cannot be created, SQLite's
// message when the file cannot be opened or a statement fails, `kNewerVersionRefused` for a file of a
// newer schema, and the text of any migration step that fails. On failure no connection stays open,
// and an existing file is left exactly as it was: nothing is written to it before the migration
// transaction, and the switch to WAL follows its commit.
[[nodiscard]] Result<sql::Connection> open_store(
    const std::string& path, StoreSteps steps, const MigrationHooks& hooks);

// The order of an open:
//   1. busy timeout of 5000 ms;
//   2. read the stored version ("PRAGMA user_version", signed 64-bit);
//   3. refuse a version above 8 (nothing has been changed);
//   4. the connection's pragmas (foreign keys, synchronous FULL);
//   5. the migration transaction (`run_migration`): the first tables, the ledger's day_key column and
//      the default state of a new file, then every step the stored version needs, then the stamp;
//   6. "PRAGMA journal_mode=WAL" (`sql::switch_to_wal`, tried again while another opener holds the file).

} // namespace app::store
