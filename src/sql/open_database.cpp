#include "sql/open_database.hpp"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>
#include <utility>

#include "sql/private_files.hpp"

namespace app::sql {

namespace {

tl::unexpected<OpenFailure> failure(OpenStep step, std::string message)
{
    return tl::unexpected<OpenFailure>(OpenFailure { step, std::move(message) });
}

Result<void> apply_pragmas(Connection& connection, const DatabaseOptions& options)
{
    if (options.foreign_keys)
        APP_TRY(connection.execute_batch("PRAGMA foreign_keys=ON"));
    if (!options.defer_wal)
        APP_TRY(switch_to_wal(connection));
    if (options.synchronous_full)
        APP_TRY(connection.execute_batch("PRAGMA synchronous=FULL"));
    return {};
}

} // namespace

Result<void> switch_to_wal(Connection& connection)
{
    using Clock = std::chrono::steady_clock;
    // The retries share one deadline of kBusyTimeoutMs counted from the first try, not one
    // deadline per attempt.
    const auto give_up = Clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        auto switched = connection.execute_batch("PRAGMA journal_mode=WAL");
        // Only SQLite's busy error is retried; success, any other error, or a passed deadline
        // returns the last attempt's result as it is.
        if (switched || !connection.last_error_was_busy() || Clock::now() >= give_up)
            return switched;
        std::this_thread::sleep_for(pause);
        // The pause doubles from 1 ms and is capped at 50 ms: 1, 2, 4, 8, 16, 32, 50, 50 and so
        // on.
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
}

tl::expected<Connection, OpenFailure> open_database(const std::string& path, const DatabaseOptions& options)
{
    if (options.create_folders) {
        std::string directory = std::filesystem::path(path).parent_path().string();
        // A bare file name has an empty parent path, so no folder is made for it.
        if (!directory.empty()) {
            if (auto made = create_private_directories(directory); !made)
                return failure(OpenStep::File, std::move(made.error()));
        }
    }
    // Runs even when the file exists; an existing file keeps its current mode.
    if (auto made = create_private_file(path); !made)
        return failure(OpenStep::File, std::move(made.error()));
    auto connection = Connection::open(path);
    if (!connection)
        return failure(OpenStep::File, std::move(connection.error()));
    if (auto timeout = connection->set_busy_timeout(kBusyTimeoutMs); !timeout)
        return failure(OpenStep::Setup, std::move(timeout.error()));
    if (options.before_pragmas) {
        if (auto checked = options.before_pragmas(*connection); !checked)
            return failure(OpenStep::Setup, std::move(checked.error()));
    }
    if (auto pragmas = apply_pragmas(*connection, options); !pragmas)
        return failure(OpenStep::Setup, std::move(pragmas.error()));
    return std::move(*connection);
}

} // namespace app::sql
