#include "native_backup/backup_document.hpp"

#include "base/time/instant_json.hpp"
#include "manual_reminders/manual_tables.hpp"
#include "store/state_json.hpp"
#include "store/state_store.hpp"
#include "store/wallet_ledger.hpp"
#include "task_statistics/task_schedule.hpp"
#include "task_statistics/task_tables.hpp"

namespace app::native_backup {

namespace j = app::json;

const j::RecordDecl<Backup>& json_record(j::Tag<Backup>)
{
    // The array form may stop after `requests`: the later keys are what older documents lack.
    static const j::RecordDecl<Backup> decl { "Backup",
        {
            j::required("app", &Backup::app),
            j::required("schemaVersion", &Backup::schema_version),
            j::required("deviceId", &Backup::device_id),
            j::required("exportedAt", &Backup::exported_at, InstantCodec {}),
            j::required("state", &Backup::state),
            j::required("entries", &Backup::entries),
            j::required("requests", &Backup::requests),
            j::optional_trailing("taskSchedule", &Backup::task_schedule),
            j::defaulted("taskOccurrences", &Backup::task_occurrences, std::vector<task_statistics::TaskOccurrence> {}),
            j::defaulted("taskDayPlans", &Backup::task_day_plans, std::vector<task_statistics::TaskDayPlan> {}),
            j::defaulted("manualReminders", &Backup::manual_reminders, std::vector<manual_reminders::ManualRecord> {}),
            j::defaulted("manualRequests", &Backup::manual_requests, std::vector<manual_reminders::ManualRequest> {}),
        } };
    return decl;
}

Result<Backup> read_backup(std::string_view text)
{
    return j::read_record<Backup>(text);
}

std::string write_backup_json(const Backup& backup)
{
    return j::write_record(backup);
}

nlohmann::json backup_to_json_value(const Backup& backup)
{
    return j::record_to_value(backup);
}

Result<Backup> load_backup(sql::Connection& connection, Instant exported_at)
{
    Backup backup;
    APP_ASSIGN_OR_RETURN(backup.state, store::load_state(connection));
    backup.app = kBackupApp;
    backup.schema_version = kBackupSchemaVersion;
    backup.device_id = backup.state.device_id;
    backup.exported_at = exported_at;
    APP_ASSIGN_OR_RETURN(backup.entries, store::load_wallet_entries(connection));
    APP_ASSIGN_OR_RETURN(backup.requests, store::load_requests(connection));
    APP_ASSIGN_OR_RETURN(backup.task_schedule, task_statistics::load_task_schedule(connection));
    APP_ASSIGN_OR_RETURN(backup.task_occurrences, task_statistics::list_task_occurrences(connection));
    APP_ASSIGN_OR_RETURN(backup.task_day_plans, task_statistics::list_task_day_plans(connection));
    // A delivery lease belongs to the running reminder window, never to a backup; which revision was
    // last confirmed as shown stays, so a restore does not show it again.
    APP_ASSIGN_OR_RETURN(backup.manual_reminders, manual_reminders::list_manual_records(connection));
    for (manual_reminders::ManualRecord& record : backup.manual_reminders)
        record.claim.reset();
    APP_ASSIGN_OR_RETURN(backup.manual_requests, manual_reminders::list_manual_requests(connection));
    return backup;
}

Result<std::string> build_backup_document(sql::Connection& connection, Instant exported_at)
{
    APP_ASSIGN_OR_RETURN(Backup backup, load_backup(connection, exported_at));
    return write_backup_json(backup);
}

Result<std::string> build_backup_document_consistently(sql::Connection& connection, Instant exported_at)
{
    // A deferred transaction that only reads: every table comes from one committed state of the file.
    APP_TRY(connection.execute_batch("BEGIN"));
    Result<std::string> text = build_backup_document(connection, exported_at);
    if (!text) {
        sql::rollback_if_open(connection);
        return text;
    }
    if (Result<void> ended = connection.execute_batch("COMMIT"); !ended) {
        sql::rollback_if_open(connection);
        return fail(std::move(ended.error()));
    }
    return text;
}

} // namespace app::native_backup
