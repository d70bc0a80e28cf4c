#include "native_backup/backup_import.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include <nlohmann/json.hpp>

#include "base/freed_memory.hpp"
#include "base/json/writer.hpp"
#include "base/time/local_text.hpp"
#include "base/time/rfc3339.hpp"
#include "base/unicode.hpp"
#include "domain/schedule.hpp"
#include "manual_reminders/manual_replace.hpp"
#include "native_backup/backup_file.hpp"
#include "privacy/lock_state.hpp"
#include "privacy/privacy_texts.hpp"
#include "sql/open_database.hpp"
#include "store/entry.hpp"
#include "store/operation_frame.hpp"
#include "store/rule_calendar.hpp"
#include "store/snapshot_builder.hpp"
#include "store/state_store.hpp"
#include "store/working_time.hpp"
#include "task_replanning/task_refresh.hpp"
#include "task_statistics/legacy_task_records.hpp"
#include "task_statistics/task_lookups.hpp"
#include "task_statistics/task_schedule.hpp"
#include "task_statistics/task_tables.hpp"

namespace app::native_backup {

namespace {

// The tables the import replaces, with app_state, in the order a raw restore point lists them.
constexpr std::array<const char*, 9> kRawTables { "app_state", "wallet_entries", "requests", "task_occurrences",
    "task_templates", "task_config", "task_day_plans", "manual_reminders", "manual_reminder_requests" };

std::string hex_of(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 15]);
    }
    return out;
}

// A stored column as a JSON value: numbers and valid text as they are; anything that is no valid
// UTF-8 text (a blob, a damaged text) as its bytes in hexadecimal, so not one byte is lost.
nlohmann::json column_value(const sql::Statement& statement, int index)
{
    switch (statement.column_type(index)) {
    case sql::Statement::Type::Null:
        return nullptr;
    case sql::Statement::Type::Integer:
        return statement.column_int64(index);
    case sql::Statement::Type::Float:
        return statement.column_double(index);
    case sql::Statement::Type::Text: {
        std::string text = statement.column_text(index);
        if (is_well_formed_utf8(text))
            return text;
        return nlohmann::json { { "hex", hex_of(text) } };
    }
    case sql::Statement::Type::Blob:
        break;
    }
    return nlohmann::json { { "hex", hex_of(statement.column_text_view(index)) } };
}

Result<void> check_occurrence_dates(const Backup& backup)
{
    for (const task_statistics::TaskOccurrence& occurrence : backup.task_occurrences) {
        if (occurrence.local_date.size() != 10 || !parse_local_date(occurrence.local_date))
            return fail(task_statistics::kOccurrenceDateInvalid);
    }
    return {};
}

// Schema-3 documents kept care tasks of the first task rules without day plans and without completion
// numbers. When every occurrence is of that kind and no plan exists, the document is brought to the
// present form in memory: completed occurrences are numbered by their position in completion order,
// and every date gets a legacy plan whose template times are the local times its tasks were due at.
bool needs_schema3_upgrade(const Backup& backup)
{
    if (backup.schema_version != 3 || backup.task_occurrences.empty() || !backup.task_day_plans.empty())
        return false;
    return std::all_of(backup.task_occurrences.begin(), backup.task_occurrences.end(),
        [](const task_statistics::TaskOccurrence& o) { return o.slot_key == task_statistics::kLegacySlotKey; });
}

Result<void> upgrade_schema3_tasks(Backup& backup)
{
    std::vector<task_statistics::TaskOccurrence*> completed;
    for (task_statistics::TaskOccurrence& occurrence : backup.task_occurrences) {
        if (occurrence.status == task_statistics::kStatusCompleted)
            completed.push_back(&occurrence);
    }
    const auto before = task_statistics::compare_completions(backup.entries);
    std::stable_sort(completed.begin(), completed.end(),
        [&](const task_statistics::TaskOccurrence* a, const task_statistics::TaskOccurrence* b) {
            return before(*a, *b);
        });
    std::uint64_t position = 0;
    for (task_statistics::TaskOccurrence* occurrence : completed) {
        ++position;
        if (occurrence->completed_seq == 0)
            occurrence->completed_seq = position;
    }

    std::set<std::string> dates;
    for (const task_statistics::TaskOccurrence& occurrence : backup.task_occurrences)
        dates.insert(occurrence.local_date);
    for (const std::string& date : dates) {
        const task_statistics::TaskOccurrence* first = nullptr;
        for (const task_statistics::TaskOccurrence& occurrence : backup.task_occurrences) {
            if (occurrence.local_date == date && (first == nullptr || occurrence.created_at < first->created_at))
                first = &occurrence;
        }
        const store::Rule* rule = task_statistics::find_rule_by_id(backup.state.rules, first->rule_id);
        if (rule == nullptr)
            return fail(task_statistics::kOccurrenceRuleMissing);
        const domain::Settings settings = store::day_calendar(*rule, std::string_view(date).substr(0, 7));
        std::vector<task_statistics::TaskTemplate> templates = backup.task_schedule
            ? backup.task_schedule->templates
            : task_statistics::default_task_schedule(backup.state.settings).templates;
        APP_ASSIGN_OR_RETURN(TimeZone zone, domain::parse_schedule_timezone(settings));
        for (task_statistics::TaskTemplate& task_template : templates) {
            for (const task_statistics::TaskOccurrence& occurrence : backup.task_occurrences) {
                if (occurrence.local_date == date && occurrence.template_id == task_template.id) {
                    task_template.time = format_time_hm(zone.to_local(occurrence.due_at).time);
                    break;
                }
            }
        }
        // The dates were read as dates before this runs.
        APP_ASSIGN_OR_RETURN(domain::DaySchedule day, domain::work_day_for_date(settings, *parse_local_date(date)));
        task_statistics::TaskDayPlan plan;
        plan.local_date = date;
        plan.timezone = settings.timezone;
        plan.rule_id = rule->id;
        plan.created_at = first->created_at;
        for (const domain::WorkInterval& interval : day.intervals)
            plan.intervals.push_back(task_statistics::PlanInterval { interval.start, interval.end });
        plan.templates = std::move(templates);
        plan.legacy = true;
        backup.task_day_plans.push_back(std::move(plan));
    }
    return {};
}

Result<void> insert_entries(sql::Connection& connection, const std::vector<store::Entry>& entries)
{
    APP_ASSIGN_OR_RETURN(sql::Statement insert,
        connection.prepare("INSERT INTO wallet_entries(id,source_key,kind,amount,description,created_at,item_id,"
                           "request_id,day_key) VALUES (?1,?2,?3,?4,?5,?6,?7,?8,?9)"));
    for (const store::Entry& entry : entries) {
        insert.reset();
        insert.bind(1, entry.id)
            .bind(2, entry.source_key)
            .bind(3, entry.kind)
            .bind(4, entry.amount)
            .bind(5, entry.description)
            .bind(6, format_rfc3339_offset(entry.created_at))
            .bind_optional(7, entry.item_id)
            .bind_optional(8, entry.request_id)
            .bind_optional(9, entry.day_key);
        APP_TRY(insert.run());
    }
    return {};
}

Result<void> insert_requests(sql::Connection& connection, const std::vector<store::Request>& requests)
{
    APP_ASSIGN_OR_RETURN(
        sql::Statement insert, connection.prepare("INSERT INTO requests(id,payload,result) VALUES (?1,?2,?3)"));
    for (const store::Request& request : requests) {
        insert.reset();
        insert.bind(1, request.id).bind(2, request.payload).bind(3, request.result);
        APP_TRY(insert.run());
    }
    return {};
}

// The present content as the restore point's text: the schema-8 document, or, when the content does
// not assemble (a damaged State document, say), the stored texts exactly as they are, so the way back
// stays open.
Result<std::string> replaced_content(sql::Connection& connection, Instant now)
{
    Result<std::string> current = build_backup_document(connection, now);
    if (!current)
        current = raw_restore_point(connection, now);
    return current;
}

Result<void> keep_restore_point(sql::Connection& connection, std::string_view text, Instant now)
{
    APP_ASSIGN_OR_RETURN(
        sql::Statement keep, connection.prepare("INSERT INTO restore_backups(created_at,json) VALUES (?1,?2)"));
    keep.bind(1, format_rfc3339_offset(now)).bind_borrowed(2, text);
    return keep.run();
}

// A read transaction on a second connection to the store's file, begun before the import writes: it
// keeps the content the import replaces in view while the import replaces it. The restore point is
// then written last, once the document has been let go, so the import never holds the document, the
// restore point and SQLite's copy of the restore point's row at once (each as long as the backup).
// None for a database without a file, whose restore point is written first.
Result<std::optional<sql::Connection>> view_of_replaced_content(sql::Connection& connection)
{
    const std::string path = connection.file_name();
    if (path.empty())
        return std::optional<sql::Connection> {};
    auto opened = sql::open_database(path, sql::DatabaseOptions {});
    if (!opened)
        return fail(std::move(opened.error().message));
    APP_TRY(opened->execute_batch("BEGIN"));
    // A deferred transaction takes its view of the file at its first read.
    APP_TRY(opened->query_int("SELECT count(*) FROM app_state").transform([](std::int64_t) {}));
    return std::optional<sql::Connection> { std::move(*opened) };
}

// Steps 7 to 22: everything inside the transaction. Any failure leaves the rollback to the caller. The
// document's lists are let go as soon as their rows are written.
Result<domain::Snapshot> swap_in(sql::Transaction& transaction, std::optional<sql::Connection>& replaced,
    Backup& backup, Instant now, const ImportSteps& steps)
{
    sql::Connection& connection = transaction.connection();
    if (!replaced) {
        APP_ASSIGN_OR_RETURN(std::string current, replaced_content(connection, now));
        APP_TRY(keep_restore_point(connection, current, now));
    }
    for (const char* statement : { "DELETE FROM wallet_entries", "DELETE FROM requests", "DELETE FROM task_occurrences",
             "DELETE FROM task_templates", "DELETE FROM task_config", "DELETE FROM task_day_plans" })
        APP_TRY(connection.execute_batch(statement));
    if (backup.task_schedule)
        APP_TRY(task_statistics::save_task_schedule_rows(transaction, *backup.task_schedule));
    for (const task_statistics::TaskOccurrence& occurrence : backup.task_occurrences)
        APP_TRY(task_statistics::save_task_occurrence(connection, occurrence));
    std::vector<task_statistics::TaskOccurrence>().swap(backup.task_occurrences);
    for (const task_statistics::TaskDayPlan& plan : backup.task_day_plans)
        APP_TRY(task_statistics::save_task_day_plan(connection, plan));
    std::vector<task_statistics::TaskDayPlan>().swap(backup.task_day_plans);
    APP_TRY(manual_reminders::replace_manual_reminders(transaction, backup.manual_reminders, backup.manual_requests));
    APP_TRY(insert_entries(connection, backup.entries));
    std::vector<store::Entry>().swap(backup.entries);
    APP_TRY(insert_requests(connection, backup.requests));
    std::vector<store::Request>().swap(backup.requests);

    store::State& state = backup.state;
    const Instant whole = store::whole_seconds(now);
    if (backup.schema_version < 6)
        APP_TRY(steps.migrate_economy(connection, state, whole));
    if (backup.schema_version < 7)
        APP_TRY(steps.start_task_statistics(connection, state, whole));
    // Salary settled up to now with its ledger rows, today's tasks and the health days. The care tasks
    // were all replaced, so the health days look at every date again.
    APP_TRY(store::catch_up(transaction, state, now, store::CatchUp { .health_walk = store::HealthWalk::full }));
    // The care tasks' results of days that are over are kept compact, as the daily look keeps them;
    // this log came in whole, so it is looked at whole.
    APP_TRY(task_replanning::compact_finished_action_results(connection, state, whole));
    APP_TRY(store::save_state(connection, state));
    if (replaced) {
        // The document's lists are gone; what they took is given back before the restore point is made.
        release_freed_memory();
        APP_ASSIGN_OR_RETURN(std::string current, replaced_content(*replaced, now));
        sql::rollback_if_open(*replaced);
        replaced.reset();
        APP_TRY(keep_restore_point(connection, current, now));
    }
    APP_ASSIGN_OR_RETURN(const store::StoreSteps* store_steps, store::store_steps(connection));
    return store::build_snapshot(state, now, store_steps->snapshot);
}

} // namespace

Result<std::string> raw_restore_point(sql::Connection& connection, Instant now)
{
    nlohmann::json tables = nlohmann::json::object();
    for (const char* table : kRawTables) {
        APP_ASSIGN_OR_RETURN(sql::Statement select, connection.prepare(std::string("SELECT * FROM ") + table));
        nlohmann::json rows = nlohmann::json::array();
        for (;;) {
            APP_ASSIGN_OR_RETURN(bool row, select.step());
            if (!row)
                break;
            nlohmann::json value = nlohmann::json::object();
            for (int i = 0; i < select.column_count(); ++i)
                value[select.column_name(i)] = column_value(select, i);
            rows.push_back(std::move(value));
        }
        tables[table] = std::move(rows);
    }
    nlohmann::json point = {
        { "app", kBackupApp },
        { "rawRestorePoint", true },
        { "createdAt", format_rfc3339_offset(now) },
        { "tables", std::move(tables) },
    };
    return json::write_value(point);
}

Result<domain::Snapshot> import_backup(
    sql::Connection& connection, std::string text, Instant now, const ImportSteps& steps)
{
    if (text.size() > steps.max_bytes)
        return fail(std::string(kImportTooLargeText));
    Result<Backup> read = read_backup(text);
    std::string().swap(text);
    if (!read)
        return fail(std::string(kFormatInvalidPrefix) + read.error());
    Backup backup = std::move(*read);
    APP_TRY(check_occurrence_dates(backup));
    if (needs_schema3_upgrade(backup))
        APP_TRY(upgrade_schema3_tasks(backup));
    APP_TRY(validate_backup(backup, now, steps.checks));

    APP_ASSIGN_OR_RETURN(std::optional<sql::Connection> replaced, view_of_replaced_content(connection));
    APP_ASSIGN_OR_RETURN(sql::Transaction transaction, sql::Transaction::begin_immediate(connection));
    Result<domain::Snapshot> snapshot = swap_in(transaction, replaced, backup, now, steps);
    if (!snapshot) {
        transaction.rollback();
        return snapshot;
    }
    APP_TRY(transaction.commit());
    return snapshot;
}

Result<std::string> read_backup_file(const std::filesystem::path& path, std::size_t max_bytes)
{
    // O_NONBLOCK: opening a named pipe must not wait for a writer that never comes. What was opened
    // is then judged by the open file itself, so the name cannot be swapped for something else
    // between the look and the read: a directory, pipe, socket or device is no backup.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(std::string(kCannotOpenText));
    struct stat info { };
    if (::fstat(fd, &info) != 0) {
        ::close(fd);
        return fail(std::string(kCannotStatText));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return fail(std::string(kCannotOpenText));
    }
    if (static_cast<std::uint64_t>(info.st_size) > max_bytes) {
        ::close(fd);
        return fail(std::string(kFileTooLargeText));
    }
    // The buffer starts at the size the file announced and grows only for a file that grows while it is
    // read, up to one byte beyond the limit, which is enough to refuse it.
    const std::size_t limit = max_bytes + 1;
    std::string text;
    text.resize(std::min<std::size_t>(static_cast<std::size_t>(info.st_size) + 1, limit));
    std::size_t filled = 0;
    for (;;) {
        if (filled == text.size()) {
            if (text.size() == limit)
                break;
            text.resize(std::min(limit, text.size() * 2));
        }
        const ssize_t got = ::read(fd, text.data() + filled, text.size() - filled);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return fail(std::string(kNotTextText));
        }
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    ::close(fd);
    text.resize(filled);
    if (text.size() > max_bytes)
        return fail(std::string(kFileTooLargeText));
    if (!is_well_formed_utf8(text))
        return fail(std::string(kNotTextText));
    return text;
}

Result<RestoreOutcome> restore_backup_file(RestoreContext& context, const std::filesystem::path& path)
{
    // The file is read with no lock held: a slow or stuck file system must not keep every command
    // that needs the protection waiting. The protection is looked at before, so a locked one reads
    // nothing, and again after, since it may have locked itself meanwhile.
    APP_TRY(privacy::require_unlocked(context.privacy));
    APP_ASSIGN_OR_RETURN(std::string text, read_backup_file(path, context.steps.max_bytes));

    auto privacy_guard = context.privacy.state().lock();
    if (!privacy_guard)
        return fail(std::move(privacy_guard.error()));
    privacy::PrivacyState& privacy_state = **privacy_guard;
    if (!privacy::privacy_status_at(privacy_state, context.privacy.now()).unlocked)
        return fail(std::string(privacy::kLockedText));

    Result<domain::Snapshot> snapshot = [&]() -> Result<domain::Snapshot> {
        auto store_guard = context.store.lock();
        if (!store_guard)
            return fail(std::string(kStoreUnavailableText));
        return import_backup(**store_guard, std::move(text), context.now(), context.steps);
    }();
    if (!snapshot)
        return fail(std::move(snapshot.error()));

    // Locked exactly as the lock command locks it: whoever restores a backup must unlock again to see
    // its amounts.
    privacy_state.unlock_until.reset();
    ++privacy_state.epoch;
    const privacy::PrivacyStatus status = privacy::privacy_status_at(privacy_state, context.privacy.now());
    return RestoreOutcome { std::move(*snapshot), status };
}

platform::DialogOptions import_dialog_options(std::optional<std::string> parent_window)
{
    platform::DialogOptions options;
    options.title = kOpenDialogTitle;
    options.filters.push_back(platform::FileFilter { kFilterName, { "json" } });
    options.parent_window = std::move(parent_window);
    return options;
}

Result<std::optional<RestoreOutcome>> import_backup_with_dialog(
    platform::FileDialogs& dialogs, std::optional<std::string> parent_window, RestoreContext& context)
{
    const platform::DialogAnswer answer = dialogs.open_file(import_dialog_options(std::move(parent_window)));
    switch (answer.kind) {
    case platform::DialogAnswer::Kind::Cancelled:
        return std::optional<RestoreOutcome> {};
    case platform::DialogAnswer::Kind::NotAFile:
        return fail(std::string(kPathInvalidText));
    case platform::DialogAnswer::Kind::Path:
        break;
    }
    APP_ASSIGN_OR_RETURN(RestoreOutcome outcome, restore_backup_file(context, answer.path));
    return std::optional<RestoreOutcome>(std::move(outcome));
}

} // namespace app::native_backup
