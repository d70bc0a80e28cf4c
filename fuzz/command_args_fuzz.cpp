// Calls the page commands with arbitrary argument text through the fake bridge, as a page would, on
// one set-up application whose databases live in a temporary folder. The first byte picks the
// command: below 0xC0 it is the entry (byte % 64) of the command table and the rest is the argument
// text; from 0xC0 on, the bytes after it up to the first newline are the name itself (mostly one no
// command has) and what follows the newline is the argument text. Besides crashes and sanitizer
// reports it checks what must always hold: every call is answered, within a bounded wait, either
// with JSON text or with a non-empty error text.
//
// The application lives across inputs, as it does across a user's calls, so a finding may need the
// calls before it; the corpus and the -runs order reproduce it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdlib.h>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "fuzz_entry.hpp"
#include "lib/app/app.hpp"
#include "lib/app/setup.hpp"
#include "lib/bridge/command_table.hpp"
#include "lib/bridge/dispatcher.hpp"
#include "platform/fake/fake_platform.hpp"
#include "shell/shell_state.hpp"

namespace {

using namespace std::chrono_literals;

// 08:00 on Monday 2 March 2026 in Asia/Shanghai: a working day, so the day's paths are reachable.
constexpr auto kMondayMorning = std::chrono::sys_days { std::chrono::year { 2026 } / 3 / 2 };
constexpr std::uint8_t kFirstNamedByte = 0xC0;
// A deferred command hashes a password at the cheapest cost; far more than this means it hangs.
constexpr auto kReplyWait = 20s;
// Stands in the argument text for the id of the newest manual reminder: ids are random, and without
// a real one the update, complete, snooze and cancel paths would stop at "not found".
constexpr std::string_view kReminderToken = "#reminder";

[[noreturn]] void fault(const char* what, std::string_view command)
{
    std::fprintf(
        stderr, "command_args_fuzz: %s (command `%.*s`)\n", what, static_cast<int>(command.size()), command.data());
    std::abort();
}

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "command-args-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            fault("cannot make a temporary folder", "");
        m_path = pattern;
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    [[nodiscard]] const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

app::lib::AppOptions cheap_options()
{
    app::lib::AppOptions options;
    // Hashing at full cost would make every password command take a second.
    options.password_hashing = app::privacy::Argon2Params { 1, 8, 1 };
    options.runtime = app::runtime::Runtime::Options { 1, 2 };
    return options;
}

constexpr std::pair<std::string_view, std::string_view> kPrivacySetup[] = {
    { "setup_privacy", R"({"password":"abcd1234","confirmation":"abcd1234"})" },
    { "unlock_privacy", R"({"password":"abcd1234"})" },
};

// Members in this order: the folder outlives the platform, and the platform the application.
struct Harness {
    Harness()
    {
        fake.clock.set_utc(kMondayMorning);
        fake.paths.set_app_data_root(dir.path());
        fake.bridge.set_invoke_handler([this](app::platform::Invocation invocation) {
            return app::lib::invoke_handler(application, std::move(invocation));
        });
        if (auto setup = app::lib::setup_app(application); !setup) {
            std::fprintf(stderr, "command_args_fuzz: setup failed: %s\n", setup.error().c_str());
            std::abort();
        }
        // Adoption and the salary commands need a configured and unlocked view; the corpus runs
        // shortest first, so seeds cannot be relied on to set it up before the calls that need it.
        // The password is the one the seeds use.
        for (const auto& [command, args] : kPrivacySetup) {
            auto reply = call(command, args);
            if (!reply || !std::holds_alternative<app::platform::ReplyOk>(*reply))
                fault("the privacy set-up was refused", command);
        }
    }

    // Destroyed at exit, as the program's run ends: the shell's timers stop while every service they
    // use is alive.
    ~Harness()
    {
        if (auto* shell = application.services().get<app::shell::ShellState>())
            shell->stop_timers();
    }

    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    std::optional<app::platform::Reply> call(std::string_view command, std::string_view args)
    {
        auto pending = fake.bridge.invoke("main", std::string(command), std::string(args));
        const auto deadline = std::chrono::steady_clock::now() + kReplyWait;
        while (!pending->reply() && std::chrono::steady_clock::now() < deadline) {
            fake.main_thread.run_until_idle();
            (void)pending->wait(1ms);
        }
        // What the reply queued for the main thread (events, window changes) runs before the next call.
        fake.main_thread.run_until_idle();
        fake.journal.clear();
        if (verbose)
            print_reply(command, args, pending->reply());
        return pending->reply();
    }

    static void print_reply(
        std::string_view command, std::string_view args, const std::optional<app::platform::Reply>& reply)
    {
        std::string text = "<no reply>";
        if (reply) {
            if (const auto* ok = std::get_if<app::platform::ReplyOk>(&*reply))
                text = "ok " + ok->json;
            else
                text = "err " + std::get<app::platform::ReplyError>(*reply).text;
        }
        std::fprintf(stderr, "%.*s %.*s\n  -> %s\n", static_cast<int>(command.size()), command.data(),
            static_cast<int>(args.size()), args.data(), text.c_str());
    }

    // COMMAND_ARGS_FUZZ_VERBOSE=1 prints every call and its reply, for replaying a finding by hand.
    bool verbose = std::getenv("COMMAND_ARGS_FUZZ_VERBOSE") != nullptr;
    TempDir dir;
    app::platform::fake::FakePlatform fake;
    app::lib::App application { fake.platform(), cheap_options() };
};

// The argument text with kReminderToken replaced by the newest reminder's id, when there is one.
std::string with_reminder_id(Harness& h, std::string_view args)
{
    std::string text(args);
    if (text.find(kReminderToken) == std::string::npos)
        return text;
    const auto listed = h.call("list_manual_reminders", "{}");
    const auto* ok = listed ? std::get_if<app::platform::ReplyOk>(&*listed) : nullptr;
    if (ok == nullptr)
        return text;
    const nlohmann::json reminders = nlohmann::json::parse(ok->json, nullptr, false);
    if (!reminders.is_array() || reminders.empty() || !reminders.back().contains("id")
        || !reminders.back()["id"].is_string())
        return text;
    const std::string id = reminders.back()["id"].get<std::string>();
    for (std::size_t at = text.find(kReminderToken); at != std::string::npos;
         at = text.find(kReminderToken, at + id.size()))
        text.replace(at, kReminderToken.size(), id);
    return text;
}

Harness& harness()
{
    static Harness instance;
    return instance;
}

void check_reply(const std::optional<app::platform::Reply>& reply, std::string_view command)
{
    if (!reply)
        fault("no reply within the wait", command);
    if (const auto* ok = std::get_if<app::platform::ReplyOk>(&*reply)) {
        if (!nlohmann::json::accept(ok->json))
            fault("a success reply that is not JSON", command);
        return;
    }
    if (std::get<app::platform::ReplyError>(*reply).text.empty())
        fault("a failure reply without a text", command);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return -1;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string_view command;
    std::string_view args = rest;
    if (data[0] < kFirstNamedByte) {
        command = app::lib::kCommands[data[0] % app::lib::kCommandCount].name;
    } else {
        const std::size_t newline = rest.find('\n');
        command = rest.substr(0, newline);
        args = newline == std::string_view::npos ? std::string_view {} : rest.substr(newline + 1);
    }
    // Quitting ends the main loop for good, and every later input would be judged on a dead program.
    if (command == "quit_app")
        return -1;
    Harness& h = harness();
    check_reply(h.call(command, with_reminder_id(h, args)), command);
    return 0;
}
