/*
 * Keeps the request log in the requests table: it builds canonical payloads, reads and writes the
 * JSON forms of rows and receipts, and answers lookups by id. Both replays go through
 * matching_result, which compares the stored payload with the new one before any result is used.
 * replay_request then parses the result as a receipt, while replay_request_result hands back the
 * raw text. Records are plain inserts of id, payload and result. The remaining functions serve
 * upkeep and backups: finding long task-action results, rewriting one row and reading every row in
 * id order.
 */
#include "store/request_log.hpp"

#include "base/json/errors.hpp"
#include "sql/rows.hpp"
#include "store/request_log_json.hpp"

namespace app::store {

namespace j = app::json;

namespace {

constexpr char kSelectRequestSql[] = "SELECT payload,result FROM requests WHERE id=?1";
constexpr char kInsertReceiptSql[] = "INSERT INTO requests(id,payload,result) VALUES (?1,?2,?3)";
constexpr char kInsertResultSql[] = "INSERT INTO requests(id,payload,result) VALUES(?1,?2,?3)";
constexpr char kSelectAllRequestsSql[] = "SELECT id,payload,result FROM requests ORDER BY id";
// octet_length reads a value's length from its record header, never its bytes.
constexpr char kSelectLongTaskActionsSql[]
    = "SELECT id FROM requests WHERE octet_length(result)>?1 AND (substr(payload,1,17)='[\"task_complete\",' "
      "OR substr(payload,1,15)='[\"task_snooze\",' OR substr(payload,1,13)='[\"task_skip\",') ORDER BY id";
// Newest first, with whether each row is a task action and whether its result is long.
constexpr char kSelectRecentTaskActionsSql[]
    = "SELECT id,(substr(payload,1,17)='[\"task_complete\",' OR substr(payload,1,15)='[\"task_snooze\",' OR "
      "substr(payload,1,13)='[\"task_skip\",'),octet_length(result)>?1 FROM requests ORDER BY rowid DESC";
constexpr char kDeleteRequestSql[] = "DELETE FROM requests WHERE id=?1";

// The three values bind in the column order of the INSERT; the statement is prepared anew on each
// call.
Result<void> insert_request(sql::Transaction& transaction, const char* sql, std::string_view id,
    std::string_view payload, std::string_view result)
{
    APP_ASSIGN_OR_RETURN(sql::Statement statement, transaction.connection().prepare(sql));
    statement.bind(1, id).bind(2, payload).bind(3, result);
    return statement.run();
}

// The stored row for `id` when its payload matches; the shared first half of both replays.
Result<std::optional<std::string>> matching_result(
    sql::Transaction& transaction, std::string_view id, std::string_view payload)
{
    APP_ASSIGN_OR_RETURN(sql::Statement statement, transaction.connection().prepare(kSelectRequestSql));
    APP_ASSIGN_OR_RETURN(std::optional<RequestRow> row, query_request_row(statement, id));
    if (!row)
        return std::optional<std::string>();
    // Payloads compare byte for byte, so an id reused with another tag or other arguments fails
    // here before its result is read.
    if (row->payload != payload)
        return fail(kRequestIdReused);
    return std::optional<std::string>(std::move(row->result));
}

} // namespace

// Each argument is moved into the array after the tag, and write_value writes the compact text;
// for example, tag "task_complete" with the argument "abc" gives ["task_complete","abc"].
std::string make_payload(std::string_view tag, std::vector<nlohmann::json> arguments)
{
    nlohmann::json payload = nlohmann::json::array();
    payload.push_back(std::string(tag));
    for (auto& argument : arguments)
        payload.push_back(std::move(argument));
    return j::write_value(payload);
}

// The declaration is built once, on first use, and every read and write of a Request shares it.
const j::RecordDecl<Request>& json_record(j::Tag<Request>)
{
    static const j::RecordDecl<Request> decl { "Request",
        {
            j::required("id", &Request::id),
            j::required("payload", &Request::payload),
            j::required("result", &Request::result),
        } };
    return decl;
}

std::string write_request_json(const Request& request)
{
    return j::write_record(request);
}
void write_request_json(const Request& request, j::JsonWriter& writer)
{
    j::write_record(writer, request);
}
nlohmann::json request_to_json_value(const Request& request)
{
    return j::record_to_value(request);
}
Result<Request> read_request(j::Reader& reader)
{
    return j::read_record<Request>(reader);
}
Result<Request> read_request(std::string_view text)
{
    return j::read_from_text<Request>(text);
}

// Both parts are optional when read, so a receipt with neither part or with both still parses;
// replay_request judges that case afterwards.
const j::RecordDecl<Receipt>& json_record(j::Tag<Receipt>)
{
    static const j::RecordDecl<Receipt> decl { "Receipt",
        {
            j::optional("snapshot", &Receipt::snapshot, domain::SnapshotCodec {}),
            j::optional("error", &Receipt::error),
        } };
    return decl;
}

Result<Receipt> read_receipt(j::Reader& reader)
{
    return j::read_record<Receipt>(reader);
}
Result<Receipt> parse_receipt_text(std::string_view text)
{
    return j::read_from_text<Receipt>(text);
}

Result<std::optional<RequestRow>> query_request_row(sql::Statement& statement, std::string_view id)
{
    // The reset comes first so a statement reused for several ids starts afresh, and the second
    // reset after the row is copied leaves nothing pending between calls.
    statement.reset();
    statement.bind(1, id);
    APP_ASSIGN_OR_RETURN(bool has_row, statement.step());
    if (!has_row)
        return std::optional<RequestRow>();
    RequestRow row { statement.column_text(0), statement.column_text(1) };
    statement.reset();
    return std::optional<RequestRow>(std::move(row));
}

Result<std::optional<ReplayedReply>> replay_request(
    sql::Transaction& transaction, std::string_view id, std::string_view payload)
{
    APP_ASSIGN_OR_RETURN(std::optional<std::string> result, matching_result(transaction, id, payload));
    if (!result)
        return std::optional<ReplayedReply>();
    APP_ASSIGN_OR_RETURN(Receipt receipt, parse_receipt_text(*result));
    // Equal has_value on both sides means both parts or neither; for example,
    // {"snapshot":null,"error":null} replays as the damaged-record error instead of failing, and
    // the row stays unchanged.
    if (receipt.snapshot.has_value() == receipt.error.has_value())
        return std::optional<ReplayedReply>(StoredError { kRequestRecordDamaged });
    if (receipt.snapshot)
        return std::optional<ReplayedReply>(std::move(*receipt.snapshot));
    return std::optional<ReplayedReply>(StoredError { std::move(*receipt.error) });
}

// The own-record families parse the text themselves, so only the payload check is shared.
Result<std::optional<std::string>> replay_request_result(
    sql::Transaction& transaction, std::string_view id, std::string_view payload)
{
    return matching_result(transaction, id, payload);
}

Result<void> record_request(
    sql::Transaction& transaction, std::string_view id, std::string_view payload, const domain::Snapshot& snapshot)
{
    // The receipt carries a copy of the snapshot and an empty error, which write_record writes as
    // null.
    Receipt receipt { snapshot, std::nullopt };
    return insert_request(transaction, kInsertReceiptSql, id, payload, j::write_record(receipt));
}

Result<void> record_request(
    sql::Transaction& transaction, std::string_view id, std::string_view payload, const StoredError& error)
{
    Receipt receipt { std::nullopt, error.text };
    return insert_request(transaction, kInsertReceiptSql, id, payload, j::write_record(receipt));
}

Result<void> record_request_result(
    sql::Transaction& transaction, std::string_view id, std::string_view payload, std::string_view result_json)
{
    return insert_request(transaction, kInsertResultSql, id, payload, result_json);
}

Result<std::vector<std::string>> list_task_actions_longer_than(
    sql::Connection& connection, std::int64_t min_bytes, LogPart part)
{
    // The whole form filters in SQL by result length and tag prefix. Each prefix is the opening of
    // make_payload's array: ["task_complete", is 17 bytes, ["task_snooze", is 15 and ["task_skip",
    // is 13.
    if (part == LogPart::Whole) {
        APP_ASSIGN_OR_RETURN(sql::Statement statement, connection.prepare(kSelectLongTaskActionsSql));
        statement.bind(1, min_bytes);
        return sql::read_rows(
            statement, [](const sql::Statement& row) -> Result<std::string> { return row.column_text(0); });
    }
    // The recent form walks from the highest rowid down, passing over rows that are not task
    // actions; the first short task action ends the walk. For example, rowid 9 a long action, 8 a
    // purchase, 7 a short action and 6 a long action yield only the id of 9.
    APP_ASSIGN_OR_RETURN(sql::Statement statement, connection.prepare(kSelectRecentTaskActionsSql));
    statement.bind(1, min_bytes);
    std::vector<std::string> ids;
    for (;;) {
        APP_ASSIGN_OR_RETURN(bool has_row, statement.step());
        if (!has_row)
            return ids;
        if (statement.column_int64(1) == 0)
            continue;
        if (statement.column_int64(2) == 0)
            return ids;
        ids.push_back(statement.column_text(0));
    }
}

Result<void> rewrite_request_result(
    sql::Connection& connection, std::string_view id, std::string_view payload, std::string_view result)
{
    // Deleted and inserted again rather than updated in place: the short row then joins the newest
    // rows at the end of the table, and the pages the long one filled are given back, where an update
    // would leave each of them mostly empty.
    APP_ASSIGN_OR_RETURN(sql::Statement remove, connection.prepare(kDeleteRequestSql));
    // Both statements run on the caller's connection without a transaction of their own, so the
    // caller decides whether the delete and the insert commit together.
    remove.bind(1, id);
    APP_TRY(remove.run());
    APP_ASSIGN_OR_RETURN(sql::Statement insert, connection.prepare(kInsertResultSql));
    insert.bind(1, id).bind(2, payload).bind(3, result);
    return insert.run();
}

// All rows are held in memory at once; visit_requests reads the same rows without keeping them.
Result<std::vector<Request>> load_requests(sql::Connection& connection)
{
    APP_ASSIGN_OR_RETURN(sql::Statement statement, connection.prepare(kSelectAllRequestsSql));
    return sql::read_rows(statement, [](const sql::Statement& row) -> Result<Request> {
        return Request { row.column_text(0), row.column_text(1), row.column_text(2) };
    });
}

Result<void> visit_requests(sql::Connection& connection, const std::function<Result<void>(const Request&)>& visit)
{
    APP_ASSIGN_OR_RETURN(sql::Statement statement, connection.prepare(kSelectAllRequestsSql));
    // One Request is reused for every row, and assign can reuse each string's capacity; visit
    // therefore gets a reference whose contents change with the next row.
    Request request;
    return sql::for_each_row(statement, [&](const sql::Statement& row) -> Result<void> {
        request.id.assign(row.column_text_view(0));
        request.payload.assign(row.column_text_view(1));
        request.result.assign(row.column_text_view(2));
        return visit(request);
    });
}

} // namespace app::store
