#include "store/table_columns.hpp"

namespace app::store::detail {

namespace {

const char* table_info_sql(SchemaTable table)
{
    switch (table) {
    case SchemaTable::WalletEntries:
        return "PRAGMA table_info(wallet_entries)";
    case SchemaTable::TaskTemplates:
        return "PRAGMA table_info(task_templates)";
    case SchemaTable::TaskOccurrences:
        return "PRAGMA table_info(task_occurrences)";
    }
    return "";
}

} // namespace

Result<bool> table_has_column(sql::Connection& connection, SchemaTable table, std::string_view column)
{
    APP_ASSIGN_OR_RETURN(sql::Statement statement, connection.prepare(table_info_sql(table)));
    for (;;) {
        APP_ASSIGN_OR_RETURN(bool has_row, statement.step());
        if (!has_row)
            return false;
        // The second result column of table_info is the column's name.
        if (statement.column_text(1) == column)
            return true;
    }
}

} // namespace app::store::detail
