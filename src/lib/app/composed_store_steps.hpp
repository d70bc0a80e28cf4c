#pragma once

#include <functional>
#include <string>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "sql/database.hpp"
#include "store/migration.hpp"
#include "store/store_steps.hpp"

namespace app::lib {

// The store's injected steps as this build fills them (see `store::StoreSteps`). `setup_app` hands them
// to `open_store` with the migration's steps; the benchmarks and the tests of the modules above the
// store pass the same ones.
[[nodiscard]] store::StoreSteps composed_store_steps();

// The migration's steps as this build fills them: the restore points of the backup documents, the task
// records, the economy migration and the statistics start, every time read from `clock`.
[[nodiscard]] store::MigrationHooks composed_migration_hooks(const std::function<Instant()>& clock);

// Opens the main database at `path` (`store::open_store`) with the steps above, the migration's reading
// `clock`.
[[nodiscard]] Result<sql::Connection> open_composed_store(
    const std::string& path, const std::function<Instant()>& clock);

// The system clock as an instant, for hosts whose start-up has no clock of its own.
[[nodiscard]] Instant system_now();

} // namespace app::lib
