#include "lib/bridge/dispatcher.hpp"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "base/json/value_reader.hpp"
#include "base/secret_string.hpp"
#include "lib/bridge/command_bodies.hpp"
#include "lib/bridge/command_table.hpp"

namespace app::lib {

namespace {

struct Body {
    AtOnceBody at_once = nullptr;
    DeferredBody deferred = nullptr;
};

// Parallel to kCommands: the same list, so entry i is the body of kCommands[i].
const std::array<Body, kCommandCount> kBodies = {
#define APP_BODY_AtOnce(name) Body { &handle_##name, nullptr },
#define APP_BODY_Deferred(name) Body { nullptr, &handle_##name },
#define APP_COMMAND(name, mode, ...) APP_BODY_##mode(name)
#include "lib/bridge/commands.def"
#undef APP_COMMAND
#undef APP_BODY_AtOnce
#undef APP_BODY_Deferred
};

std::string unreadable_args_text(std::string_view command, std::string_view reason)
{
    std::string text = "invalid args for command `";
    text += command;
    text += "`: ";
    text += reason;
    return text;
}

Result<std::string> run_at_once(AtOnceBody body, App& app, CommandCall& call)
{
    // No exception leaves the command layer: a body that throws gets a plain failure reply, and the
    // lock it was holding has recorded the abnormal end on its own.
    try {
        return body(app, call);
    } catch (...) {
        return fail(std::string(kCommandAbortedText));
    }
}

asio::awaitable<void> run_deferred(DeferredBody body, App& app, CommandCall call, platform::Responder responder)
{
    Result<std::string> reply = fail(std::string(kCommandAbortedText));
    try {
        // Named before awaiting: g++ 12 mishandles temporaries inside a co_await expression.
        asio::awaitable<Result<std::string>> work = body(app, std::move(call));
        reply = co_await std::move(work);
    } catch (...) {
        // Answered below with the plain failure text.
    }
    responder.answer(std::move(reply));
}

} // namespace

bool invoke_handler(App& app, platform::Invocation invocation)
{
    const std::optional<std::size_t> index = find_command(invocation.command);
    if (!index)
        return false;
    const CommandInfo& info = kCommands[*index];
    const Body& body = kBodies[*index];

    if (invocation.args_json.size() > kMaxArgsBytes) {
        const std::string reason = "argument text of " + std::to_string(invocation.args_json.size())
            + " bytes exceeds the limit of " + std::to_string(kMaxArgsBytes) + " bytes";
        wipe_string(invocation.args_json);
        invocation.responder.reject(unreadable_args_text(info.name, reason));
        return true;
    }
    Result<nlohmann::json> args = json::parse_value(invocation.args_json);
    // The text may carry a typed password; only the parsed value is kept, and its secrets are taken
    // out and wiped by the commands that read them.
    wipe_string(invocation.args_json);
    if (!args) {
        invocation.responder.reject(unreadable_args_text(info.name, args.error()));
        return true;
    }
    CommandCall call { info.name, std::move(invocation.window), CommandArgs(info.name, std::move(*args)) };

    if (info.mode == CommandMode::AtOnce) {
        invocation.responder.answer(run_at_once(body.at_once, app, call));
        return true;
    }
    app.runtime().spawn(run_deferred(body.deferred, app, std::move(call), invocation.responder));
    return true;
}

} // namespace app::lib
