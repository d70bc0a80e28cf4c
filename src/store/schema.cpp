/*
 * Counts app_state rows and creates the reminder tables.
 */
#include "store/schema.hpp"

namespace app::store {

Result<std::int64_t> count_app_state_rows(sql::Connection& connection)
{
    static constexpr char kCountSql[] = "SELECT COUNT(*) FROM app_state";
    return connection.query_int(kCountSql);
}

Result<void> create_manual_reminder_tables(sql::Connection& connection)
{
    // A failed batch is reported only with the fixed reminder text.
    if (!connection.execute_batch(kManualReminderBatch))
        return fail(kManualRemindersUnavailable);
    return {};
}

} // namespace app::store
