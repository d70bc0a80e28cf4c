#include "store/migration.hpp"

#include <cassert>
#include <utility>

#include "store/rule_calendar.hpp"
#include "store/schema.hpp"
#include "store/state_store.hpp"
#include "store/store_steps.hpp"
#include "store/table_columns.hpp"

namespace app::store {

namespace {

Instant whole_seconds_now(const MigrationHooks& hooks)
{
    return hooks.clock().whole_seconds();
}

// What every open makes sure of: the first tables, the ledger's day_key column (files of the first
// schema lack it) and, in a new file, the default state.
Result<void> prepare_file(sql::Connection& connection)
{
    APP_TRY(connection.execute_batch(kBaseBatch));
    APP_ASSIGN_OR_RETURN(
        bool has_day_key, detail::table_has_column(connection, detail::SchemaTable::WalletEntries, "day_key"));
    if (!has_day_key)
        APP_TRY(connection.execute_batch(kDayKeyColumnSql));
    APP_ASSIGN_OR_RETURN(std::int64_t state_rows, count_app_state_rows(connection));
    if (state_rows == 0)
        APP_TRY(save_state(connection, default_state()));
    return {};
}

// Brings the two task tables to their current columns; the interval and slot batches run only where
// their column is missing, so a current file is left alone. Then the records older files lack.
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
    return hooks.migrate_task_records(connection, state);
}

Result<void> migrate_in_transaction(sql::Connection& connection, std::int64_t version, const MigrationHooks& hooks)
{
    APP_TRY(prepare_file(connection));
    Result<State> loaded = load_state(connection);
    // A file already at the current version whose State document was damaged (by hand, say) has no
    // schema to catch up on. It opens as it is, untouched, so the user can still reach the import of a
    // backup; every command that needs the state reports the damage itself.
    if (!loaded && version == kSchemaVersion && loaded.error().starts_with(kStateDamagedPrefix))
        return {};
    if (!loaded)
        return fail(std::move(loaded.error()));
    State& state = *loaded;
    const bool adopted = state.adopted_at.has_value();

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
    if (version < 6)
        APP_TRY(hooks.migrate_economy(connection, state, whole_seconds_now(hooks)));
    if (version < 7)
        APP_TRY(hooks.start_task_statistics(connection, state, whole_seconds_now(hooks)));
    APP_TRY(connection.execute_batch(kIndexBatch));
    if (hooks.upgrade_rule_calendars)
        APP_TRY(hooks.upgrade_rule_calendars(state));
    else
        APP_TRY(upgrade_rule_calendars(state));
    APP_TRY(save_state(connection, state));
    APP_TRY(connection.execute_batch(kVersionStampSql));
    return {};
}

} // namespace

bool hooks_complete(const MigrationHooks& hooks)
{
    return hooks.clock && hooks.restore_point_before_changes && hooks.restore_point_after_task_tables
        && hooks.restore_point_legacy_backup && hooks.migrate_task_records && hooks.migrate_economy
        && hooks.start_task_statistics;
}

Result<void> run_migration(sql::Connection& connection, std::int64_t version, const MigrationHooks& hooks)
{
    assert(version <= kSchemaVersion);
    if (!hooks_complete(hooks))
        return fail(kStoreStepsMissing);
    APP_ASSIGN_OR_RETURN(sql::Transaction transaction, sql::Transaction::begin_immediate(connection));
    // Any failure returns before the commit; the transaction's destructor then rolls everything back.
    APP_TRY(migrate_in_transaction(connection, version, hooks));
    return transaction.commit();
}

} // namespace app::store
