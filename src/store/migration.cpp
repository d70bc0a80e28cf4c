#include "store/migration.hpp"

#include <cassert>

#include "store/schema.hpp"
#include "store/state_store.hpp"
#include "store/table_columns.hpp"

namespace app::store {

namespace {

bool is_older_version(std::int64_t version)
{
    return version >= 1 && version < kSchemaVersion;
}

// A file of an older version is only migrated when every step its version needs is available; anything
// less would stamp it current with part of its data never carried over.
bool has_steps_for(std::int64_t version, const MigrationHooks& hooks)
{
    if (!is_older_version(version))
        return true;
    if (!hooks.clock || !hooks.migrate_task_records || !hooks.upgrade_rule_calendars)
        return false;
    if (version <= 2 && !hooks.restore_point_before_changes)
        return false;
    if ((version == 3 || version == 4) && !hooks.restore_point_after_task_tables)
        return false;
    if (version >= 5 && !hooks.restore_point_legacy_backup)
        return false;
    if (version < 6 && !hooks.migrate_economy)
        return false;
    if (version < 7 && !hooks.start_task_statistics)
        return false;
    return true;
}

Instant whole_seconds_now(const MigrationHooks& hooks)
{
    assert(hooks.clock && "a migration step that takes the current time needs the clock");
    return hooks.clock().whole_seconds();
}

// Brings the two task tables to their current columns; the interval and slot batches run only where
// their column is missing, so a current file is left alone.
Result<void> migrate_task_tables(sql::Connection& connection, const State& state, const MigrationHooks& hooks)
{
    APP_ASSIGN_OR_RETURN(bool has_interval,
        detail::table_has_column(connection, detail::SchemaTable::TaskTemplates, "interval_minutes"));
    if (!has_interval)
        APP_TRY(connection.execute_batch(kTemplateIntervalBatch));
    APP_ASSIGN_OR_RETURN(
        bool has_slot, detail::table_has_column(connection, detail::SchemaTable::TaskOccurrences, "slot_key"));
    if (!has_slot)
        APP_TRY(connection.execute_batch(kOccurrenceSlotBatch));
    if (hooks.migrate_task_records)
        APP_TRY(hooks.migrate_task_records(connection, state));
    return {};
}

Result<void> migrate_in_transaction(sql::Connection& connection, std::int64_t version, const MigrationHooks& hooks)
{
    Result<State> loaded = load_state(connection);
    // A file already at the current version whose State document was damaged (by hand, say) has no
    // schema to catch up on. It opens as it is, untouched, so the user can still reach the import of a
    // backup; every command that needs the state reports the damage itself.
    if (!loaded && version == kSchemaVersion && loaded.error().starts_with(kStateDamagedPrefix))
        return {};
    if (!loaded)
        return fail(std::move(loaded.error()));
    State& state = *loaded;
    bool adopted = state.adopted_at.has_value();

    if ((version == 1 || version == 2) && adopted)
        APP_TRY(hooks.restore_point_before_changes(connection, version, state));
    if (version < 3)
        APP_TRY(connection.execute_batch(kLedgerRebuildBatch));
    APP_TRY(connection.execute_batch(kTaskSchemaBatch));
    APP_TRY(migrate_task_tables(connection, state, hooks));
    if (version == 4 || (version == 3 && adopted))
        APP_TRY(hooks.restore_point_after_task_tables(connection, version, state));
    APP_TRY(create_manual_reminder_tables(connection));
    if (version >= 5 && version <= 7)
        APP_TRY(hooks.restore_point_legacy_backup(connection, version, state));
    if (version < 6 && hooks.migrate_economy)
        APP_TRY(hooks.migrate_economy(connection, state, whole_seconds_now(hooks)));
    if (version < 7 && hooks.start_task_statistics)
        APP_TRY(hooks.start_task_statistics(connection, state, whole_seconds_now(hooks)));
    APP_TRY(connection.execute_batch(kIndexBatch));
    if (hooks.upgrade_rule_calendars)
        APP_TRY(hooks.upgrade_rule_calendars(state));
    APP_TRY(save_state(connection, state));
    APP_TRY(connection.execute_batch(kVersionStampSql));
    return {};
}

} // namespace

Result<void> run_migration(sql::Connection& connection, std::int64_t version, const MigrationHooks& hooks)
{
    assert(version <= kSchemaVersion);
    if (!has_steps_for(version, hooks))
        return fail(kOlderVersionNotSupported);
    APP_ASSIGN_OR_RETURN(sql::Transaction transaction, sql::Transaction::begin_immediate(connection));
    // Any failure returns before the commit; the transaction's destructor then rolls everything back.
    APP_TRY(migrate_in_transaction(connection, version, hooks));
    return transaction.commit();
}

} // namespace app::store
