#pragma once

#include <functional>
#include <string>

#include <tl/expected.hpp>

#include "base/result.hpp"
#include "sql/database.hpp"

namespace app::sql {

// How long a statement waits for a lock another connection holds before it fails with SQLite's busy
// error. The same for every database of the program.
inline constexpr int kBusyTimeoutMs = 5000;

// What a database asks of its opening. Every database runs in WAL mode; the rest differs by file.
struct DatabaseOptions {
    // Missing folders on the way to the file are made private to the user (0700).
    bool create_folders = false;
    // "PRAGMA foreign_keys=ON" (the main database).
    bool foreign_keys = false;
    // "PRAGMA synchronous=FULL" (the main and privacy databases: a committed change survives a power cut).
    bool synchronous_full = false;
    // Runs after the busy timeout is set and before any pragma touches the file. The main database
    // refuses a file of a newer schema here: switching it to WAL alone would change it for good.
    std::function<Result<void>(Connection&)> before_pragmas;
    // Leaves out "PRAGMA journal_mode=WAL": the caller switches the file to WAL itself once its first
    // transaction has committed. Switching changes the file for good, and the main database must leave a
    // file it refuses exactly as it found it.
    bool defer_wal = false;
};

// Switches the file to WAL mode. The switch needs the file to itself for an instant, and SQLite can
// refuse it with its busy error at once, without waiting, while another connection opens the same
// file: it is tried again until the busy timeout has passed.
[[nodiscard]] Result<void> switch_to_wal(Connection& connection);

// Where an opening failed: the file could not be made or opened (`File`), or the opened file refused
// the first statements, as a file that is not a database does (`Setup`). The databases report the
// two with different texts.
enum class OpenStep { File, Setup };

struct OpenFailure {
    OpenStep step;
    std::string message; // the operating system's or SQLite's message
};

// The one way the program opens a database. In order: the folders (when asked), the file created
// empty with mode 0600 when missing (SQLite gives its journal and WAL files the same mode), the
// connection, the busy timeout, `before_pragmas`, then "PRAGMA foreign_keys=ON" (when asked),
// "PRAGMA journal_mode=WAL" (unless deferred) and "PRAGMA synchronous=FULL" (when asked). A failure of
// `before_pragmas` is reported as a `Setup` failure with its own text. On failure no connection stays
// open.
[[nodiscard]] tl::expected<Connection, OpenFailure> open_database(
    const std::string& path, const DatabaseOptions& options);

} // namespace app::sql
