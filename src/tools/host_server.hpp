#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "lib/bridge/dispatcher.hpp"
#include "platform/fake/fake_platform.hpp"

namespace app::tools {

// The longest request the host takes, an input line or an HTTP body: a command's longest argument
// text and room for the rest of the request around it. Longer ones are refused unread.
inline constexpr std::size_t kMaxRequestBytes = lib::kMaxArgsBytes + 1'000'000;

struct ServeOptions {
    std::uint16_t port = 0; // 0 picks a free port.
    std::filesystem::path pages; // The built pages (ui/dist).
    // Sets the host's clock to an RFC 3339 instant, as {"clock":...} on standard input does.
    std::function<Result<void>(std::string_view)> set_clock;
    // Moves the clock forward to an RFC 3339 instant in the shell's half-second ticks with its
    // ticker running, so that reminder cards come up on the way as they do in the program.
    std::function<Result<void>(std::string_view)> run_shell_until;
};

// Serves the built pages and the desktop program's page bridge over HTTP on 127.0.0.1 only, so
// that a browser can run the real pages against the real back end. Development and tests only:
// the desktop program itself never listens on a port.
//
// Pages get the bridge by running "/__tolvane/bridge.js" before their own scripts (a browser test
// adds it as an init script). It defines window.__TOLVANE__ as the desktop program does and talks to
// these endpoints, all JSON:
//   POST /__tolvane/invoke   {"page","label","id","cmd","args"}   queues a command call
//   POST /__tolvane/listen   {"page","label","event"}             subscribes the page to an event
//   POST /__tolvane/unlisten {"page","label","event"}
//   GET  /__tolvane/poll?page=ID   waits up to 20 s and returns the page's messages in order:
//        [{"kind":"event","event","payload"}, {"kind":"reply","id","ok"|"err"}, ...]
// Test-only controls:
//   POST /__tolvane/test/clock  {"clock":"2026-03-02T01:00:00Z"}
//                               with "shell":true the shell's ticker runs on the way (run_shell_until)
//   POST /__tolvane/test/dialog {"dialog":"/path"} or {"dialog":null}   answers the next file dialog
//
// Commands run one at a time on the calling (main) thread, which owns the fake platform; every
// message of one page goes through one ordered queue, so an event sent before a reply reaches the
// page before that reply. Prints "serving http://127.0.0.1:PORT/" once it listens; returns the
// application's exit code when quit_app ends it.
[[nodiscard]] int serve(
    platform::fake::FakePlatform& fake, const ServeOptions& options, std::ostream& out, std::ostream& err);

} // namespace app::tools
