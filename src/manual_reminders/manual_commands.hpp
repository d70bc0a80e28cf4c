#pragma once

// Running the reminder commands: create, update, complete, snooze and cancel, each under a request id
// that the page chooses, journalled so that a repeated request answers what the first one did.
//
// The caller holds the store lock and passes the time read once for the command. The reminders share
// the main database and its connection with the rest of the store, but not its state document or
// request log: their own journal is the table manual_reminder_requests.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "manual_reminders/manual_records.hpp"
#include "sql/database.hpp"
#include "store/request_log.hpp"

namespace app::manual_reminders {

using store::kRequestIdReused;
inline constexpr char kTooManyReminders[] = "提醒记录已达到支持上限，请先备份。";

// A create is refused once this many reminders are stored, whatever their status: nothing deletes a
// reminder but a restore, and every listing reads them all.
inline constexpr std::uint64_t kMaxStoredReminders = 20000;

// Runs `command` under `request_id` at `now`, in this order:
//   1. the request id must be 1 to 128 bytes of ASCII letters, digits, space, "-", ".", ":", "_"
//      ("请求标识无效。"); 2. the input, when there is one, is normalised (its failure text); nothing has
//      been read or written yet;
//   3. BEGIN IMMEDIATE;
//   4. a request id already journalled answers its stored result when the journalled command equals
//      this one (normalised input compared), else fails with "相同请求标识不能用于不同操作。";
//   5. a create with 20000 or more stored reminders fails with "提醒记录已达到支持上限，请先备份。";
//   6. the named reminder is loaded, the transition applied, the record written back with its
//      displayed revision kept and any delivery claim dropped, the request journalled, and COMMIT.
// Storage failures read "手动提醒存档暂不可用。". A failure or a replay rolls back, so a failed command
// leaves the reminders and the journal as they were.
[[nodiscard]] Result<ManualReminder> execute_manual_command(
    sql::Connection& connection, const ManualCommand& command, std::string_view request_id, Instant now);

// The complete, snooze and cancel commands: `kind` with the reminder id and the expected revision.
[[nodiscard]] Result<ManualReminder> submit_manual_action(sql::Connection& connection, std::string_view kind,
    const std::string& id, std::uint64_t expected_revision, std::string_view request_id, Instant now);

// The update command.
[[nodiscard]] Result<ManualReminder> submit_manual_update(sql::Connection& connection, const std::string& id,
    const ManualReminderInput& input, std::uint64_t expected_revision, std::string_view request_id, Instant now);

// The revision whose delivery the reminder window last confirmed: a command keeps it, so a changed
// reminder (its revision raised) counts as not shown yet.
std::optional<std::uint64_t> take_displayed_revision(const ManualRecord& record);

} // namespace app::manual_reminders
