#pragma once

#include <cstdint>
#include <functional>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "sql/database.hpp"
#include "store/state.hpp"

namespace app::store {

// The steps of the migration that belong to other modules (the care tasks, the collection, the backup
// documents) or that read the clock. The store runs them at their fixed places inside the one migration
// transaction; each runs on the migration's connection, joins its transaction, and may change the
// loaded state, which the migration then saves. A failure of any of them rolls the whole migration
// back and becomes the failure of the start.
//
// `lib`, the composition root, fills every step (`lib::composed_migration_hooks`) and hands them to
// `open_store` with the store steps; a test replaces one to see the migration fail at that place.
struct MigrationHooks {
    // The current time; read anew for every use, as restore points and catch-up steps are written at
    // different moments of one migration.
    std::function<Instant()> clock;

    // Version 1 or 2 with an adopted pet: a restore point assembled before anything changes.
    std::function<Result<void>(sql::Connection&, std::int64_t version, const State&)> restore_point_before_changes;
    // Version 4, or 3 with an adopted pet: a restore point assembled after the task tables were brought
    // up to date.
    std::function<Result<void>(sql::Connection&, std::int64_t version, const State&)> restore_point_after_task_tables;
    // Versions 5 to 7: a restore point in the export form of that version.
    std::function<Result<void>(sql::Connection&, std::int64_t version, const State&)> restore_point_legacy_backup;

    // Every version, after the task tables have their current columns: numbering of completed task
    // occurrences that lack a completion sequence, and the day plans that older files never stored.
    std::function<Result<void>(sql::Connection&, const State&)> migrate_task_records;
    // Below version 6: the coin economy catch-up. `now` is the current time cut to whole seconds.
    std::function<Result<void>(sql::Connection&, State&, Instant now)> migrate_economy;
    // Below version 7: the start of the care-task statistics. `now` as above.
    std::function<Result<void>(sql::Connection&, State&, Instant now)> start_task_statistics;
    // Every version: successors for rules that do not follow the current holiday calendar. The store's
    // own `upgrade_rule_calendars` when left empty.
    std::function<Result<void>(State&)> upgrade_rule_calendars;
};

// Whether every step but the optional calendar upgrade is filled.
[[nodiscard]] bool hooks_complete(const MigrationHooks& hooks);

// The migration transaction: from "BEGIN IMMEDIATE" to "COMMIT", bringing a file of stored version
// `version` (at most 8) to version 8. The changes every open makes (the first tables, the ledger's
// day_key column, the default state of a new file) run first inside the same transaction, so a file
// whose migration fails keeps its old version and content byte for byte. Either all of it commits,
// with the version stamp as its last statement, or the transaction is rolled back.
[[nodiscard]] Result<void> run_migration(
    sql::Connection& connection, std::int64_t version, const MigrationHooks& hooks);

} // namespace app::store
