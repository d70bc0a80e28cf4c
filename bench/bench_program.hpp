#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "lib/app/allocator.hpp"
#include "lib/app/app.hpp"
#include "lib/app/setup.hpp"
#include "lib/bridge/dispatcher.hpp"
#include "platform/fake/fake_platform.hpp"

namespace app::bench {

// The program as the benchmarks drive it: set up over the fake platform in a temporary data folder
// of its own (removed at the end), with cheap password hashing and without the shell's worker
// threads, which sleep on the fake clock that only the benchmark moves and would keep the program
// from ending. `before_start` sees the fake platform before setup (to set the clock, for example).
// The allocator is set up as the program's main does, since its settings change what a store
// operation costs.
class BenchProgram {
public:
    explicit BenchProgram(
        std::string_view name, const std::function<void(platform::fake::FakePlatform&)>& before_start = {})
    {
        lib::keep_freed_memory_for_reuse();
        std::random_device random;
        m_dir = std::filesystem::temp_directory_path() / ("tolv-" + std::string(name) + "-" + std::to_string(random()));
        std::filesystem::create_directories(m_dir);
        m_fake.paths.set_app_data_root(m_dir);
        if (before_start)
            before_start(m_fake);
        lib::AppOptions options;
        options.password_hashing = privacy::Argon2Params { 1, 8, 1 };
        options.shell_timers = false;
        m_app = std::make_unique<lib::App>(m_fake.platform(), options);
        m_fake.bridge.set_invoke_handler(
            [this](platform::Invocation invocation) { return lib::invoke_handler(*m_app, std::move(invocation)); });
        if (auto setup = lib::setup_app(*m_app); !setup)
            throw std::runtime_error(setup.error());
    }
    BenchProgram(const BenchProgram&) = delete;
    BenchProgram& operator=(const BenchProgram&) = delete;
    ~BenchProgram()
    {
        m_app.reset();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    // One command from the main window, run until it answers.
    platform::Reply invoke(const std::string& command, std::string args)
    {
        using namespace std::chrono_literals;
        auto pending = m_fake.bridge.invoke("main", command, std::move(args));
        while (!pending->reply()) {
            m_fake.main_thread.run_until_idle();
            (void)pending->wait(1ms);
        }
        return *pending->reply();
    }

    // The reply's text; a refusal ends the benchmark, since a fast error measures nothing.
    std::string call(const std::string& command, std::string args)
    {
        platform::Reply reply = invoke(command, std::move(args));
        if (const auto* error = std::get_if<platform::ReplyError>(&reply))
            throw std::runtime_error(command + ": " + error->text);
        return std::get<platform::ReplyOk>(std::move(reply)).json;
    }

    platform::fake::FakePlatform& fake() { return m_fake; }
    const std::filesystem::path& dir() const { return m_dir; }

private:
    std::filesystem::path m_dir;
    platform::fake::FakePlatform m_fake;
    std::unique_ptr<lib::App> m_app;
};

} // namespace app::bench
