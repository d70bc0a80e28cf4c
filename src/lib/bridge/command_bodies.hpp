#pragma once

#include <string>

#include "base/result.hpp"
#include "lib/app/app.hpp"
#include "lib/bridge/command_call.hpp"
#include "lib/runtime/asio.hpp"

namespace app::lib {

// A body answered at once: runs on the main thread and returns the reply's JSON text or its error.
using AtOnceBody = Result<std::string> (*)(App& app, CommandCall& call);
// A deferred body: a task on the async runtime that reads its own arguments and ends with the reply.
using DeferredBody = asio::awaitable<Result<std::string>> (*)(App& app, CommandCall call);

// One body per command of commands.def, named handle_<command>, of the kind its mode asks for; a
// command missing here fails to link instead of going unanswered.
#define APP_DECLARE_AtOnce(name) Result<std::string> handle_##name(App& app, CommandCall& call);
#define APP_DECLARE_Deferred(name) asio::awaitable<Result<std::string>> handle_##name(App& app, CommandCall call);
#define APP_COMMAND(name, mode, ...) APP_DECLARE_##mode(name)
#include "lib/bridge/commands.def"
#undef APP_COMMAND
#undef APP_DECLARE_AtOnce
#undef APP_DECLARE_Deferred

} // namespace app::lib
