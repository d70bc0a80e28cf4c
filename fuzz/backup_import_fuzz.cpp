// Feeds mutated backup documents to the import on a temporary store. Besides crashes and sanitizer
// reports it checks what the import promises: a refused document leaves every stored row and the
// restore points exactly as they were.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdlib.h>
#include <string>
#include <string_view>
#include <system_error>

#include "base/time/rfc3339.hpp"
#include "fuzz_entry.hpp"
#include "lib/app/composed_store_steps.hpp"
#include "native_backup/backup_import.hpp"
#include "store/open_store.hpp"

namespace {

app::sql::Connection& store()
{
    static std::optional<app::sql::Connection> connection = [] {
        static char folder[] = "/tmp/backup-import-fuzz-XXXXXX";
        if (::mkdtemp(folder) == nullptr)
            std::abort();
        // Registered before the connection is complete, so it runs after the connection has closed.
        if (std::atexit([] {
                std::error_code ignored;
                std::filesystem::remove_all(folder, ignored);
            })
            != 0)
            std::abort();
        // The catch-up of an accepted document reaches the care tasks and the health days through
        // the store's steps of the modules above it, the ones the program opens its store with.
        auto opened = app::lib::open_composed_store(std::string(folder) + "/main.db", app::lib::system_now);
        if (!opened) {
            std::fprintf(stderr, "cannot open the store: %s\n", opened.error().c_str());
            std::abort();
        }
        return std::optional<app::sql::Connection>(std::move(*opened));
    }();
    return *connection;
}

// Everything the import may touch, as one text.
std::string content(app::sql::Connection& connection, app::Instant now)
{
    auto raw = app::native_backup::raw_restore_point(connection, now);
    auto points = connection.query_int("SELECT count(*) FROM restore_backups");
    if (!raw || !points)
        std::abort();
    return *raw + "#" + std::to_string(*points);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const app::Instant now = *app::parse_rfc3339("2026-03-02T01:00:00Z");
    app::sql::Connection& connection = store();
    const std::string before = content(connection, now);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto imported = app::native_backup::import_backup(connection, std::string(text), now);
    if (!imported && content(connection, now) != before) {
        std::fprintf(stderr, "a refused document changed the store: %s\n", imported.error().c_str());
        std::abort();
    }
    return 0;
}
