#pragma once

// The user's own one-time reminders as records: the reminder, the input a page sends for it, one
// operation on it, the journal entry of that operation, the stored row document and the delivery lease.
//
// Their JSON forms are declared in manual_records_json.hpp.

#include <cstdint>
#include <optional>
#include <string>

#include "base/time/instant.hpp"

namespace app::manual_reminders {

inline constexpr char kModeRelative[] = "relative";
inline constexpr char kModeAbsolute[] = "absolute";

inline constexpr char kStatusPending[] = "pending";
inline constexpr char kStatusCompleted[] = "completed";
inline constexpr char kStatusCancelled[] = "cancelled";

inline constexpr char kKindCreate[] = "create";
inline constexpr char kKindUpdate[] = "update";
inline constexpr char kKindComplete[] = "complete";
inline constexpr char kKindSnooze[] = "snooze";
inline constexpr char kKindCancel[] = "cancel";

// One reminder. The time fields are UTC texts ending in "+00:00" as the commands wrote them; they are
// kept byte for byte and never rewritten, so a stored reminder compares equal to its replayed copy only
// when the texts agree exactly.
struct ManualReminder {
    std::string id;
    std::string title;
    std::string mode;
    std::optional<std::uint32_t> minutes;
    std::string due_at;
    std::string time_zone;
    std::string status;
    std::uint64_t revision = 0;
    std::string created_at;
    std::string updated_at;
    std::optional<std::string> resolved_at;

    friend bool operator==(const ManualReminder&, const ManualReminder&) = default;
};

// What a page sends to create or edit a reminder: `minutes` in relative mode, `dueAt` in absolute mode.
struct ManualReminderInput {
    std::string title;
    std::string mode;
    std::optional<std::uint32_t> minutes;
    std::optional<std::string> due_at;
    std::string time_zone;

    friend bool operator==(const ManualReminderInput&, const ManualReminderInput&) = default;
};

// One operation on a reminder. A create carries only its input; the others name the reminder and the
// revision the caller last saw.
struct ManualCommand {
    std::string kind;
    std::optional<std::string> id;
    std::optional<ManualReminderInput> input;
    std::optional<std::uint64_t> expected_revision;

    friend bool operator==(const ManualCommand&, const ManualCommand&) = default;
};

// One journal entry: the command run under a request id and the reminder it produced.
struct ManualRequest {
    std::string id;
    ManualCommand command;
    ManualReminder result;

    friend bool operator==(const ManualRequest&, const ManualRequest&) = default;
};

// The reminder window's lease on a reminder for one delivery batch. The instants are typed and
// written ending in "Z".
struct DeliveryClaim {
    std::string id;
    std::uint64_t revision = 0;
    Instant claimed_at;
    Instant lease_until;

    friend bool operator==(const DeliveryClaim&, const DeliveryClaim&) = default;
};

// The stored document of one reminder: the reminder, the revision whose delivery was last confirmed as
// shown, and the current lease. A record without a claim is written without the `claim` key.
struct ManualRecord {
    ManualReminder reminder;
    std::optional<std::uint64_t> displayed_revision;
    std::optional<DeliveryClaim> claim;

    friend bool operator==(const ManualRecord&, const ManualRecord&) = default;
};

// Equality over every field: texts byte for byte, numbers by value, optionals only when both absent or
// both present and equal. The journal replay and the backup check rely on nothing being left out.
bool manual_reminder_eq(const ManualReminder& a, const ManualReminder& b);
bool manual_input_eq(const ManualReminderInput& a, const ManualReminderInput& b);

// Deep copies (the records own all their data, so a copy is a plain copy).
ManualReminder clone_manual_reminder(const ManualReminder& reminder);
ManualReminderInput clone_manual_input(const ManualReminderInput& input);

} // namespace app::manual_reminders
