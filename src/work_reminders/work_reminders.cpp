#include "work_reminders/work_reminders.hpp"

#include <utility>

#include "base/time/rfc3339.hpp"
#include "sql/open_database.hpp"
#include "work_reminders/work_reminder_texts.hpp"

namespace app::work_reminders {

namespace {

// Run whole on every opening, right after the WAL pragma: it creates a new database and leaves an
// existing one as it is, apart from putting back a lost switches row with both switches on.
constexpr char kSchemaSql[]
    = "CREATE TABLE IF NOT EXISTS preferences(id INTEGER PRIMARY KEY "
      "CHECK(id=1),lunch INTEGER NOT NULL,off INTEGER NOT NULL); INSERT OR IGNORE INTO preferences "
      "VALUES(1,1,1); CREATE TABLE IF NOT EXISTS presented(id TEXT PRIMARY KEY,at TEXT NOT NULL);";

constexpr char kLoadSql[] = "SELECT lunch,off FROM preferences WHERE id=1";
constexpr char kSaveSql[] = "UPDATE preferences SET lunch=?1,off=?2 WHERE id=1";
constexpr char kPresentSql[] = "INSERT OR IGNORE INTO presented(id,at) VALUES(?1,?2)";

} // namespace

Result<std::unique_ptr<WorkReminders>> open_work_reminders(const std::string& path, Instant now)
{
    // The list of shown reminders tells when the user works; keep it, its journal and its WAL private.
    // No "synchronous=FULL" here: losing the last shown reminder to a power cut only shows it again.
    auto connection = sql::open_database(path, sql::DatabaseOptions {});
    if (!connection)
        return fail(std::string(connection.error().step == sql::OpenStep::File ? kOpenFailedText : kInitFailedText));
    // A failed batch drops the connection here, which closes it.
    if (!connection->execute_batch(kSchemaSql))
        return fail(std::string(kInitFailedText));
    return std::make_unique<WorkReminders>(WorkReminderState { std::move(*connection), now });
}

Result<WorkReminderSettings> load_work_reminder_settings(WorkReminders& reminders)
{
    APP_ASSIGN_OR_RETURN(auto guard, reminders.state().lock());
    auto invalid = [] { return fail(std::string(kSettingsInvalidText)); };
    auto statement = guard->connection.prepare(kLoadSql);
    if (!statement)
        return invalid();
    auto has_row = statement->step();
    if (!has_row || !*has_row)
        return invalid();
    // The columns keep whatever type was written into them: a text or a real is damage, not a switch.
    using Type = sql::Statement::Type;
    if (statement->column_type(0) != Type::Integer || statement->column_type(1) != Type::Integer)
        return invalid();
    return WorkReminderSettings { statement->column_int64(0) != 0, statement->column_int64(1) != 0 };
}

Result<WorkReminderSettings> write_work_reminder_settings(
    WorkReminders& reminders, const WorkReminderSettings& settings, Instant now)
{
    APP_ASSIGN_OR_RETURN(auto guard, reminders.state().lock());
    auto statement = guard->connection.prepare(kSaveSql);
    if (!statement)
        return fail(std::string(kSaveFailedText));
    statement->bind(1, settings.lunch_enabled ? 1 : 0).bind(2, settings.off_enabled ? 1 : 0);
    if (!statement->run())
        return fail(std::string(kSaveFailedText));
    // Without its row the update changes nothing, and answering success would show the page switches
    // that were never stored (the next read fails). The row comes back with the next opening.
    if (guard->connection.changes() != 1)
        return fail(std::string(kSaveFailedText));
    guard->evaluated_until = now;
    return settings;
}

void reset_work_reminder_clock(WorkReminders& reminders, Instant at)
{
    auto guard = reminders.state().lock();
    if (!guard)
        return;
    (*guard)->evaluated_until = at;
}

Result<bool> mark_work_reminder_presented(WorkReminders& reminders, std::string_view id, Instant shown_at)
{
    APP_ASSIGN_OR_RETURN(auto guard, reminders.state().lock());
    auto statement = guard->connection.prepare(kPresentSql);
    if (!statement)
        return fail(std::string(kPresentedNotSavedText));
    statement->bind(1, id).bind(2, format_rfc3339_offset(shown_at));
    if (!statement->run())
        return fail(std::string(kPresentedNotSavedText));
    return guard->connection.changes() == 1;
}

} // namespace app::work_reminders
