/*
 * Keeps each `ManualRecord` as its JSON text in `manual_reminders`, with id, due text, status and
 * revision copied out of that same text into index columns on every upsert. Journal entries are
 * stored as text under their request id. Readers check column types and decode the text. The
 * listing also checks the index columns against the text and re-sorts by parsed due instant. Every
 * failure except the count is reduced to `kManualStoreUnavailable` or the index-mismatch text.
 */
#include "manual_reminders/manual_tables.hpp"

#include <algorithm>
#include <limits>

#include "base/json/writer.hpp"
#include "manual_reminders/manual_records_json.hpp"
#include "manual_reminders/manual_time.hpp"
#include "sql/rows.hpp"

namespace app::manual_reminders {

namespace {

// `ON CONFLICT(id)` needs a unique key on `id`; the id itself is never updated, only the copied
// columns and the text.
constexpr char kUpsertSql[]
    = "INSERT INTO manual_reminders(id,due_at,status,revision,json) VALUES(?1,?2,?3,?4,?5) ON CONFLICT(id) DO "
      "UPDATE SET due_at=excluded.due_at,status=excluded.status,revision=excluded.revision,json=excluded.json";
constexpr char kLoadSql[] = "SELECT json FROM manual_reminders WHERE id=?1";
// This order is by due text only; `list_manual_records` re-sorts it.
constexpr char kListSql[] = "SELECT id,due_at,status,revision,json FROM manual_reminders ORDER BY due_at,id";
constexpr char kCountSql[] = "SELECT COUNT(*) FROM manual_reminders";
constexpr char kInsertRequestSql[] = "INSERT INTO manual_reminder_requests(id,json) VALUES(?1,?2)";
constexpr char kFindRequestSql[] = "SELECT json FROM manual_reminder_requests WHERE id=?1";
constexpr char kListRequestsSql[] = "SELECT json FROM manual_reminder_requests ORDER BY id";

using Type = sql::Statement::Type;

tl::unexpected<std::string> unavailable()
{
    return fail(kManualStoreUnavailable);
}

// A file edited by hand can hold any type in any column; such a row is unusable rather than read as an
// empty text or a zero.
Result<std::string> text_column(const sql::Statement& statement, int index)
{
    // For example an integer 5 in the id column fails here instead of being read as the text "5".
    if (statement.column_type(index) != Type::Text)
        return unavailable();
    return statement.column_text(index);
}

Result<ManualRecord> record_from_text(std::string_view text)
{
    auto record = read_manual_record(text);
    if (!record)
        return fail(manual_store_json_error(record.error()));
    return std::move(*record);
}

Result<ManualRecord> read_listed_row(const sql::Statement& statement)
{
    APP_ASSIGN_OR_RETURN(std::string id, text_column(statement, 0));
    APP_ASSIGN_OR_RETURN(std::string due_at, text_column(statement, 1));
    APP_ASSIGN_OR_RETURN(std::string status, text_column(statement, 2));
    // The type and sign are checked before the cast, since -1 would otherwise become
    // 18446744073709551615.
    if (statement.column_type(3) != Type::Integer || statement.column_int64(3) < 0)
        return unavailable();
    const auto revision = static_cast<std::uint64_t>(statement.column_int64(3));
    APP_ASSIGN_OR_RETURN(std::string json, text_column(statement, 4));
    APP_ASSIGN_OR_RETURN(ManualRecord record, record_from_text(json));
    const ManualReminder& reminder = record.reminder;
    // Every copied column must match the decoded reminder; a due text edited in the column alone
    // fails here with the mismatch text, not the generic one.
    if (id != reminder.id || due_at != reminder.due_at || status != reminder.status || revision != reminder.revision)
        return fail(kManualIndexMismatch);
    return record;
}

} // namespace

// The detail is discarded, because a stored text may hold the user's own words.
std::string manual_store_json_error(std::string_view)
{
    return kManualStoreUnavailable;
}

std::string manual_store_sql_error(std::string_view)
{
    return kManualStoreUnavailable;
}

// Looks up the one row whose key is `key`: none when there is no such row. Database failures come
// back in the reminders' own wording.
template<typename T, typename ReadRow>
Result<std::optional<T>> lookup_one(sql::Connection& connection, const char* sql, std::string_view key, ReadRow read)
{
    // Prepared through the cache, so lookups that repeat reuse one statement.
    auto statement = connection.prepare_cached(sql);
    if (!statement)
        return fail(manual_store_sql_error(statement.error()));
    (*statement)->bind(1, key);
    return sql::read_first_row(**statement, read, manual_store_sql_error);
}

Result<void> upsert_manual_record(sql::Transaction& transaction, const ManualRecord& record)
{
    const ManualReminder& reminder = record.reminder;
    // SQLite integers are signed 64-bit, so a revision above 9223372036854775807 is refused here
    // and the cast at the bind cannot wrap.
    if (reminder.revision > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return unavailable();
    json::JsonWriter writer;
    write_manual_record_json(record, writer);
    // The text is written from the whole record, so the index columns bound below come from the
    // same values.
    const std::string text = std::move(writer).take();

    auto statement = transaction.connection().prepare_cached(kUpsertSql);
    if (!statement)
        return fail(manual_store_sql_error(statement.error()));
    auto done = (*statement)
                    ->bind(1, reminder.id)
                    .bind(2, reminder.due_at)
                    .bind(3, reminder.status)
                    .bind(4, static_cast<std::int64_t>(reminder.revision))
                    .bind_borrowed(5, text)
                    .run();
    if (!done)
        return fail(manual_store_sql_error(done.error()));
    return {};
}

Result<std::optional<ManualRecord>> load_manual_record(sql::Connection& connection, std::string_view id)
{
    return lookup_one<ManualRecord>(connection, kLoadSql, id, [](const sql::Statement& row) -> Result<ManualRecord> {
        APP_ASSIGN_OR_RETURN(std::string json, text_column(row, 0));
        return record_from_text(json);
    });
}

Result<std::vector<ManualRecord>> list_manual_records(sql::Connection& connection)
{
    auto statement = connection.prepare(kListSql);
    if (!statement)
        return fail(manual_store_sql_error(statement.error()));
    // A failure in any row fails the whole listing, with no partial result.
    APP_ASSIGN_OR_RETURN(
        std::vector<ManualRecord> records, sql::read_rows(*statement, read_listed_row, manual_store_sql_error));
    // The SELECT orders by the due text, which is not the order of the instants once offsets or
    // fractions differ; the listing's order is the instants'.
    std::stable_sort(records.begin(), records.end(), compare_manual_records);
    return records;
}

Result<std::string> list_manual_reminders_json(sql::Connection& connection)
{
    APP_ASSIGN_OR_RETURN(std::vector<ManualRecord> records, list_manual_records(connection));
    json::JsonWriter writer;
    writer.begin_array();
    for (const ManualRecord& record : records)
        write_manual_reminder_json(record.reminder, writer);
    writer.end_array();
    return std::move(writer).take();
}

bool compare_manual_records(const ManualRecord& a, const ManualRecord& b)
{
    // For example "2030-01-01T09:00:00+08:00" is 01:00 UTC and sorts before
    // "2030-01-01T02:00:00+00:00", although its text is larger.
    const auto due_a = parse_manual_time(a.reminder.due_at);
    const auto due_b = parse_manual_time(b.reminder.due_at);
    // When exactly one due text parses, the one that does not comes first; when neither parses,
    // the ids decide.
    if (due_a.has_value() != due_b.has_value())
        return !due_a.has_value();
    // Reaching the dereference of `due_b` means both parse, because their presence matched above.
    if (due_a && *due_a != *due_b)
        return *due_a < *due_b;
    // std::string compares as unsigned bytes (char_traits<char> uses memcmp semantics), a prefix first.
    return a.reminder.id < b.reminder.id;
}

Result<void> insert_manual_request(sql::Transaction& transaction, const ManualRequest& request)
{
    json::JsonWriter writer;
    write_manual_request_json(request, writer);
    const std::string text = std::move(writer).take();

    auto statement = transaction.connection().prepare_cached(kInsertRequestSql);
    if (!statement)
        return fail(manual_store_sql_error(statement.error()));
    // A request id already in the table makes `run` fail, which is reported like any other storage
    // failure.
    auto done = (*statement)->bind(1, request.id).bind_borrowed(2, text).run();
    if (!done)
        return fail(manual_store_sql_error(done.error()));
    return {};
}

Result<std::optional<ManualRequest>> find_manual_request(sql::Connection& connection, std::string_view request_id)
{
    // `read_manual_request_row` is defined below; the header's declaration makes it usable here.
    return lookup_one<ManualRequest>(connection, kFindRequestSql, request_id, read_manual_request_row);
}

Result<ManualRequest> read_manual_request_row(const sql::Statement& statement)
{
    APP_ASSIGN_OR_RETURN(std::string json, text_column(statement, 0));
    auto request = read_manual_request(json);
    if (!request)
        return fail(manual_store_json_error(request.error()));
    return std::move(*request);
}

Result<std::vector<ManualRequest>> list_manual_requests(sql::Connection& connection)
{
    auto statement = connection.prepare(kListRequestsSql);
    if (!statement)
        return fail(manual_store_sql_error(statement.error()));
    return sql::read_rows(*statement, read_manual_request_row, manual_store_sql_error);
}

Result<std::uint64_t> count_manual_reminders(sql::Connection& connection)
{
    auto statement = connection.prepare(kCountSql);
    // Unlike the other functions here, SQLite's error text is passed back unchanged so the caller
    // can word it.
    if (!statement)
        return fail(statement.error());
    auto row = statement->step();
    if (!row)
        return fail(row.error());
    // `!*row` means the step returned no row; a missing, non-integer or negative count gets its
    // own message.
    if (!*row || statement->column_type(0) != Type::Integer || statement->column_int64(0) < 0)
        return fail("COUNT(*) gave no count");
    return static_cast<std::uint64_t>(statement->column_int64(0));
}

} // namespace app::manual_reminders
