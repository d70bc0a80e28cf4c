#pragma once

// The restore points the upgrade of an older main database writes before it changes the content: a
// backup document of that content in the schema version the file had. They are written only; nothing
// reads them back, so the user (or support) can always recover what the upgrade replaced.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "sql/database.hpp"
#include "store/state.hpp"

namespace app::native_backup {

// Writes one restore point row at `created_at` (kept in UTC with the offset "+00:00").
[[nodiscard]] Result<void> insert_restore_point(sql::Connection& connection, std::string_view json, Instant created_at);

// The schema-1 or schema-2 document of a file that has not been touched yet: the seven keys of those
// versions, built from `state` as loaded with the whole ledger and request log. Schema 1 also drops
// the calendar keys of every rule. Fails with the underlying read text.
[[nodiscard]] Result<std::string> early_restore_point(
    sql::Connection& connection, std::uint32_t version, const store::State& state, Instant exported_at);

// The schema-3 or schema-4 document, after the task tables have their current columns: the ten keys of
// those versions with the task schedule, occurrences and day plans, the keys of schema 6 and the
// statistics removed at every depth; schema 3 also drops the pending change's time zone.
[[nodiscard]] Result<std::string> task_era_restore_point(
    sql::Connection& connection, std::uint32_t version, const store::State& state, Instant exported_at);

} // namespace app::native_backup
