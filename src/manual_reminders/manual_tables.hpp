#pragma once

// The two tables of the user's own reminders in the main database: `manual_reminders`, one row per
// reminder holding its `ManualRecord` text with the id, due time, status and revision copied out into
// index columns, and `manual_reminder_requests`, the journal of the reminder commands by request id.
//
// Everything here runs on the store's connection with the store lock held by the caller and starts no
// transaction of its own; functions that write take the caller's transaction. Storage problems reach the
// user as one text, "手动提醒存档暂不可用。", without SQLite's or the reader's detail: the reminder
// pages cannot act on it, and a stored text may hold the user's own words.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "manual_reminders/manual_records.hpp"
#include "sql/database.hpp"
#include "store/schema.hpp"

namespace app::manual_reminders {

inline constexpr const auto& kManualStoreUnavailable = store::kManualRemindersUnavailable;
inline constexpr char kManualIndexMismatch[] = "手动提醒索引与存档不一致。";

// The store's migration creates the tables on every open (see store/schema.hpp).
using store::create_manual_reminder_tables;

// The one text of every storage failure; the failure handed in is dropped.
std::string manual_store_json_error(std::string_view read_failure);
std::string manual_store_sql_error(std::string_view database_failure);

// Writes `record`: a new reminder id inserts a row, a stored one has its row replaced. The index columns
// are taken from the record itself, so they always agree with its text. A revision beyond the signed
// 64-bit range, a constraint or any database failure gives "手动提醒存档暂不可用。", and the caller
// rolls its transaction back.
[[nodiscard]] Result<void> upsert_manual_record(sql::Transaction& transaction, const ManualRecord& record);

// The stored record of reminder `id`, or none when there is no such row. A database failure or a text
// that is no `ManualRecord` gives "手动提醒存档暂不可用。".
[[nodiscard]] Result<std::optional<ManualRecord>> load_manual_record(sql::Connection& connection, std::string_view id);

// Every stored record, ordered by `compare_manual_records`. Each row is checked against its text: a
// database failure, a column of the wrong type, a negative revision or a text that is no `ManualRecord`
// gives "手动提醒存档暂不可用。"; index columns that differ from the text give
// "手动提醒索引与存档不一致。". Any failure fails the whole listing.
[[nodiscard]] Result<std::vector<ManualRecord>> list_manual_records(sql::Connection& connection);

// The reply of `list_manual_reminders`: a JSON array of the reminders' text forms, in listing order,
// every status included.
[[nodiscard]] Result<std::string> list_manual_reminders_json(sql::Connection& connection);

// Whether `a` lists before `b`: by due instant, a due text that does not parse before every one that
// does, then by id bytes (a prefix first). Ids are unique, so the order is total.
bool compare_manual_records(const ManualRecord& a, const ManualRecord& b);

// Journal rows.
// Writes one entry; any failure, a request id already journalled among them, gives
// "手动提醒存档暂不可用。".
[[nodiscard]] Result<void> insert_manual_request(sql::Transaction& transaction, const ManualRequest& request);
// The entry journalled under `request_id`, or none. Failures give "手动提醒存档暂不可用。".
[[nodiscard]] Result<std::optional<ManualRequest>> find_manual_request(
    sql::Connection& connection, std::string_view request_id);
// Every entry in byte order of the request ids. Failures give "手动提醒存档暂不可用。" and no list.
[[nodiscard]] Result<std::vector<ManualRequest>> list_manual_requests(sql::Connection& connection);
// One row of a journal query whose first column is the entry's text.
[[nodiscard]] Result<ManualRequest> read_manual_request_row(const sql::Statement& statement);

// The number of stored reminders, whatever their status. The only operation here that hands SQLite's
// failure back unchanged: its caller words it with `manual_store_sql_error`.
[[nodiscard]] Result<std::uint64_t> count_manual_reminders(sql::Connection& connection);

} // namespace app::manual_reminders
