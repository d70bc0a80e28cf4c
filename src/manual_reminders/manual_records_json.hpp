#pragma once

// Every record has a text form (compact JSON, keys in declared order: database columns, backup text,
// command replies) and a value form (a JSON value, keys in ascending byte order: records placed inside
// larger values). Readers take the object form or the array form of the declared keys, refuse undefined
// and repeated keys, and read null as absent. They accept any text in kinds, modes, statuses, titles,
// zones, ids and time texts: what is allowed is decided by the commands and the backup checks.

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/json/reader.hpp"
#include "base/json/record.hpp"
#include "base/json/writer.hpp"
#include "base/result.hpp"
#include "manual_reminders/manual_records.hpp"

namespace app::manual_reminders {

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

} // namespace app::manual_reminders
