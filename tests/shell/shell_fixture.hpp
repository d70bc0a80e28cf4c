#pragma once

#include <atomic>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.hpp"
#include "shell/shell.hpp"
#include "support/temp_dir.hpp"

namespace app::shell::testing {

using platform::fake::FakePlatform;
using platform::fake::FakeWindowSystem;

// A shell over the fake platform on one 1920 x 1080 monitor with a 40-pixel panel at the bottom, its
// data folder in a temporary directory, and steps that count what the shell asked of the layers
// above it.
class ShellTest : public ::testing::Test {
protected:
    ShellTest()
    {
        fake.windows.set_monitors({ FakeWindowSystem::make_monitor("DP-1", { 0, 0, 1920, 1080 }, 1.0, 40) });
        steps.lock_privacy = [this] { ++privacy_locks; };
        steps.reset_work_reminder_clock = [this](platform::WallTime) { ++clock_resets; };
        steps.privacy_status = [this] {
            return std::optional<PrivacyPoll>(
                PrivacyPoll { privacy_epoch.load(), "{\"epoch\":" + std::to_string(privacy_epoch.load()) + "}" });
        };
        // The ticker loads today's tasks once per reminder evaluation.
        steps.load_today_tasks = [this]() -> Result<TaskCardList> {
            std::lock_guard lock(mutex);
            ++evaluations;
            return TaskCardList {};
        };
    }

    ~ShellTest() override
    {
        if (shell) {
            shell->quitting.store(true);
            shell.reset();
        }
    }

    // Builds the shell (with the main window unless told otherwise, without its periodic timers unless
    // asked for them) and clears the journal.
    void start(bool with_main = true, bool timers = false)
    {
        if (with_main) {
            ASSERT_TRUE(fake.windows.create_window(main_window_options()));
        }
        auto built = setup_desktop_shell(fake.platform(), dir.path(), steps, timers);
        ASSERT_TRUE(built) << built.error();
        shell = *built;
        fake.main_thread.run_until_idle();
        fake.journal.clear();
    }

    void write_file(const std::string& name, const std::string& text) { std::ofstream(dir.path() / name) << text; }

    [[nodiscard]] std::string read_file(const std::string& name) const
    {
        std::ifstream in(dir.path() / name);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    [[nodiscard]] bool visible(std::string_view label) const { return fake.windows.window(label)->visible; }

    [[nodiscard]] std::vector<std::string> emits() const { return fake.journal.lines_of({ "emit" }); }

    [[nodiscard]] std::size_t evaluation_count()
    {
        std::lock_guard lock(mutex);
        return evaluations;
    }

    app::testing::TempDir dir;
    FakePlatform fake;
    ShellSteps steps;
    std::atomic<int> privacy_locks { 0 };
    std::atomic<int> clock_resets { 0 };
    std::atomic<std::uint64_t> privacy_epoch { 0 };
    std::mutex mutex;
    std::size_t evaluations = 0;
    std::shared_ptr<ShellState> shell;
};

} // namespace app::shell::testing
