#pragma once

#include <functional>

#include "base/time/instant.hpp"
#include "store/migration.hpp"
#include "store/store_steps.hpp"

namespace app::lib {

// The store's injected steps as this build fills them (see `store::StoreSteps`). `setup_app` installs
// them before it opens the main database; the headless hosts and the tests install the same ones.
[[nodiscard]] store::StoreSteps composed_store_steps();

// The migration's steps as this build fills them: the restore points of the backup documents, the task
// records, the economy migration and the statistics start, every time read from `clock`.
[[nodiscard]] store::MigrationHooks composed_migration_hooks(const std::function<Instant()>& clock);

// The system clock as an instant, for hosts whose start-up has no clock of its own.
[[nodiscard]] Instant system_now();

// Installs `composed_store_steps()`, and `composed_migration_hooks` over the system clock.
void install_composed_store_steps();

} // namespace app::lib
