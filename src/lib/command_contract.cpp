/*
 * Builds the machine-readable contract of the bridge as one JSON object
 * {"commands":[…],"events":[…]}. It lists every command from commands.def with its mode, argument
 * specs and reply description, and every event from events.def with its payload. Both lists are
 * sorted by name, so the output does not depend on the order of entries in the .def files.
 */
#include "lib/command_contract.hpp"

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json/writer.hpp"
#include "lib/command_args.hpp"
#include "lib/command_table.hpp"
#include "lib/commands/arguments.hpp"

namespace app::lib {

namespace {

struct CommandContract {
    std::string_view name;
    CommandMode mode;
    // A pointer to a specs_of instantiation, called only while writing, so each declaration is
    // turned into specs on demand.
    std::vector<ArgSpec> (*args)();
    std::string_view reply;
};

// Reaches the static declaration through the ArgsTag overload of command_args_decl, so every
// record named in commands.def needs its own overload.
template<DeclaredArgs Args> std::vector<ArgSpec> specs_of()
{
    return command_args_decl(ArgsTag<Args> {}).specs();
}

struct EventContract {
    std::string_view name;
    std::string_view payload;
};

// ArgType::Any, and any value outside the listed cases, falls through to "any".
std::string_view type_name(ArgType type)
{
    switch (type) {
    case ArgType::String:
        return "string";
    case ArgType::Integer:
        return "integer";
    case ArgType::Number:
        return "number";
    case ArgType::Boolean:
        return "boolean";
    case ArgType::Object:
        return "object";
    case ArgType::Array:
        return "array";
    case ArgType::Any:
        break;
    }
    return "any";
}

} // namespace

std::string describe_command_contract()
{
    std::vector<CommandContract> commands = {
#define APP_COMMAND(name, mode, Args, reply) CommandContract { #name, CommandMode::mode, &specs_of<Args>, reply },
#include "lib/commands.def"
#undef APP_COMMAND
    };
    std::vector<EventContract> events = {
#define APP_EVENT(name, constant, payload) EventContract { #name, payload },
#include "lib/events.def"
#undef APP_EVENT
    };
    // Bytewise string_view order: "open_main" comes before "quit_app".
    std::sort(commands.begin(), commands.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    std::sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.name < b.name; });

    json::JsonWriter out;
    out.begin_object();
    out.key("commands");
    out.begin_array();
    for (const CommandContract& command : commands) {
        out.begin_object();
        out.key("name");
        out.value(command.name);
        out.key("mode");
        // Only AtOnce is written as "immediate"; every other mode is written as "deferred".
        out.value(command.mode == CommandMode::AtOnce ? "immediate" : "deferred");
        out.key("args");
        out.begin_array();
        for (const ArgSpec& arg : command.args()) {
            out.begin_object();
            out.key("key");
            out.value(arg.key);
            out.key("type");
            out.value(type_name(arg.type));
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
    out.end_object();
    // take() on the moved writer hands back the finished text.
    return std::move(out).take();
}

} // namespace app::lib
