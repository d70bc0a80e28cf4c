#pragma once

// The user's own one-time reminders as records: the reminder, the input a page sends for it, one
// operation on it, the journal entry of that operation, the stored row document and the delivery lease.
//
// Every record has a text form (compact JSON, keys in declared order: database columns, backup text,
// command replies) and a value form (a JSON value, keys in ascending byte order: records placed inside
// larger values). Readers take the object form or the array form of the declared keys, refuse undefined
// and repeated keys, and read null as absent. They accept any text in kinds, modes, statuses, titles,
// zones, ids and time texts: what is allowed is decided by the commands and the backup checks.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json/reader.hpp"
#include "base/json/record.hpp"
#include "base/json/writer.hpp"
#include "base/result.hpp"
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

// Declarations (keys in declared order), so containing records and lists can hold these as fields.
const json::RecordDecl<ManualReminder>& json_record(json::Tag<ManualReminder>);
const json::RecordDecl<ManualReminderInput>& json_record(json::Tag<ManualReminderInput>);
const json::RecordDecl<ManualCommand>& json_record(json::Tag<ManualCommand>);
const json::RecordDecl<ManualRequest>& json_record(json::Tag<ManualRequest>);
const json::RecordDecl<ManualRecord>& json_record(json::Tag<ManualRecord>);
const json::RecordDecl<DeliveryClaim>& json_record(json::Tag<DeliveryClaim>);

// Text forms, appended to `writer`.
void write_manual_reminder_json(const ManualReminder& reminder, json::JsonWriter& writer);
void write_manual_input_json(const ManualReminderInput& input, json::JsonWriter& writer);
void write_manual_command_json(const ManualCommand& command, json::JsonWriter& writer);
void write_manual_request_json(const ManualRequest& request, json::JsonWriter& writer);
void write_manual_record_json(const ManualRecord& record, json::JsonWriter& writer);
void write_delivery_claim_json(const DeliveryClaim& claim, json::JsonWriter& writer);
// The reply of every reminder command.
std::string manual_reminder_to_string(const ManualReminder& reminder);

// Value forms.
[[nodiscard]] nlohmann::json manual_reminder_to_value(const ManualReminder& reminder);
[[nodiscard]] nlohmann::json manual_input_to_value(const ManualReminderInput& input);
[[nodiscard]] nlohmann::json manual_command_to_value(const ManualCommand& command);
[[nodiscard]] nlohmann::json manual_request_to_value(const ManualRequest& request);
[[nodiscard]] nlohmann::json manual_record_to_value(const ManualRecord& record);
[[nodiscard]] nlohmann::json delivery_claim_to_value(const DeliveryClaim& claim);

// Readers of one whole JSON text (only white space may follow the record). Failures name the record,
// e.g. "invalid length 4, expected struct ManualReminderInput with 5 elements at line 1 column 42".
[[nodiscard]] Result<ManualReminder> read_manual_reminder(std::string_view text);
[[nodiscard]] Result<ManualReminderInput> read_manual_input(std::string_view text);
[[nodiscard]] Result<ManualCommand> read_manual_command(std::string_view text);
[[nodiscard]] Result<ManualRequest> read_manual_request(std::string_view text);
[[nodiscard]] Result<ManualRecord> read_manual_record(std::string_view text);
[[nodiscard]] Result<DeliveryClaim> read_delivery_claim(std::string_view text);

// The `input` argument of the create and update commands, already parsed. `manual_input_from_value`
// takes either form; `manual_input_from_seq` insists on the array form.
[[nodiscard]] Result<ManualReminderInput> manual_input_from_value(const nlohmann::json& value);
[[nodiscard]] Result<ManualReminderInput> manual_input_from_seq(const nlohmann::json& value);

// Equality over every field: texts byte for byte, numbers by value, optionals only when both absent or
// both present and equal. The journal replay and the backup check rely on nothing being left out.
bool manual_reminder_eq(const ManualReminder& a, const ManualReminder& b);
bool manual_input_eq(const ManualReminderInput& a, const ManualReminderInput& b);

// Deep copies (the records own all their data, so a copy is a plain copy).
ManualReminder clone_manual_reminder(const ManualReminder& reminder);
ManualReminderInput clone_manual_input(const ManualReminderInput& input);

} // namespace app::manual_reminders
