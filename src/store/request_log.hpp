#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/result.hpp"
#include "domain/snapshot.hpp"
#include "sql/database.hpp"

namespace app::store {

// The request log makes every writing operation repeatable. Each operation carries a request id chosen
// by the page; when it commits, the log keeps the id, the operation's arguments in a canonical text (the
// payload) and its result. Asking again with the same id and the same payload returns the stored result
// without doing the work twice; the same id with another payload is refused. A page may therefore repeat
// a request after a lost reply without buying an item or rewarding a task twice.
//
// Use inside a writing operation (all on the store's connection, under the store lock):
//     APP_TRY(validate_request_id(id));                        // before anything touches the database
//     std::string payload = make_payload(tag::kPurchase, { item_id, equip_after });
//     APP_ASSIGN_OR_RETURN(auto tx, sql::Transaction::begin_immediate(connection));
//     APP_ASSIGN_OR_RETURN(auto replayed, replay_request(tx, id, payload));
//     if (replayed) return reply_from(*replayed);              // tx rolls back as it goes out of scope
//     ... load, work, save ...
//     APP_TRY(record_request(tx, id, payload, snapshot));      // the last write before the commit
//     APP_TRY(tx.commit());
// Failed operations record nothing, so a failed request can be repeated under the same id.

inline constexpr char kRequestIdReused[] = "相同请求标识不能用于不同操作。";
inline constexpr char kRequestRecordDamaged[] = "请求记录损坏。";

// The first element of a payload names the operation. The further elements, in order:
namespace tag {
inline constexpr char kAdopt[] = "adopt"; // Settings
inline constexpr char kPublicSettings[] = "public_settings"; // PublicSettingsPatch, effective, expectedRevision
inline constexpr char kSalarySettings[] = "salary_settings"; // SalaryPatch, effective, expectedRevision
inline constexpr char kTaskSchedule[] = "task_schedule"; // TaskSchedule
inline constexpr char kTaskSchedulePatch[] = "task_schedule_patch"; // TaskSchedulePatch, expected TaskSchedule
inline constexpr char kTaskComplete[] = "task_complete"; // occurrence id
inline constexpr char kTaskSnooze[] = "task_snooze"; // occurrence id
inline constexpr char kTaskSkip[] = "task_skip"; // occurrence id
inline constexpr char kPurchase[] = "purchase"; // item id, equipAfter
// item id, equipAfter, expectedPriceMinor (text or null), expectedCharacterId (text or null)
inline constexpr char kCollectionPurchase[] = "collection_purchase";
inline constexpr char kClaim[] = "claim"; // item id, equipAfter, null, expectedCharacterId (text or null)
inline constexpr char kEquip[] = "equip"; // slot, item id (text or null)
inline constexpr char kEquipCharacterItem[] = "equip_character_item"; // slot, item id or null, expectedCharacterId
inline constexpr char kEquipSet[] = "equip_set"; // item id, expectedCharacterId (text or null)
inline constexpr char kSwitchCharacter[] = "switch_character"; // "character." + character id, null
} // namespace tag

// The canonical text of an operation: the compact JSON array of the tag and the arguments, built as a
// JSON value so every object inside lists its keys in ascending byte order whatever the record's own
// order. Absent optional arguments are null. Two requests are the same operation exactly when their
// payload texts are equal byte for byte, e.g. ["task_complete","abc"].
[[nodiscard]] std::string make_payload(std::string_view tag, std::vector<nlohmann::json> arguments);

// One row of the log; also an element of a backup's request list. Its JSON form is an object with
// exactly the keys "id", "payload" and "result" in that order, each a string holding the column's text
// (the payload and result are JSON texts carried as strings), or an array of those three strings.
struct Request {
    std::string id;
    std::string payload;
    std::string result;

    friend bool operator==(const Request&, const Request&) = default;
};

// The stored result of an operation whose reply is a Snapshot. A valid receipt has exactly one part:
// the operations of this program record successes only, so an error part arrives only through a
// restored backup, and is then replayed as that error. Written always with both keys, "snapshot" first.
struct Receipt {
    std::optional<domain::Snapshot> snapshot;
    std::optional<std::string> error;

    friend bool operator==(const Receipt&, const Receipt&) = default;
};

// An error stored as the result of a request, replayed as the operation's own failure.
struct StoredError {
    std::string text;

    friend bool operator==(const StoredError&, const StoredError&) = default;
};
using ReplayedReply = std::variant<domain::Snapshot, StoredError>;

// Looks the id up inside the caller's write transaction:
//   - no row: none, and the operation goes on;
//   - a row whose payload differs from `payload` (byte for byte): fails with "相同请求标识不能用于不同操作。";
//   - a result that does not read as a Receipt: fails with the reader's message;
//   - a receipt with both parts or with neither: a StoredError "请求记录损坏。" (the row stays as it is);
//   - otherwise the stored Snapshot (exactly as first stored, not rebuilt) or the StoredError.
// A database failure returns SQLite's text. On anything but none the caller stops and rolls back.
[[nodiscard]] Result<std::optional<ReplayedReply>> replay_request(
    sql::Transaction& transaction, std::string_view id, std::string_view payload);

// The (payload, result) of the row of `id`, read with the prepared statement
// "SELECT payload,result FROM requests WHERE id=?1"; none when there is no row.
struct RequestRow {
    std::string payload;
    std::string result;
};
[[nodiscard]] Result<std::optional<RequestRow>> query_request_row(sql::Statement& statement, std::string_view id);
// The same lookup for operations whose result is a record of their own (the schedule saves and task
// actions), which read the result themselves. A different payload fails with "相同请求标识不能用于不同操作。".
[[nodiscard]] Result<std::optional<std::string>> replay_request_result(
    sql::Transaction& transaction, std::string_view id, std::string_view payload);

// Records a request whose reply is a Snapshot, as the receipt {"snapshot":…,"error":null}, or (for the
// rare operation that records a failure) {"snapshot":null,"error":…}. The last write before the commit;
// every operation looks its id up first in the same transaction, so the insert never meets a duplicate.
// Returns SQLite's text on failure.
[[nodiscard]] Result<void> record_request(
    sql::Transaction& transaction, std::string_view id, std::string_view payload, const domain::Snapshot& snapshot);
[[nodiscard]] Result<void> record_request(
    sql::Transaction& transaction, std::string_view id, std::string_view payload, const StoredError& error);

// Records a request whose result is a record of its own, given as its written JSON text: the schedule
// saves store their DailyTasks, the task actions their TaskActionResult.
[[nodiscard]] Result<void> record_request_result(
    sql::Transaction& transaction, std::string_view id, std::string_view payload, std::string_view result_json);

// The ids of the task actions' rows (complete, snooze, skip) whose result is longer than `min_bytes`:
// the results that may still be whole. The lengths are read without reading the results.
//   - `LogPart::Whole`: every such row of the log, in ascending byte order of the id;
//   - `LogPart::SinceShortAction`: only those written after the newest task action whose result is at
//     most `min_bytes` long, newest first. A log whose older actions are all short already (each one
//     shortened as its day ended, the short ones written anew at the end) is then looked at only as
//     far back as the last shortening, however many years it holds.
// Returns SQLite's text on failure.
enum class LogPart { Whole, SinceShortAction };
[[nodiscard]] Result<std::vector<std::string>> list_task_actions_longer_than(
    sql::Connection& connection, std::int64_t min_bytes, LogPart part);

// Replaces the row `id` by one with the same payload and another result. Rows are otherwise never
// changed: this is for a task action's result, which once its day is over is kept in a compact form.
// Returns SQLite's text on failure.
[[nodiscard]] Result<void> rewrite_request_result(
    sql::Connection& connection, std::string_view id, std::string_view payload, std::string_view result);

// Every row of the log, in ascending byte order of the id ("B" before "a"). Returns SQLite's text on
// failure.
[[nodiscard]] Result<std::vector<Request>> load_requests(sql::Connection& connection);
// The same rows in the same order, handed to `visit` one at a time as they are read.
[[nodiscard]] Result<void> visit_requests(
    sql::Connection& connection, const std::function<Result<void>(const Request&)>& visit);

} // namespace app::store
