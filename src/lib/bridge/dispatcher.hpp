#pragma once

#include <cstddef>

#include "platform/web_bridge.hpp"

namespace app::lib {

class App;

// The longest argument text a command call may carry: far above the longest arguments the pages send
// (a backup never travels as an argument: the import reads its file itself), far below what would
// strain memory. A longer text is refused unread with
// "invalid args for command `<name>`: argument text of <n> bytes exceeds the limit of 30000000 bytes".
inline constexpr std::size_t kMaxArgsBytes = 30'000'000;

// The invoke handler: takes one command call from a page and returns whether it was handled.
//
// A name outside the command table is not handled (the bridge then rejects the call with "Command
// <name> not found"). A command answered at once runs on the calling (main) thread and has replied
// when this returns. A deferred command is handed whole to a task of the async runtime, which reads
// its arguments and replies when it ends; this returns at once. Every handled call is answered
// exactly once, with the reply's JSON or one error text.
bool invoke_handler(App& app, platform::Invocation invocation);

} // namespace app::lib
