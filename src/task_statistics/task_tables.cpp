/*
 * Stores task occurrences and day plans as JSON text in SQLite, one row per record, through fixed
 * SQL statements. Every row read passes through json_column_of_row, which refuses a non-text
 * column, and then through a parser from the records-JSON layer; read_rows collects the parsed
 * records until the statement has no more rows. Single-row lookups share query_single_json, which
 * copies the text out before its statement is destroyed, and the load functions parse that copy.
 * Saves upsert on the key (id or local date), and the key columns are bound from the record
 * itself.
 */
#include "task_statistics/task_tables.hpp"

#include "base/time/rfc3339.hpp"
#include "task_statistics/task_records_json.hpp"

namespace app::task_statistics {

namespace {

constexpr char kSelectOccurrence[] = "SELECT json FROM task_occurrences WHERE id=?1";
// On a repeated id only json is rewritten, so template_id, local_date and slot_key keep the values
// of the first insert even when the saved record now holds others.
constexpr char kUpsertOccurrence[]
    = "INSERT INTO task_occurrences(id,template_id,local_date,slot_key,json) VALUES(?1,?2,?3,?4,?5) ON CONFLICT(id) "
      "DO UPDATE SET json=excluded.json";
constexpr char kDeleteOccurrence[] = "DELETE FROM task_occurrences WHERE id=?1";
constexpr char kListOccurrences[] = "SELECT json FROM task_occurrences ORDER BY local_date,template_id";
// The status is read from inside the JSON text, so a row whose json has no status, or any value
// other than "completed", is left out.
constexpr char kListCompleted[] = "SELECT json FROM task_occurrences WHERE json_extract(json,'$.status')='completed' "
                                  "ORDER BY local_date,template_id";
// The unary plus keeps SQLite off the status index, which it would otherwise prefer: every completed
// occurrence of the whole history would be read and then filtered by date. The date index reads only
// the few recent days a health-day refresh asks for.
constexpr char kListCompletedFrom[]
    = "SELECT json FROM task_occurrences WHERE local_date>=?1 AND +json_extract(json,'$.status')='completed' "
      "ORDER BY local_date,template_id";
// Plain equality on the date text; a date in any other form than the stored one matches nothing.
constexpr char kListOccurrencesOfDate[]
    = "SELECT json FROM task_occurrences WHERE local_date=?1 ORDER BY template_id,slot_key";
// Both sides go through julianday, so the deadline and `now` are compared as day counts rather
// than as text; a deadline that julianday cannot read gives NULL and the row never matches.
constexpr char kListOverdue[]
    = "SELECT json FROM task_occurrences WHERE json_extract(json,'$.status') IN ('pending','snoozed') AND "
      "julianday(json_extract(json,'$.deadline')) <= julianday(?1)";
constexpr char kSelectPlan[] = "SELECT json FROM task_day_plans WHERE local_date=?1";
// Keyed on local_date alone: saving a plan for a date that already has one replaces its json.
constexpr char kUpsertPlan[] = "INSERT INTO task_day_plans(local_date,json) VALUES(?1,?2) ON CONFLICT(local_date) DO "
                               "UPDATE SET json=excluded.json";
constexpr char kListPlans[] = "SELECT json FROM task_day_plans ORDER BY local_date";

// The json column of the row, refusing a column that is not text (the database layer's type error).
Result<std::string_view> json_column_of_row(sql::Statement& statement)
{
    if (statement.column_type(0) != sql::Statement::Type::Text)
        return fail("Invalid column type at index: 0, name: json");
    // read_rows parses this view before its next step, and query_single_json copies it before the
    // statement goes away; neither keeps it longer.
    return statement.column_text_view(0);
}

// `read` must return Result<T>; the first failing step, column check or parse is returned at once
// and the records gathered so far are dropped.
template<typename T, typename ReadFn> Result<std::vector<T>> read_rows(sql::Statement& statement, ReadFn read)
{
    std::vector<T> out;
    for (;;) {
        APP_ASSIGN_OR_RETURN(bool has_row, statement.step());
        if (!has_row)
            return out;
        APP_ASSIGN_OR_RETURN(std::string_view text, json_column_of_row(statement));
        APP_ASSIGN_OR_RETURN(T record, read(text));
        out.push_back(std::move(record));
    }
}

// Binds `key` as ?1 and looks only at the first row; none when the query returns no row.
Result<std::optional<std::string>> query_single_json(sql::Connection& connection, const char* sql, std::string_view key)
{
    APP_ASSIGN_OR_RETURN(sql::Statement statement, connection.prepare(sql));
    statement.bind(1, key);
    APP_ASSIGN_OR_RETURN(bool has_row, statement.step());
    if (!has_row)
        return std::optional<std::string> {};
    APP_ASSIGN_OR_RETURN(std::string_view text, json_column_of_row(statement));
    // The copy is needed because `text` points into `statement`, which is destroyed on return.
    return std::optional<std::string> { std::string(text) };
}

} // namespace

Result<std::optional<std::string>> query_occurrence_json(sql::Connection& connection, std::string_view id)
{
    return query_single_json(connection, kSelectOccurrence, id);
}

Result<std::optional<TaskOccurrence>> load_task_occurrence(sql::Connection& connection, std::string_view id)
{
    APP_ASSIGN_OR_RETURN(std::optional<std::string> text, query_occurrence_json(connection, id));
    if (!text)
        return std::optional<TaskOccurrence> {};
    // A row that exists but no longer parses fails the load rather than reading as none.
    APP_ASSIGN_OR_RETURN(TaskOccurrence occurrence, read_task_occurrence(*text));
    return std::optional<TaskOccurrence> { std::move(occurrence) };
}

Result<void> save_task_occurrence(sql::Connection& connection, const TaskOccurrence& occurrence)
{
    // Writes the JSON here and hands it on, so both save paths share one upsert.
    return save_task_occurrence_text(connection, occurrence, write_task_occurrence_json(occurrence));
}

Result<void> save_task_occurrence_text(
    sql::Connection& connection, const TaskOccurrence& occurrence, std::string_view json_text)
{
    // The cached statement is reused across saves, so all five parameters are bound again on every
    // call.
    APP_ASSIGN_OR_RETURN(sql::CachedStatement statement, connection.prepare_cached(kUpsertOccurrence));
    statement->bind(1, std::string_view(occurrence.id))
        .bind(2, std::string_view(occurrence.template_id))
        .bind(3, std::string_view(occurrence.local_date))
        .bind(4, std::string_view(occurrence.slot_key))
        .bind_borrowed(5, json_text);
    return statement->run();
}

Result<std::int64_t> delete_task_occurrence(sql::Connection& connection, std::string_view id)
{
    APP_ASSIGN_OR_RETURN(sql::Statement statement, connection.prepare(kDeleteOccurrence));
    APP_TRY(statement.bind(1, id).run());
    // changes() reports the last statement run on this connection, so it must be read right after
    // run: 1 when the id existed, 0 when it did not.
    return connection.changes();
}

Result<std::vector<TaskOccurrence>> list_task_occurrences(sql::Connection& connection)
{
    APP_ASSIGN_OR_RETURN(sql::Statement statement, connection.prepare(kListOccurrences));
    return read_rows<TaskOccurrence>(statement, read_task_occurrence);
}

Result<void> visit_task_occurrences(
    sql::Connection& connection, const std::function<Result<void>(const TaskOccurrence&)>& visit)
{
    APP_ASSIGN_OR_RETURN(sql::Statement statement, connection.prepare(kListOccurrences));
    // Each occurrence is parsed, visited and dropped before the next row is stepped; a failing
    // visit stops the walk and its error is returned.
    for (;;) {
        APP_ASSIGN_OR_RETURN(bool has_row, statement.step());
        if (!has_row)
            return {};
        APP_ASSIGN_OR_RETURN(std::string_view text, json_column_of_row(statement));
        APP_ASSIGN_OR_RETURN(TaskOccurrence occurrence, read_task_occurrence(text));
        APP_TRY(visit(occurrence));
    }
}

Result<std::vector<TaskOccurrence>> list_completed_task_occurrences(sql::Connection& connection)
{
    APP_ASSIGN_OR_RETURN(sql::Statement statement, connection.prepare(kListCompleted));
    return read_rows<TaskOccurrence>(statement, read_task_occurrence);
}

Result<std::vector<TaskOccurrence>> list_completed_task_occurrences_from(
    sql::Connection& connection, std::string_view first_date)
{
    APP_ASSIGN_OR_RETURN(sql::Statement statement, connection.prepare(kListCompletedFrom));
    // `>=` compares text, which follows date order only for zero-padded "%Y-%m-%d" strings.
    statement.bind(1, first_date);
    return read_rows<TaskOccurrence>(statement, read_task_occurrence);
}

Result<std::vector<TaskOccurrence>> list_task_occurrences_of_date(
    sql::Connection& connection, std::string_view local_date)
{
    APP_ASSIGN_OR_RETURN(sql::Statement statement, connection.prepare(kListOccurrencesOfDate));
    statement.bind(1, local_date);
    return read_rows<TaskOccurrence>(statement, read_task_occurrence);
}

Result<std::vector<TaskOccurrence>> list_overdue_task_occurrences(sql::Connection& connection, Instant now)
{
    APP_ASSIGN_OR_RETURN(sql::Statement statement, connection.prepare(kListOverdue));
    // `now` is written as RFC 3339 in UTC so that julianday in the query can read it.
    statement.bind(1, std::string_view(format_rfc3339_z(now)));
    return read_rows<TaskOccurrence>(statement, read_task_occurrence);
}

Result<std::optional<std::string>> query_day_plan_json(sql::Connection& connection, std::string_view local_date)
{
    return query_single_json(connection, kSelectPlan, local_date);
}

Result<std::optional<TaskDayPlan>> load_task_day_plan(sql::Connection& connection, std::string_view local_date)
{
    APP_ASSIGN_OR_RETURN(std::optional<std::string> text, query_day_plan_json(connection, local_date));
    if (!text)
        return std::optional<TaskDayPlan> {};
    // As with occurrences, a stored plan that no longer parses is an error, not a missing plan.
    APP_ASSIGN_OR_RETURN(TaskDayPlan plan, read_day_plan(*text));
    return std::optional<TaskDayPlan> { std::move(plan) };
}

Result<void> save_task_day_plan(sql::Connection& connection, const TaskDayPlan& plan)
{
    // Unlike the occurrence save, this statement is prepared anew on each call.
    std::string text = write_day_plan_json(plan);
    APP_ASSIGN_OR_RETURN(sql::Statement statement, connection.prepare(kUpsertPlan));
    return statement.bind(1, std::string_view(plan.local_date)).bind(2, std::string_view(text)).run();
}

Result<std::vector<TaskDayPlan>> list_task_day_plans(sql::Connection& connection)
{
    APP_ASSIGN_OR_RETURN(sql::Statement statement, connection.prepare(kListPlans));
    return read_rows<TaskDayPlan>(statement, read_day_plan);
}

} // namespace app::task_statistics
