/*
 * Fills the injectable slots of the store and of its migration with this build's module functions,
 * then opens the main database with both. record_health_days adapts the task tables into the
 * health inputs of the achievement record. restore_point_step turns a document builder into a
 * migration step that builds a backup document and then inserts it as a restore point. One
 * caller-given clock is passed to every step that reads the time.
 */
#include "lib/app/composed_store_steps.hpp"

#include <chrono>
#include <string>
#include <utility>

#include "achievement_store/achievement_fold.hpp"
#include "achievement_store/health_refresh.hpp"
#include "collection_store/character_ownership.hpp"
#include "collection_store/economy_migration.hpp"
#include "native_backup/backup_document.hpp"
#include "native_backup/migration_restore_points.hpp"
#include "store/open_store.hpp"
#include "store/rule_calendar.hpp"
#include "task_replanning/task_refresh.hpp"
#include "task_replanning/task_table_health_inputs.hpp"
#include "task_statistics/legacy_task_records.hpp"
#include "task_statistics/statistics_start.hpp"

namespace app::lib {

namespace {

// The health days of the achievement record, with the day's care-task occurrences and day plans as
// their evidence.
Result<void> record_health_days(sql::Transaction& transaction, store::State& state, Instant at, store::HealthWalk walk)
{
    // The inputs read through the transaction's own connection, so the care-task occurrences and
    // day plans are read on the connection that holds the state change.
    task_replanning::TaskTableHealthInputs inputs(transaction.connection());
    return achievement_store::refresh_health_days(state, at, inputs, walk);
}

using RestorePointBuilder = std::function<Result<std::string>(
    sql::Connection&, std::uint32_t version, const store::State&, Instant exported_at)>;

// A restore point step: the document built at one reading of the clock, written at the next.
std::function<Result<void>(sql::Connection&, std::int64_t, const store::State&)> restore_point_step(
    std::function<Instant()> clock, RestorePointBuilder build)
{
    // The clock and the builder are moved into the step, so the step keeps working after this call
    // returns.
    return [clock = std::move(clock), build = std::move(build)](
               sql::Connection& connection, std::int64_t version, const store::State& state) -> Result<void> {
        // The migration passes a signed version, while the builders take an unsigned 32-bit one.
        // If the build fails, the error is returned and no restore point is inserted.
        APP_ASSIGN_OR_RETURN(
            std::string document, build(connection, static_cast<std::uint32_t>(version), state, clock()));
        // The clock is read a second time here, so the insertion time may be later than the export
        // time written inside the document.
        return native_backup::insert_restore_point(connection, document, clock());
    };
}

} // namespace

store::MigrationHooks composed_migration_hooks(const std::function<Instant()>& clock)
{
    store::MigrationHooks hooks;
    hooks.clock = clock;
    hooks.restore_point_before_changes = restore_point_step(clock, native_backup::early_restore_point);
    hooks.restore_point_after_task_tables = restore_point_step(clock, native_backup::task_era_restore_point);
    // The legacy backup does not use the state, so this adapter drops that argument to fit the
    // builder signature the step expects.
    hooks.restore_point_legacy_backup = restore_point_step(
        clock, [](sql::Connection& connection, std::uint32_t version, const store::State&, Instant exported_at) {
            return native_backup::build_legacy_backup(connection, version, exported_at);
        });
    // Plain module functions, assigned as they are; the migration decides when each one runs.
    hooks.migrate_task_records = task_statistics::migrate_task_records;
    hooks.migrate_economy = collection_store::migrate_economy;
    hooks.start_task_statistics = task_statistics::start_task_statistics;
    hooks.upgrade_rule_calendars = store::upgrade_rule_calendars;
    return hooks;
}

Result<sql::Connection> open_composed_store(const std::string& path, const std::function<Instant()>& clock)
{
    // Fresh steps and hooks are built on every call, so each opened connection gets its own copies
    // of the clock.
    return store::open_store(path, composed_store_steps(), composed_migration_hooks(clock));
}

Instant system_now()
{
    return Instant::from_time_point(std::chrono::system_clock::now());
}

// Only these four slots are filled here; every other slot keeps the value a default-constructed
// StoreSteps gives it.
store::StoreSteps composed_store_steps()
{
    store::StoreSteps steps;
    steps.refresh_daily_tasks = task_replanning::refresh_daily_tasks;
    steps.refresh_health_days = record_health_days;
    // The snapshot's list of owned characters comes from the collection rules, not from the stored
    // fields.
    steps.snapshot.owned_character_ids = collection_store::owned_character_ids;
    steps.snapshot.fold_achievement_progress = achievement_store::fold_achievement_progress;
    return steps;
}

} // namespace app::lib
