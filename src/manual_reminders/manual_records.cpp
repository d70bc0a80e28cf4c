/*
 * Declares once how each reminder record maps to JSON, and routes every writer, value converter
 * and reader through the generic `j::` helpers with that declaration. Each `json_record` overload
 * builds a function-local static `RecordDecl` listing keys in order, each marked required or
 * optional. The order of the entries is both the key order of the text form and the element order
 * of the array form. Nested records, such as the command inside a request, are handled through
 * their own overloads. Equality and cloning come from the structs' defaulted `operator==` and copy
 * constructor.
 */
#include "manual_reminders/manual_records.hpp"

#include "base/json/errors.hpp"
#include "base/time/instant_json.hpp"
#include "manual_reminders/manual_records_json.hpp"

namespace app::manual_reminders {

namespace j = app::json;

const j::RecordDecl<ManualReminder>& json_record(j::Tag<ManualReminder>)
{
    // Built on the first call; the static outlives every caller, so returning it by reference is
    // sound. `dueAt` is required here but optional in the input, so every stored reminder carries
    // a due text.
    static const j::RecordDecl<ManualReminder> decl { "ManualReminder",
        {
            j::required("id", &ManualReminder::id),
            j::required("title", &ManualReminder::title),
            j::required("mode", &ManualReminder::mode),
            j::optional("minutes", &ManualReminder::minutes),
            j::required("dueAt", &ManualReminder::due_at),
            j::required("timeZone", &ManualReminder::time_zone),
            j::required("status", &ManualReminder::status),
            j::required("revision", &ManualReminder::revision),
            j::required("createdAt", &ManualReminder::created_at),
            j::required("updatedAt", &ManualReminder::updated_at),
            j::optional("resolvedAt", &ManualReminder::resolved_at),
        } };
    return decl;
}

const j::RecordDecl<ManualReminderInput>& json_record(j::Tag<ManualReminderInput>)
{
    // Five entries; `manual_input_from_seq` quotes this count in its error, so the two must change
    // together.
    static const j::RecordDecl<ManualReminderInput> decl { "ManualReminderInput",
        {
            j::required("title", &ManualReminderInput::title),
            j::required("mode", &ManualReminderInput::mode),
            j::optional("minutes", &ManualReminderInput::minutes),
            j::optional("dueAt", &ManualReminderInput::due_at),
            j::required("timeZone", &ManualReminderInput::time_zone),
        } };
    return decl;
}

const j::RecordDecl<ManualCommand>& json_record(j::Tag<ManualCommand>)
{
    // Only `kind` is required; a create fills `input`, the other kinds fill `id` and
    // `expectedRevision`.
    static const j::RecordDecl<ManualCommand> decl { "ManualCommand",
        {
            j::required("kind", &ManualCommand::kind),
            j::optional("id", &ManualCommand::id),
            j::optional("input", &ManualCommand::input),
            j::optional("expectedRevision", &ManualCommand::expected_revision),
        } };
    return decl;
}

const j::RecordDecl<ManualRequest>& json_record(j::Tag<ManualRequest>)
{
    // `command` and `result` are written and read through the `ManualCommand` and `ManualReminder`
    // declarations.
    static const j::RecordDecl<ManualRequest> decl { "ManualRequest",
        {
            j::required("id", &ManualRequest::id),
            j::required("command", &ManualRequest::command),
            j::required("result", &ManualRequest::result),
        } };
    return decl;
}

const j::RecordDecl<ManualRecord>& json_record(j::Tag<ManualRecord>)
{
    // A record without a lease leaves `claim` out rather than writing null, and the array form may end
    // before it; `displayedRevision` always stands, as null until a delivery is confirmed.
    static const j::RecordDecl<ManualRecord> decl { "ManualRecord",
        {
            j::required("reminder", &ManualRecord::reminder),
            j::optional("displayedRevision", &ManualRecord::displayed_revision),
            j::optional_trailing("claim", &ManualRecord::claim).omitted_when_none(),
        } };
    return decl;
}

const j::RecordDecl<DeliveryClaim>& json_record(j::Tag<DeliveryClaim>)
{
    // The two instants go through `InstantCodec`, so they are typed values rather than the
    // byte-for-byte texts a reminder keeps.
    static const j::RecordDecl<DeliveryClaim> decl { "DeliveryClaim",
        {
            j::required("id", &DeliveryClaim::id),
            j::required("revision", &DeliveryClaim::revision),
            j::required("claimedAt", &DeliveryClaim::claimed_at, InstantCodec {}),
            j::required("leaseUntil", &DeliveryClaim::lease_until, InstantCodec {}),
        } };
    return decl;
}

void write_manual_reminder_json(const ManualReminder& reminder, j::JsonWriter& writer)
{
    // Appends to the caller's writer instead of returning text, so several records can share one
    // writer, such as the elements of a listing array.
    j::write_record(writer, reminder);
}

void write_manual_input_json(const ManualReminderInput& input, j::JsonWriter& writer)
{
    j::write_record(writer, input);
}

void write_manual_command_json(const ManualCommand& command, j::JsonWriter& writer)
{
    j::write_record(writer, command);
}

void write_manual_request_json(const ManualRequest& request, j::JsonWriter& writer)
{
    j::write_record(writer, request);
}

void write_manual_record_json(const ManualRecord& record, j::JsonWriter& writer)
{
    j::write_record(writer, record);
}

void write_delivery_claim_json(const DeliveryClaim& claim, j::JsonWriter& writer)
{
    j::write_record(writer, claim);
}

std::string manual_reminder_to_string(const ManualReminder& reminder)
{
    // Same compact text as the writer form, returned as a new string.
    return j::write_record(reminder);
}

nlohmann::json manual_reminder_to_value(const ManualReminder& reminder)
{
    // Value form, whose object keys `nlohmann::json` keeps in ascending order rather than declared
    // order.
    return j::record_to_value(reminder);
}

nlohmann::json manual_input_to_value(const ManualReminderInput& input)
{
    return j::record_to_value(input);
}

nlohmann::json manual_command_to_value(const ManualCommand& command)
{
    return j::record_to_value(command);
}

nlohmann::json manual_request_to_value(const ManualRequest& request)
{
    return j::record_to_value(request);
}

nlohmann::json manual_record_to_value(const ManualRecord& record)
{
    return j::record_to_value(record);
}

nlohmann::json delivery_claim_to_value(const DeliveryClaim& claim)
{
    return j::record_to_value(claim);
}

Result<ManualReminder> read_manual_reminder(std::string_view text)
{
    // Reads the whole text; the generic reader applies the key rules declared above.
    return j::read_record<ManualReminder>(text);
}

Result<ManualReminderInput> read_manual_input(std::string_view text)
{
    return j::read_record<ManualReminderInput>(text);
}

Result<ManualCommand> read_manual_command(std::string_view text)
{
    return j::read_record<ManualCommand>(text);
}

Result<ManualRequest> read_manual_request(std::string_view text)
{
    return j::read_record<ManualRequest>(text);
}

Result<ManualRecord> read_manual_record(std::string_view text)
{
    return j::read_record<ManualRecord>(text);
}

Result<DeliveryClaim> read_delivery_claim(std::string_view text)
{
    return j::read_record<DeliveryClaim>(text);
}

Result<ManualReminderInput> manual_input_from_value(const nlohmann::json& value)
{
    // Takes an already-parsed value in either object or array form.
    return j::read_record<ManualReminderInput>(value);
}

Result<ManualReminderInput> manual_input_from_seq(const nlohmann::json& value)
{
    // The array check is made here because the generic reader would also accept an object. A
    // non-array gets the same wording as a wrong-length array, taking the record name from the
    // declaration and the fixed count 5.
    if (!value.is_array())
        return fail(j::invalid_type_error(j::describe_found(value),
            j::struct_length_expectation(json_record(j::Tag<ManualReminderInput> {}).shape().name(), 5)));
    return j::read_record<ManualReminderInput>(value);
}

bool manual_reminder_eq(const ManualReminder& a, const ManualReminder& b)
{
    // The defaulted comparison covers every field, so a field added to the struct is compared
    // without touching this.
    return a == b;
}

bool manual_input_eq(const ManualReminderInput& a, const ManualReminderInput& b)
{
    return a == b;
}

ManualReminder clone_manual_reminder(const ManualReminder& reminder)
{
    // The structs own all their data, so returning by value is a full copy.
    return reminder;
}

ManualReminderInput clone_manual_input(const ManualReminderInput& input)
{
    return input;
}

} // namespace app::manual_reminders
