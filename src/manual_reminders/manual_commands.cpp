/*
 * Runs one reminder command through store::run_journalled, which is given the journal family
 * ManualJournal, the prepare step and the work step. prepare normalises the input. work checks the
 * create limit, loads the named record, applies the transition and writes the record back. The
 * journal's record step stores the request with its result, so a repeated request id answers from
 * the table.
 */
#include "manual_reminders/manual_commands.hpp"

#include <utility>

#include "base/uuid.hpp"
#include "manual_reminders/manual_input.hpp"
#include "manual_reminders/manual_tables.hpp"
#include "manual_reminders/manual_transition.hpp"
#include "store/operation_frame.hpp"

namespace app::manual_reminders {

namespace {

// The reminders' own journal, the table manual_reminder_requests, as the frame's journal family.
struct ManualJournal {
    using Payload = ManualCommand;
    using Reply = ManualReminder;

    static std::string storage_error(const std::string& database_text) { return manual_store_sql_error(database_text); }

    // An unknown request id answers an empty optional, so the command runs. A journalled id
    // answers its stored result only when the stored command equals this one; otherwise the id
    // counts as reused.
    static Result<std::optional<ManualReminder>> lookup(
        sql::Transaction& transaction, std::string_view request_id, const ManualCommand& command)
    {
        APP_ASSIGN_OR_RETURN(
            std::optional<ManualRequest> journalled, find_manual_request(transaction.connection(), request_id));
        if (!journalled)
            return std::optional<ManualReminder> {};
        if (journalled->command == command)
            return std::optional<ManualReminder> { std::move(journalled->result) };
        return fail(kRequestIdReused);
    }

    static Result<void> record(sql::Transaction& transaction, std::string_view request_id, const ManualCommand& command,
        const ManualReminder& reminder)
    {
        // The journalled result is the reminder exactly as the work step returned it.
        return insert_manual_request(transaction, ManualRequest { std::string(request_id), command, reminder });
    }
};

} // namespace

Result<ManualReminder> execute_manual_command(
    sql::Connection& connection, const ManualCommand& given, std::string_view request_id, Instant now)
{
    // From the normalising on, the normalised input stands in the command: the journal compares it, the
    // transition receives it and the journal stores it, so inputs that differ only in surrounding
    // spaces replay.
    auto prepare = [&given]() -> Result<ManualCommand> {
        if (!given.input)
            return given;
        // Checked before the command is copied, so a refused input costs no copy of its title.
        APP_ASSIGN_OR_RETURN(ManualReminderInput input, normalize_manual_input(*given.input));
        return ManualCommand { given.kind, given.id, std::move(input), given.expected_revision };
    };
    auto work
        = [&connection, now](sql::Transaction& transaction, const ManualCommand& command) -> Result<ManualReminder> {
        // Only creates are limited. With 20000 reminders stored, the next create fails whatever
        // their statuses, while 19999 still lets one through.
        if (command.kind == kKindCreate) {
            auto count = count_manual_reminders(connection);
            if (!count)
                return fail(manual_store_sql_error(count.error()));
            if (*count >= kMaxStoredReminders)
                return fail(kTooManyReminders);
        }

        std::optional<ManualRecord> stored;
        // When the command names no id, no record is loaded and the transition starts from no
        // reminder.
        if (command.id) {
            APP_ASSIGN_OR_RETURN(stored, load_manual_record(connection, *command.id));
        }
        std::optional<ManualReminder> current;
        if (stored)
            current = stored->reminder;

        // A fresh version 4 UUID is made on every call and passed to the transition together with
        // the caller's time.
        APP_ASSIGN_OR_RETURN(ManualReminder reminder, apply_manual_command(command, current, now, new_uuid_v4()));

        // The written record keeps the stored displayed revision and holds no claim, so an earlier
        // confirmation does not hide the changed revision and no lease outlives the command.
        const ManualRecord record {
            reminder,
            stored ? take_displayed_revision(*stored) : std::nullopt,
            std::nullopt,
        };
        APP_TRY(upsert_manual_record(transaction, record));
        return reminder;
    };
    return store::run_journalled<ManualJournal>(connection, request_id, prepare, work);
}

Result<ManualReminder> submit_manual_action(sql::Connection& connection, std::string_view kind, const std::string& id,
    std::uint64_t expected_revision, std::string_view request_id, Instant now)
{
    // Actions carry no input, so prepare passes them through unchanged.
    const ManualCommand command { std::string(kind), id, std::nullopt, expected_revision };
    return execute_manual_command(connection, command, request_id, now);
}

Result<ManualReminder> submit_manual_update(sql::Connection& connection, const std::string& id,
    const ManualReminderInput& input, std::uint64_t expected_revision, std::string_view request_id, Instant now)
{
    // The caller's input is copied into the command here and normalised inside
    // execute_manual_command.
    const ManualCommand command { kKindUpdate, id, input, expected_revision };
    return execute_manual_command(connection, command, request_id, now);
}

// The stored value is returned unchanged, and an absent one stays absent.
std::optional<std::uint64_t> take_displayed_revision(const ManualRecord& record)
{
    return record.displayed_revision;
}

} // namespace app::manual_reminders
