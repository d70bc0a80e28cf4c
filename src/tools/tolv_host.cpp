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
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <optional>
#include <span>
#include <streambuf>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json/value_reader.hpp"
#include "base/json/writer.hpp"
#include "base/random.hpp"
#include "base/secret_string.hpp"
#include "base/time/rfc3339.hpp"
#include "lib/app/allocator.hpp"
#include "lib/app/app.hpp"
#include "lib/app/run.hpp"
#include "lib/bridge/command_contract.hpp"
#include "platform/fake/fake_platform.hpp"
#include "shell/periodic_ticks.hpp"
#include "shell/shell_state.hpp"
#include "tools/host_server.hpp"

namespace {

using app::platform::fake::FakePlatform;
using app::platform::fake::JournalEntry;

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

app::Result<app::platform::WallTime> parse_wall_time(std::string_view text)
{
    APP_ASSIGN_OR_RETURN(app::Instant instant, app::parse_rfc3339(text));
    const auto since_epoch
        = std::chrono::seconds(instant.unix_seconds()) + std::chrono::nanoseconds(instant.subsecond_nanos());
    return app::platform::WallTime(std::chrono::duration_cast<app::platform::WallTime::duration>(since_epoch));
}

void set_clock(FakePlatform& fake, app::platform::WallTime when)
{
    const auto now = fake.clock.now_utc();
    if (when > now)
        fake.clock.advance(std::chrono::duration_cast<std::chrono::milliseconds>(when - now));
    // Whatever advance() could not express below a millisecond, and every move backwards.
    fake.clock.set_utc(when);
}

// Prints the events and replies journaled since the last call, in journal order.
class Printer {
public:
    explicit Printer(FakePlatform& fake)
        : m_fake(fake)
    {
    }

    void flush()
    {
        const std::vector<JournalEntry> entries = m_fake.journal.entries();
        for (; m_printed < entries.size(); ++m_printed)
            print(entries[m_printed]);
        std::cout.flush();
    }

private:
    static void print(const JournalEntry& entry)
    {
        app::json::JsonWriter out;
        out.begin_object();
        if (entry.op == "emit") {
            // "<event> <payload>"
            const std::size_t space = entry.detail.find(' ');
            out.key("event");
            out.value(std::string_view(entry.detail).substr(0, space));
            out.key("window");
            out.value(entry.target);
            out.key("payload");
            out.raw_value(std::string_view(entry.detail).substr(space + 1));
        } else if (entry.op == "reply") {
            // "ok <json>" or "err <text>"
            const std::string_view detail = entry.detail;
            if (detail.starts_with("ok ")) {
                out.key("ok");
                out.raw_value(detail.substr(3));
            } else {
                out.key("err");
                out.value(detail.substr(4));
            }
        } else {
            return; // Window operations and the like are not part of the protocol.
        }
        out.end_object();
        std::cout << out.text() << '\n';
    }

    FakePlatform& m_fake;
    std::size_t m_printed = 0;
};

// Runs one command call to its reply, draining the main thread's queue meanwhile so that deferred
// commands that need the main thread can finish.
void call_command(FakePlatform& fake, std::string window, const std::string& cmd, std::string args_json)
{
    auto call = fake.bridge.invoke(std::move(window), cmd, std::move(args_json));
    while (true) {
        fake.main_thread.run_until_idle();
        if (call->wait(std::chrono::milliseconds(5)))
            return;
    }
}

app::Result<void> handle_line(FakePlatform& fake, std::string_view line)
{
    APP_ASSIGN_OR_RETURN(nlohmann::json request, app::json::parse_value(line));
    if (!request.is_object())
        return app::fail("expected an object");
    if (auto clock = request.find("clock"); clock != request.end()) {
        if (!clock->is_string())
            return app::fail("\"clock\" must be an RFC 3339 string");
        APP_ASSIGN_OR_RETURN(app::platform::WallTime when, parse_wall_time(clock->get_ref<const std::string&>()));
        set_clock(fake, when);
        return {};
    }
    if (auto dialog = request.find("dialog"); dialog != request.end()) {
        // The answer of the next file dialog: a chosen path, or null for a cancelled one.
        app::platform::DialogAnswer answer;
        if (dialog->is_string()) {
            answer.kind = app::platform::DialogAnswer::Kind::Path;
            answer.path = dialog->get_ref<const std::string&>();
        } else if (!dialog->is_null()) {
            return app::fail("\"dialog\" must be a path string or null");
        }
        fake.dialogs.push_answer(std::move(answer));
        return {};
    }
    auto cmd = request.find("cmd");
    if (cmd == request.end() || !cmd->is_string())
        return app::fail("expected \"cmd\" (a string), \"clock\" or \"dialog\"");
    std::string window = "main";
    if (auto found = request.find("window"); found != request.end()) {
        if (!found->is_string())
            return app::fail("\"window\" must be a string");
        window = found->get<std::string>();
    }
    auto args = request.find("args");
    const std::string args_json = args == request.end() ? "{}" : app::json::write_value(*args);
    call_command(fake, std::move(window), cmd->get<std::string>(), args_json);
    return {};
}

enum class LineRead { Line, TooLong, End };

// Reads one line without its newline, keeping at most `limit` bytes of it: a longer line is read
// to its end and dropped, so a huge input line costs no more memory than the limit.
LineRead read_bounded_line(std::istream& in, std::string& line, std::size_t limit)
{
    line.clear();
    std::streambuf* buffer = in.rdbuf();
    bool read_any = false;
    bool too_long = false;
    for (int c = buffer->sbumpc(); c != std::char_traits<char>::eof(); c = buffer->sbumpc()) {
        read_any = true;
        if (c == '\n')
            break;
        if (line.size() < limit)
            line.push_back(static_cast<char>(c));
        else
            too_long = true;
    }
    if (too_long) {
        app::wipe_string(line); // It may hold a typed password.
        line = std::string();
        return LineRead::TooLong;
    }
    return read_any ? LineRead::Line : LineRead::End;
}

int read_lines(FakePlatform& fake)
{
    Printer printer(fake);
    printer.flush(); // Anything start-up sent.
    std::string line;
    for (std::size_t number = 1; !fake.main_thread.exit_code(); ++number) {
        const LineRead read = read_bounded_line(std::cin, line, app::tools::kMaxRequestBytes);
        if (read == LineRead::End)
            break;
        if (read == LineRead::TooLong) {
            std::cerr << "tolv-host: line " << number << ": longer than " << app::tools::kMaxRequestBytes
                      << " bytes, skipped\n";
            continue;
        }
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        if (app::Result<void> handled = handle_line(fake, line); !handled)
            std::cerr << "tolv-host: line " << number << ": " << handled.error() << '\n';
        printer.flush();
    }
    return fake.main_thread.exit_code().value_or(0);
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
    return app::lib::run(app, {}, std::cerr, [&fake] { return read_lines(fake); });
}
