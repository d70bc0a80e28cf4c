#include "sql/open_database.hpp"

#include <filesystem>
#include <utility>

#include "sql/private_files.hpp"

namespace app::sql {

namespace {

tl::unexpected<OpenFailure> failure(OpenStep step, std::string message)
{
    return tl::unexpected<OpenFailure>(OpenFailure { step, std::move(message) });
}

std::string pragma_batch(const DatabaseOptions& options)
{
    std::string batch;
    if (options.foreign_keys)
        batch += "PRAGMA foreign_keys=ON;";
    if (!options.defer_wal)
        batch += "PRAGMA journal_mode=WAL;";
    if (options.synchronous_full)
        batch += "PRAGMA synchronous=FULL;";
    return batch;
}

} // namespace

tl::expected<Connection, OpenFailure> open_database(const std::string& path, const DatabaseOptions& options)
{
    if (options.create_folders) {
        std::string directory = std::filesystem::path(path).parent_path().string();
        if (!directory.empty()) {
            if (auto made = create_private_directories(directory); !made)
                return failure(OpenStep::File, std::move(made.error()));
        }
    }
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
    if (auto pragmas = connection->execute_batch(pragma_batch(options).c_str()); !pragmas)
        return failure(OpenStep::Setup, std::move(pragmas.error()));
    return std::move(*connection);
}

} // namespace app::sql
