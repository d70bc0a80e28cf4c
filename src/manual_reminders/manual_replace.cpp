/*
 * Replaces the stored reminders and journal with a backup's contents inside the caller's
 * transaction, so a failure anywhere leaves the old tables once the caller rolls back.
 */
#include "manual_reminders/manual_replace.hpp"

#include "manual_reminders/manual_tables.hpp"

namespace app::manual_reminders {

Result<void> replace_manual_reminders(
    sql::Transaction& transaction, const std::vector<ManualRecord>& records, const std::vector<ManualRequest>& requests)
{
    sql::Connection& connection = transaction.connection();
    // Both tables are emptied before any insert, so no old row can collide with a restored id.
    for (const char* statement : { "DELETE FROM manual_reminders", "DELETE FROM manual_reminder_requests" }) {
        if (Result<void> done = connection.execute_batch(statement); !done)
            return fail(manual_store_sql_error(done.error()));
    }
    // Taken by value so the claim can be cleared without changing the caller's list.
    for (ManualRecord record : records) {
        record.claim.reset();
        APP_TRY(upsert_manual_record(transaction, record));
    }
    // Journal entries follow the records; a repeated request id fails the insert and so the whole
    // replacement.
    for (const ManualRequest& request : requests)
        APP_TRY(insert_manual_request(transaction, request));
    return {};
}

} // namespace app::manual_reminders
