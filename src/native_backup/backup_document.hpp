#pragma once

// The backup document: everything the main database knows about the user in one JSON text. The export
// writes it to a file, the import reads it back, and restore points keep it inside the database.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/record.hpp"
#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "manual_reminders/manual_records_json.hpp"
#include "sql/database.hpp"
#include "store/entry_json.hpp"
#include "store/request_log_json.hpp"
#include "store/state_json.hpp"
#include "task_statistics/task_records_json.hpp"

namespace app::native_backup {

inline constexpr char kBackupApp[] = "tolv-assistant";
inline constexpr std::uint32_t kBackupSchemaVersion = 8;

// The twelve keys in their written order. The last five may be missing from documents written by older
// versions (no schedule, empty lists); every document this system writes carries all of them.
struct Backup {
    std::string app;
    std::uint32_t schema_version = 0;
    std::string device_id;
    Instant exported_at;
    store::State state;
    std::vector<store::Entry> entries;
    std::vector<store::Request> requests;
    std::optional<task_statistics::TaskSchedule> task_schedule;
    std::vector<task_statistics::TaskOccurrence> task_occurrences;
    std::vector<task_statistics::TaskDayPlan> task_day_plans;
    std::vector<manual_reminders::ManualRecord> manual_reminders;
    std::vector<manual_reminders::ManualRequest> manual_requests;

    friend bool operator==(const Backup&, const Backup&) = default;
};

const json::RecordDecl<Backup>& json_record(json::Tag<Backup>);

// Reads a backup text into the record, checking its form only: what the values must contain is for the
// import's checks. Object or array form; errors carry their line and column in the whole text.
[[nodiscard]] Result<Backup> read_backup(std::string_view text);

// Compact text, the twelve keys in declared order, nested records in their own key order.
std::string write_backup_json(const Backup& backup);
// The same keys as a generic value, so its text lists every object's keys in ascending byte order.
[[nodiscard]] nlohmann::json backup_to_json_value(const Backup& backup);

// The current content of the store as a schema-8 document exported at `exported_at`. Reads only and
// takes no transaction of its own: a caller that wants the tables read consistently wraps the call in
// one (see `build_backup_document_consistently`). A state that does not load (damaged, inconsistent
// wallet totals) or any failing read ends the call with that text.
[[nodiscard]] Result<Backup> load_backup(sql::Connection& connection, Instant exported_at);
[[nodiscard]] Result<std::string> build_backup_document(sql::Connection& connection, Instant exported_at);

// `build_backup_document` inside one read transaction of its own, so every table is read from the same
// committed state. For callers that are not already inside a transaction.
[[nodiscard]] Result<std::string> build_backup_document_consistently(sql::Connection& connection, Instant exported_at);

// Documents of older schema versions, assembled as generic values (keys sorted at every depth).

// The present content in schema version 7, 6 or 5 (the versions whose restore points take the export
// form). 6 drops the statistics keys, 5 also the keys that schema 6 added, at every depth and inside
// every stored request result that is JSON.
[[nodiscard]] Result<std::string> build_legacy_backup(
    sql::Connection& connection, std::uint32_t version, Instant exported_at);

// Removes the keys that schema 6 added (and the statistics keys) at every depth of `value`, also
// inside every text under a "result" key that parses as JSON. A "result" text that is not JSON stays
// exactly as it is. Never fails.
void strip_v6_keys(nlohmann::json& value);

// Turns a whole document value into its schema-2 form: the schema-6 keys stripped, the five later
// top-level keys, the pending change's time zone and the state's task totals removed, and the task
// figures removed from the snapshot of every stored request result. A request result that is not JSON
// (a stored failure text, say) is kept unchanged, as the schema-5 and schema-6 strippers keep it: one
// such row must not stop every later start of an old database.
[[nodiscard]] Result<void> downgrade_backup_to_v2(nlohmann::json& document);

} // namespace app::native_backup
