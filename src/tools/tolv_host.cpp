// tolv-host: the command layer without a desktop. It runs start-up and the dispatcher over the
// scripted platform, with real databases in a data folder of your choice, and speaks JSON lines:
//
//   tolv-host --data DIR [--clock RFC3339] [--serve PORT [--pages DIR]]
//
// With --serve the host speaks HTTP on 127.0.0.1 instead of reading standard input: it serves the
// built pages (--pages, default ui/dist) and the page bridge, for browser tests (host_server.hpp).
//   tolv-host --describe     prints the command contract (every command's mode, argument keys and
//                            kinds and reply kind; every event's payload kind) as one JSON line
//
// Each input line is one of
//   {"cmd":"get_privacy_status","args":{},"window":"main"}   a command call ("args" defaults to {},
//                                                             "window" to "main")
//   {"clock":"2026-03-02T01:00:00Z"}                          sets the clock
//   {"dialog":"/tmp/backup.json"} or {"dialog":null}          answers the next file dialog with that
//                                                             path, or cancels it (unanswered
//                                                             dialogs are cancelled)
// and for every command the host prints, in the order they were sent, each event as
//   {"event":"privacy_changed","window":"*","payload":{...}}  ("*": every window)
// and then the reply as {"ok":<value>} or {"err":"<text>"}. Commands run one at a time: the next
// line is read once the reply is out. The clock starts at the real time (or --clock) and then stands
// still; setting it later moves both the wall and the monotonic clock forward, as time passing does,
// and setting it earlier moves the wall clock alone, as a user changing it does. quit_app ends the
// host with status 0; end of input ends it too. Start-up failures go to standard error with status 1;
// a data folder another program is using is refused so. Lines that are not understood, and lines
// longer than kMaxRequestBytes, are reported on standard error and skipped.

#include <chrono>
#include <cstdint>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/random.hpp"
#include "lib/app/allocator.hpp"
#include "lib/app/app.hpp"
#include "lib/app/run.hpp"
#include "lib/bridge/command_contract.hpp"
#include "platform/fake/fake_platform.hpp"
#include "shell/periodic_ticks.hpp"
#include "shell/shell_state.hpp"
#include "tools/host_lines.hpp"
#include "tools/host_server.hpp"

namespace {

using app::platform::fake::FakePlatform;
using app::tools::parse_wall_time;
using app::tools::set_clock;

// The host keeps real databases, possibly the user's own: salts and recovery codes must come from
// the operating system, never from the fake's predictable bytes.
class OsRandom final : public app::platform::SecureRandom {
public:
    bool fill(std::span<std::uint8_t> out) override { return app::secure_random_bytes(out); }
};

struct Options {
    std::string data_dir;
    std::optional<std::string> clock;
    std::optional<std::string> serve;
    std::string pages = "ui/dist";
};

std::optional<Options> parse_options(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if ((arg == "--data" || arg == "--clock") && i + 1 < argc) {
            (arg == "--data" ? options.data_dir : options.clock.emplace()) = argv[++i];
        } else if ((arg == "--serve" || arg == "--pages") && i + 1 < argc) {
            (arg == "--serve" ? options.serve.emplace() : options.pages) = argv[++i];
        } else {
            return std::nullopt;
        }
    }
    if (options.data_dir.empty())
        return std::nullopt;
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    app::lib::keep_freed_memory_for_reuse();
    if (argc == 2 && std::string_view(argv[1]) == "--describe") {
        std::cout << app::lib::describe_command_contract() << '\n';
        return 0;
    }
    std::optional<Options> options = parse_options(argc, argv);
    if (!options) {
        std::cerr
            << "usage: tolv-host --data DIR [--clock RFC3339] [--serve PORT [--pages DIR]] | tolv-host --describe\n";
        return 2;
    }

    FakePlatform fake;
    if (options->clock) {
        auto when = parse_wall_time(*options->clock);
        if (!when) {
            std::cerr << "tolv-host: --clock: " << when.error() << '\n';
            return 2;
        }
        fake.clock.set_utc(*when);
    } else {
        fake.clock.set_utc(std::chrono::system_clock::now());
    }

    OsRandom random;
    app::platform::Platform platform { fake.main_thread, fake.clock, fake.windows, fake.bridge, fake.tray, fake.dialogs,
        fake.instance, fake.input, fake.session, fake.autostart, fake.paths, random };
    app::lib::AppOptions app_options;
    app_options.data_dir = options->data_dir;
    // The host's monotonic clock stands still, so the shell's periodic timers would never run; the
    // browser tests run the ticker by hand (`run_shell_until`).
    app_options.shell_timers = false;
    app::lib::App app(platform, app_options);

    if (options->serve) {
        app::tools::ServeOptions serve_options;
        const std::string& port = *options->serve;
        if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos
            || std::stoul(port) > 65535) {
            std::cerr << "tolv-host: --serve: expected a port number\n";
            return 2;
        }
        serve_options.port = static_cast<std::uint16_t>(std::stoul(port));
        serve_options.pages = options->pages;
        serve_options.set_clock = [&fake](std::string_view text) -> app::Result<void> {
            APP_ASSIGN_OR_RETURN(app::platform::WallTime when, parse_wall_time(text));
            set_clock(fake, when);
            return {};
        };
        serve_options.run_shell_until = [&fake, &app](std::string_view text) -> app::Result<void> {
            APP_ASSIGN_OR_RETURN(app::platform::WallTime until, parse_wall_time(text));
            auto* shell = app.services().get<app::shell::ShellState>();
            if (shell == nullptr)
                return app::fail("the desktop shell is not set up");
            // A ticker started now, as a program started now: what came due before it is not shown.
            app::shell::ShellTicker ticker(*shell);
            while (fake.clock.now_utc() + app::shell::kWorkerTick <= until) {
                fake.clock.advance(app::shell::kWorkerTick);
                if (!ticker.tick())
                    break;
                fake.main_thread.run_until_idle();
            }
            set_clock(fake, until);
            return {};
        };
        return app::lib::run(
            app, {}, std::cerr, [&] { return app::tools::serve(fake, serve_options, std::cout, std::cerr); });
    }
    return app::lib::run(app, {}, std::cerr,
        [&fake] { return app::tools::read_lines(fake, std::cin, std::cout, std::cerr, app::tools::kMaxRequestBytes); });
}
