/*
 * Builds the restore-point documents that the upgrade of an older database writes, and stores them
 * as table rows. Both builders start from backup_of, which fills a Backup from the given state and
 * from the wallet entries and requests read through the connection. They then turn it into JSON
 * with backup_to_json_value and remove the keys the older schema lacked before writing the text.
 * early_restore_point reshapes the document to v2 and, for version 1, also prunes every rule.
 * task_era_restore_point first adds the task tables, then strips later keys. insert_restore_point
 * stores any such text with its creation time.
 */
#include "native_backup/migration_restore_points.hpp"

#include <utility>

#include <nlohmann/json.hpp>

#include "base/json/writer.hpp"
#include "base/time/rfc3339.hpp"
#include "native_backup/backup_document.hpp"
#include "store/request_log.hpp"
#include "store/wallet_ledger.hpp"
#include "task_statistics/task_schedule.hpp"
#include "task_statistics/task_tables.hpp"

namespace app::native_backup {

namespace {

// Takes the header fields from the arguments and copies `state` whole, so device_id and state
// always agree. A failing ledger or request load returns its error at once, so no partly filled
// backup is returned.
Result<Backup> backup_of(
    sql::Connection& connection, std::uint32_t version, const store::State& state, Instant exported_at)
{
    Backup backup;
    backup.app = kBackupApp;
    backup.schema_version = version;
    backup.device_id = state.device_id;
    backup.exported_at = exported_at;
    backup.state = state;
    APP_ASSIGN_OR_RETURN(backup.entries, store::load_wallet_entries(connection));
    APP_ASSIGN_OR_RETURN(backup.requests, store::load_requests(connection));
    return backup;
}

// Descends only while both "state" and "pending" are objects; a missing or non-object level leaves
// the document as it is. This matters because nlohmann's erase by key throws on a non-object.
void erase_pending_time_zone(nlohmann::json& document)
{
    auto state = document.find("state");
    if (state == document.end() || !state->is_object())
        return;
    auto pending = state->find("pending");
    if (pending != state->end() && pending->is_object())
        pending->erase("effectiveTimezone");
}

} // namespace

Result<void> insert_restore_point(sql::Connection& connection, std::string_view json, Instant created_at)
{
    static constexpr char kInsertSql[] = "INSERT INTO restore_backups(created_at,json) VALUES (?1,?2)";
    APP_ASSIGN_OR_RETURN(sql::Statement insert, connection.prepare(kInsertSql));
    // created_at is bound as RFC 3339 text with its offset. The statement runs at once and its
    // result is returned, a failed insert included.
    return insert.bind(1, format_rfc3339_offset(created_at)).bind_borrowed(2, json).run();
}

Result<std::string> early_restore_point(
    sql::Connection& connection, std::uint32_t version, const store::State& state, Instant exported_at)
{
    APP_ASSIGN_OR_RETURN(Backup backup, backup_of(connection, version, state, exported_at));
    nlohmann::json document = backup_to_json_value(backup);
    // The downgrade runs before the version-1 pruning, so that pruning works on the v2-shaped
    // document; a failing downgrade returns its error.
    APP_TRY(downgrade_backup_to_v2(document));
    if (version == 1) {
        // Rules of the first schema had no holiday calendar of their own.
        auto state_value = document.find("state");
        if (state_value != document.end() && state_value->is_object()) {
            auto rules = state_value->find("rules");
            if (rules != state_value->end() && rules->is_array()) {
                // Entries that are not objects are skipped. Erasing an absent key does nothing, so
                // rules without calendar keys pass through unchanged.
                for (nlohmann::json& rule : *rules) {
                    if (!rule.is_object())
                        continue;
                    rule.erase("calendarPolicy");
                    rule.erase("calendarSnapshot");
                }
            }
        }
    }
    return json::write_value(document);
}

Result<std::string> task_era_restore_point(
    sql::Connection& connection, std::uint32_t version, const store::State& state, Instant exported_at)
{
    APP_ASSIGN_OR_RETURN(Backup backup, backup_of(connection, version, state, exported_at));
    // The task tables are loaded after the base content; the first load that fails aborts the
    // whole restore point.
    APP_ASSIGN_OR_RETURN(backup.task_schedule, task_statistics::load_task_schedule(connection));
    APP_ASSIGN_OR_RETURN(backup.task_occurrences, task_statistics::list_task_occurrences(connection));
    APP_ASSIGN_OR_RETURN(backup.task_day_plans, task_statistics::list_task_day_plans(connection));
    nlohmann::json document = backup_to_json_value(backup);
    // The user's own reminders came with schema 5.
    document.erase("manualReminders");
    document.erase("manualRequests");
    // Runs after the reminder keys are removed and before the version-specific step.
    strip_v6_keys(document);
    // Version 4 keeps the pending change's time zone; only version 3 loses it.
    if (version == 3)
        erase_pending_time_zone(document);
    return json::write_value(document);
}

} // namespace app::native_backup
