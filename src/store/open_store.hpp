#pragma once

#include <string>

#include "base/result.hpp"
#include "sql/database.hpp"
#include "store/migration.hpp"

namespace app::store {

inline constexpr char kNewerVersionRefused[] = "此存档由更新版本创建，请更新客户端后再打开。";

// Opens the main database at `path` and brings it to the current schema. Missing folders on the way
// are created private to the user (0700) and a missing database file is created readable by the user
// only (0600): the store holds salary figures. SQLite gives its journal files the mode of the database
// file, so they stay private too. Existing folders and files keep their modes.
//
// Fails with the operating system's message when a folder or the file cannot be created, SQLite's
// message when the file cannot be opened or a statement fails, and `kNewerVersionRefused` for a file of
// a newer schema, which is refused before anything touches it. On failure no connection stays open.
[[nodiscard]] Result<sql::Connection> open_store(const std::string& path, const MigrationHooks& hooks);
[[nodiscard]] Result<sql::Connection> open_store(const std::string& path);

// The opening sequence (`sql::open_database` does the first steps) runs outside any transaction, so
// what it did stays done when a later step fails:
//   1. busy timeout of 5000 ms;
//   2. read the stored version ("PRAGMA user_version", signed 64-bit);
//   3. refuse a version above 8 (nothing has been changed);
//   4. the pragmas, then the base batch (the first tables);
//   5. the ledger's day_key column when missing;
//   6. the default state, written and committed at once when app_state has no row;
//   7. the migration transaction (`run_migration`).

} // namespace app::store
