#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"

namespace app::lib {

// Start-up failures, written to standard error only.
inline constexpr char kStartFailedText[] = "无法启动禾朔桌宠";
inline constexpr char kSetupFailedPrefix[] = "Failed to setup app: error encountered during setup hook: ";
inline constexpr char kContextThreadFailedText[] = "unable to create thread with 8MiB stack";
inline constexpr char kContextFailedText[] = "failed to build the application context";

class App;

// The identifier under which one copy of the program runs per user.
inline constexpr std::string_view kAppId = "com.zoveredivuzud.desktop";

// Producing the application context (configuration, embedded pages, content-security hashes):
// `build` runs on a thread of its own with an 8 MiB stack, which start-up joins at once; `start`
// then runs on the main thread and hands the context to the window system, which creates the
// hidden main window. Either may be left empty (the developer host has no windows).
struct AppContextStep {
    std::function<Result<void>()> build;
    std::function<Result<void>()> start;
};

// The exit status when building the context fails inside its thread.
inline constexpr int kContextFailedStatus = 101;

// Runs the windowing event loop until the application asks to exit and returns the exit code it
// asked for. Supplied by the backend (the GTK main loop, or the developer host's line reader).
using EventLoop = std::function<int()>;

// The program's entry over a chosen platform, in this order: take the single-instance guard (a
// second copy hands its arguments to the first and ends with 0, opening nothing), route page
// commands to the dispatcher, run setup, then the event loop. A failure ends the program with its
// text on `err` only (no dialog, no log file) and a failure status:
//   - the guard or the application cannot be built: "无法启动禾朔桌宠: <error>";
//   - the context thread cannot be made: "unable to create thread with 8MiB stack";
//   - building the context fails inside its thread: a fixed message, status kContextFailedStatus;
//   - setup: "Failed to setup app: error encountered during setup hook: <the step's text>".
[[nodiscard]] int run(App& app, std::vector<std::string> args, std::ostream& err, const EventLoop& event_loop,
    const AppContextStep& context = {});

} // namespace app::lib
