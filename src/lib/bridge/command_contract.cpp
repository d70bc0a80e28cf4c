/*
 * Builds the single JSON text of describe_command_contract from the X-macro rows of commands.def
 * and events.def, each command's argument declaration and a fixed list of reply records. Records
 * are gathered into one name-keyed map by walking every record's fields and their element shapes,
 * so each nested record appears once and in name order. Commands and events are sorted by name
 * before writing. Argument records met while writing the commands join the same map, so the
 * records section must be written after argumentRecords. The remaining sections copy constants
 * from the privacy, shell and collection modules.
 */
#include "lib/bridge/command_contract.hpp"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/writer.hpp"
#include "collection_store/catalog_json.hpp"
#include "collection_store/collection_status_json.hpp"
#include "domain/snapshot_json.hpp"
#include "lib/bridge/command_args.hpp"
#include "lib/bridge/command_table.hpp"
#include "lib/commands/arguments.hpp"
#include "lib/commands/collection_refusals.hpp"
#include "lib/commands/reminder_window_reply.hpp"
#include "manual_reminders/manual_records_json.hpp"
#include "platform_activity/pet_activity_json.hpp"
#include "privacy/privacy_records_json.hpp"
#include "privacy/privacy_texts.hpp"
#include "privacy/reply_filter.hpp"
#include "shell/main_sections.hpp"
#include "startup/autostart_json.hpp"
#include "store/settings_preview_json.hpp"
#include "store/wallet_ledger_json.hpp"
#include "task_statistics/task_records_json.hpp"
#include "work_reminders/work_reminder_records_json.hpp"

namespace app::lib {

namespace {

using RecordLink = const json::RecordDescription& (*)();

// The records that command replies and event payloads carry, by the names their kinds in commands.def
// and events.def use; the records nested in them are found through their declarations.
const std::vector<RecordLink>& reply_records()
{
    // The list holds links rather than descriptions, so each description is obtained only when
    // collect_records calls its link. Listing a record here is enough for every record nested in
    // it to reach the output.
    static const std::vector<RecordLink> records {
        &json::record_description<domain::Snapshot>,
        &json::record_description<collection_store::CatalogItem>,
        &json::record_description<collection_store::CollectionStatus>,
        &json::record_description<manual_reminders::ManualReminder>,
        &json::record_description<task_statistics::DailyTasks>,
        &json::record_description<task_statistics::DailyTask>,
        &json::record_description<task_statistics::TaskSchedulePreview>,
        &json::record_description<task_statistics::TaskActionResult>,
        &json::record_description<store::SettingsChangePreview>,
        &json::record_description<store::WalletEntryView>,
        &json::record_description<privacy::PrivacyStatus>,
        &json::record_description<privacy::RecoveryCodeReply>,
        &json::record_description<privacy::PrivacyEnvelope>,
        &json::record_description<platform_activity::PetActivity>,
        &json::record_description<platform_activity::IdleActivityStatus>,
        &json::record_description<startup::AutostartStatus>,
        &json::record_description<work_reminders::WorkReminderEvent>,
        &json::record_description<work_reminders::WorkReminderSettings>,
        &json::record_description<ReminderDeliveryReply>,
    };
    return records;
}

// One row of commands.def as the contract needs it.
struct CommandContract {
    std::string_view name;
    CommandMode mode;
    // Returns the declared keys in parameter order; it is called once while writing args and once
    // while writing argumentRecords.
    std::vector<ArgSpec> (*args)();
    // The reply kind text from commands.def, written out unchanged.
    std::string_view reply;
};

// Adapts a DeclaredArgs type to the plain function pointer that CommandContract holds; a command
// whose argument type has no declaration fails to compile here.
template<DeclaredArgs Args> std::vector<ArgSpec> specs_of()
{
    return command_args_decl(ArgsTag<Args> {}).specs();
}

// One row of events.def; the constant column of APP_EVENT is not kept.
struct EventContract {
    std::string_view name;
    std::string_view payload;
};

// Every record reachable from `record` through its fields, by name. Two different records under one
// name would leave the pages unable to tell them apart: the first one found is kept, and the contract
// test compares the described names with the reply kinds.
void collect_records(const json::RecordDescription& record, std::map<std::string, const json::RecordDescription*>& out);

// Follows the shape's record first and then its element shape, recursing. This lets an array of
// maps of a record still reach that record.
void collect_shape(const json::ValueShape& shape, std::map<std::string, const json::RecordDescription*>& out)
{
    if (shape.record != nullptr)
        collect_records(shape.record(), out);
    if (shape.element)
        collect_shape(*shape.element, out);
}

void collect_records(const json::RecordDescription& record, std::map<std::string, const json::RecordDescription*>& out)
{
    // emplace both tests and inserts. A name already present stops the walk, which keeps the first
    // description and also ends the recursion for records that lead back to themselves.
    if (!out.emplace(record.name, &record).second)
        return;
    for (const json::FieldDescription& field : record.fields)
        collect_shape(field.value, out);
}

// "kind":…[,"record":…][,"items"|"values":{<shape>,"nullable":…}] without the braces, so that a field
// can put its key before and its flags after.
void write_shape_members(json::JsonWriter& out, const json::ValueShape& shape)
{
    // For an array of a named record, this writes the array kind and then, under items, the
    // element's kind, record name and nullable flag.
    out.key("kind");
    out.value(json::kind_name(shape.kind));
    if (shape.record != nullptr) {
        out.key("record");
        out.value(shape.record().name);
    }
    if (shape.element) {
        // Any kind other than Array that carries an element is written under values.
        out.key(shape.kind == json::ValueKind::Array ? "items" : "values");
        out.begin_object();
        write_shape_members(out, *shape.element);
        // The element's own nullable is written inside its object; the outer shape's nullable is
        // left to the caller, which writes it after optional.
        out.key("nullable");
        out.value(shape.element->nullable);
        out.end_object();
    }
}

// The map iterates in key order, so records come out sorted by name whatever order they were
// collected in.
void write_records(json::JsonWriter& out, const std::map<std::string, const json::RecordDescription*>& records)
{
    out.begin_object();
    for (const auto& [name, record] : records) {
        out.key(name);
        out.begin_object();
        out.key("fields");
        out.begin_array();
        for (const json::FieldDescription& field : record->fields) {
            out.begin_object();
            out.key("key");
            out.value(field.key);
            write_shape_members(out, field.value);
            // optional is taken from the field description and nullable from its value shape.
            out.key("optional");
            out.value(field.optional);
            out.key("nullable");
            out.value(field.value.nullable);
            out.end_object();
        }
        out.end_array();
        out.end_object();
    }
    out.end_object();
}

void write_envelope(json::JsonWriter& out)
{
    // Names the envelope record, lists kSalaryDerivedKeys under maskedKeys and gives the
    // privacy-mode key.
    out.begin_object();
    out.key("record");
    // PrivacyEnvelope is also in reply_records, so the name written here always has its fields
    // under records.
    out.value(json::record_description<privacy::PrivacyEnvelope>().name);
    out.key("maskedKeys");
    out.begin_array();
    for (std::string_view key : privacy::kSalaryDerivedKeys)
        out.value(key);
    out.end_array();
    out.key("privacyModeKey");
    out.value(privacy::kPrivacyModeKey);
    out.end_object();
}

void write_sections(json::JsonWriter& out)
{
    // Gives the default section, the fixed section names and one family of id-prefixed sections.
    out.begin_object();
    out.key("default");
    out.value(shell::kDefaultSection);
    out.key("names");
    out.begin_array();
    for (std::string_view name : shell::kFixedSections)
        out.value(name);
    out.end_array();
    out.key("idPrefixes");
    out.begin_array();
    out.begin_object();
    out.key("prefix");
    out.value(shell::kManualSectionPrefix);
    out.key("id");
    // The id form is the literal text uuid, not a constant taken from shell.
    out.value("uuid");
    out.end_object();
    out.end_array();
    out.end_object();
}

// The failure texts that the pages branch on: the prefixes they strip before showing a failure, and
// the closet's refusals after which it lets a request id go.
void write_texts(json::JsonWriter& out)
{
    // Both lists copy their constants in declared order, so a changed failure text appears in the
    // contract with no edit here.
    out.begin_object();
    out.key("failurePrefixes");
    out.begin_array();
    for (std::string_view prefix : privacy::kTextPrefixes)
        out.value(prefix);
    out.end_array();
    out.key("finalCollectionRefusals");
    out.begin_array();
    for (std::string_view text : kFinalCollectionRefusals)
        out.value(text);
    out.end_array();
    out.end_object();
}

} // namespace

std::string describe_command_contract()
{
    // Each macro expansion yields one aggregate initializer, so the vectors hold exactly the def
    // files' rows in file order until they are sorted.
    std::vector<CommandContract> commands = {
#define APP_COMMAND(name, mode, Args, reply) CommandContract { #name, CommandMode::mode, &specs_of<Args>, reply },
#include "lib/bridge/commands.def"
#undef APP_COMMAND
    };
    std::vector<EventContract> events = {
#define APP_EVENT(name, constant, payload) EventContract { #name, payload },
#include "lib/bridge/events.def"
#undef APP_EVENT
    };
    // Sorting makes the output order independent of the order of the rows in commands.def and
    // events.def.
    std::sort(commands.begin(), commands.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    std::sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.name < b.name; });

    // Filled from the reply records now and from the argument records below, then written once
    // under records.
    std::map<std::string, const json::RecordDescription*> records;
    for (RecordLink record : reply_records())
        collect_records(record(), records);

    json::JsonWriter out;
    out.begin_object();
    out.key("commands");
    out.begin_array();
    for (const CommandContract& command : commands) {
        out.begin_object();
        out.key("name");
        out.value(command.name);
        out.key("mode");
        // AtOnce is written as immediate and every other mode as deferred.
        out.value(command.mode == CommandMode::AtOnce ? "immediate" : "deferred");
        out.key("args");
        out.begin_array();
        // Only key, type, optional and nullable are written here; the record link of an argument
        // goes to argumentRecords below.
        for (const ArgSpec& arg : command.args()) {
            out.begin_object();
            out.key("key");
            out.value(arg.key);
            out.key("type");
            out.value(json::kind_name(arg.type));
            out.key("optional");
            out.value(arg.optional);
            out.key("nullable");
            out.value(arg.nullable);
            out.end_object();
        }
        out.end_array();
        out.key("reply");
        out.value(command.reply);
        out.end_object();
    }
    out.end_array();
    out.key("events");
    out.begin_array();
    for (const EventContract& event : events) {
        out.begin_object();
        out.key("name");
        out.value(event.name);
        out.key("payload");
        out.value(event.payload);
        out.end_object();
    }
    out.end_array();

    // The records that object arguments are read as, by command and key.
    out.key("argumentRecords");
    out.begin_object();
    for (const CommandContract& command : commands) {
        // specs_of returns a new vector on each call, so it is kept once for both the none_of
        // check and the loop.
        std::vector<ArgSpec> args = command.args();
        // A command with no argument read as a record is left out, so argumentRecords lists only
        // commands that have at least one.
        if (std::none_of(args.begin(), args.end(), [](const ArgSpec& arg) { return arg.record != nullptr; }))
            continue;
        out.key(command.name);
        out.begin_object();
        for (const ArgSpec& arg : args) {
            if (arg.record == nullptr)
                continue;
            // Adds records reached only through arguments to the map, which is why records is
            // written after this loop.
            collect_records(arg.record(), records);
            out.key(arg.key);
            // Only the record's name goes here; its fields appear once under records.
            out.value(arg.record().name);
        }
        out.end_object();
    }
    out.end_object();

    out.key("records");
    write_records(out, records);
    out.key("envelope");
    write_envelope(out);
    out.key("sections");
    write_sections(out);
    out.key("texts");
    write_texts(out);
    out.end_object();
    // take is called on the writer as an rvalue, and the writer is not used after it.
    return std::move(out).take();
}

} // namespace app::lib
