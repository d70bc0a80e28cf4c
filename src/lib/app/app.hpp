#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "lib/app/service_registry.hpp"
#include "lib/runtime/runtime.hpp"
#include "platform/platform.hpp"
#include "privacy/argon2_hash.hpp"

namespace app::lib {

struct AppOptions {
    // The data folder itself, instead of "cn.tolvane/assistant" under the user's data folder. The
    // developer host uses it to keep its databases wherever it is told.
    std::optional<std::filesystem::path> data_dir;
    // The cost of hashing view passwords; tests lower it, the program keeps the default.
    privacy::Argon2Params password_hashing = privacy::kViewPasswordHashing;
    runtime::Runtime::Options runtime;
    // Whether setup starts the shell's periodic timers (session watcher, ticker, motion). Hosts whose
    // tests move the clock by hand (the command tests, the developer host) leave them off, so that a
    // drain of the main loop runs only what the test asked for.
    bool shell_timers = true;
    // Whether setup builds the desktop shell (its windows, tray and timers) at all. Only tests of the
    // window backend that open their own pages in the four windows leave it out.
    bool desktop_shell = true;
};

// The application handle every command body and every worker receives: the platform services,
// the async runtime and the registered service objects. One exists per program run; it outlives
// every task and thread it starts.
class App {
public:
    App(platform::Platform platform, AppOptions options = {});
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    [[nodiscard]] platform::Platform& platform() { return m_platform; }
    [[nodiscard]] ServiceRegistry& services() { return m_services; }
    [[nodiscard]] runtime::Runtime& runtime() { return m_runtime; }
    [[nodiscard]] const AppOptions& options() const { return m_options; }

    // Sends an event to the pages of every window. A failure to send is dropped: it never changes
    // the reply of the command that sent it.
    void emit(std::string_view event, std::string_view payload_json);

private:
    platform::Platform m_platform;
    AppOptions m_options;
    ServiceRegistry m_services;
    // Last member: destroyed first, so no task outlives the services it may still be using.
    runtime::Runtime m_runtime;
};

} // namespace app::lib
