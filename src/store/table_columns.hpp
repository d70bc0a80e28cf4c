#pragma once

#include <string_view>

#include "base/result.hpp"
#include "sql/database.hpp"

// Internal to the store: the column check of the opening sequence and the migration.

namespace app::store::detail {

// The tables whose columns the migration inspects. "PRAGMA table_info" takes no bound parameters, so
// the table name is spliced into the statement; an enum keeps that name one of our own constants.
enum class SchemaTable { WalletEntries, TaskTemplates, TaskOccurrences };

// Whether `table` has a column named exactly `column` (byte for byte). A failing query returns
// SQLite's message.
[[nodiscard]] Result<bool> table_has_column(sql::Connection& connection, SchemaTable table, std::string_view column);

} // namespace app::store::detail
