#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace app::lib {

class App;

// The identifier under which one copy of the program runs per user.
inline constexpr std::string_view kAppId = "com.zoveredivuzud.desktop";

// Runs the windowing event loop until the application asks to exit and returns the exit code it
// asked for. Supplied by the backend (the GTK main loop, or the developer host's line reader).
using EventLoop = std::function<int()>;

// The program's entry over a chosen platform, in this order: take the single-instance guard (a
// second copy hands its arguments to the first and ends with 0, opening nothing), route page
// commands to the dispatcher, run setup, then the event loop. A failure ends the program with its
// text on `err` only (no dialog, no log file) and a failure status:
//   - the guard or the application cannot be built: "无法启动禾朔桌宠: <error>";
//   - setup: "Failed to setup app: error encountered during setup hook: <the step's text>".
[[nodiscard]] int run(App& app, std::vector<std::string> args, std::ostream& err, const EventLoop& event_loop);

} // namespace app::lib
