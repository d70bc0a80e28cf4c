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

namespace {

// A delivery lease belongs to the running reminder window, never to a backup; which revision was last
// confirmed as shown stays, so a restore does not show it again.
Result<std::vector<manual_reminders::ManualRecord>> load_manual_reminders_for_export(sql::Connection& connection)
{
    APP_ASSIGN_OR_RETURN(
        std::vector<manual_reminders::ManualRecord> records, manual_reminders::list_manual_records(connection));
    for (manual_reminders::ManualRecord& record : records)
        record.claim.reset();
    return records;
}

} // namespace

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
    APP_ASSIGN_OR_RETURN(backup.manual_reminders, load_manual_reminders_for_export(connection));
    APP_ASSIGN_OR_RETURN(backup.manual_requests, manual_reminders::list_manual_requests(connection));
    return backup;
}

Result<std::string> build_backup_document(sql::Connection& connection, Instant exported_at)
{
    // The document is written part by part straight from the tables: one part is held at a time, and
    // the request log and the care tasks, most of a long history, one row at a time. The keys and
    // their order are the record's own, so the text is exactly `write_backup_json` of `load_backup`.
    APP_ASSIGN_OR_RETURN(store::State state, store::load_state(connection));
    j::JsonWriter w;
    // Room for about what the database holds, so the text is not copied as it grows. Room that is
    // never written to takes no memory.
    APP_ASSIGN_OR_RETURN(std::int64_t pages, connection.query_int("PRAGMA page_count"));
    APP_ASSIGN_OR_RETURN(std::int64_t page_size, connection.query_int("PRAGMA page_size"));
    w.reserve(static_cast<std::size_t>(pages * page_size));

    const j::RecordDecl<Backup>& decl = json_record(j::Tag<Backup> {});
    const auto field_index = [&](std::string_view key) {
        std::size_t i = 0;
        while (decl.fields()[i].key != key)
            ++i;
        return i;
    };
    Backup part;
    // A key with its value taken from `part`, written by the record's own declaration.
    const auto write_field = [&](std::string_view key) {
        const std::size_t i = field_index(key);
        w.written_key(decl.member_name(i));
        decl.fields()[i].write(w, part);
    };
    // A key whose list is written here one element at a time.
    const auto begin_list = [&](std::string_view key) {
        w.written_key(decl.member_name(field_index(key)));
        w.begin_array();
    };

    w.begin_object();
    part.app = kBackupApp;
    part.schema_version = kBackupSchemaVersion;
    part.device_id = state.device_id;
    part.exported_at = exported_at;
    part.state = std::move(state);
    for (std::string_view key : { "app", "schemaVersion", "deviceId", "exportedAt", "state" })
        write_field(key);
    part = Backup {};
    APP_ASSIGN_OR_RETURN(part.entries, store::load_wallet_entries(connection));
    write_field("entries");
    part.entries = {};
    begin_list("requests");
    APP_TRY(store::visit_requests(connection, [&](const store::Request& request) -> Result<void> {
        j::write_record(w, request);
        return {};
    }));
    w.end_array();
    APP_ASSIGN_OR_RETURN(part.task_schedule, task_statistics::load_task_schedule(connection));
    write_field("taskSchedule");
    begin_list("taskOccurrences");
    APP_TRY(task_statistics::visit_task_occurrences(
        connection, [&](const task_statistics::TaskOccurrence& occurrence) -> Result<void> {
            j::write_record(w, occurrence);
            return {};
        }));
    w.end_array();
    APP_ASSIGN_OR_RETURN(part.task_day_plans, task_statistics::list_task_day_plans(connection));
    write_field("taskDayPlans");
    part.task_day_plans = {};
    APP_ASSIGN_OR_RETURN(part.manual_reminders, load_manual_reminders_for_export(connection));
    write_field("manualReminders");
    APP_ASSIGN_OR_RETURN(part.manual_requests, manual_reminders::list_manual_requests(connection));
    write_field("manualRequests");
    w.end_object();
    return std::move(w).take();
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
