// The shell's commands as the pages call them, over a set-up application: the main window, the pet's
// visibility, quitting and start at log-in.

#include <filesystem>

#include <gtest/gtest.h>

#include "command_fixture.hpp"
#include "lib/run.hpp"
#include "shell/shell.hpp"
#include "startup/autostart.hpp"

namespace app::lib::testing {
namespace {

using ShellCommandsTest = CommandTest;

// Only window visibility in the fake window manager is read here; no command is called.
TEST_F(ShellCommandsTest, AFirstStartShowsThePetAndOpensTheMainWindowOnSettings)
{
    // Setup ran in SetUp: no pet is adopted yet.
    EXPECT_TRUE(fake.windows.window("pet")->visible);
    EXPECT_TRUE(fake.windows.window("main")->visible);
    EXPECT_FALSE(fake.windows.window("hover")->visible);
    EXPECT_FALSE(fake.windows.window("reminder")->visible);
}

TEST_F(ShellCommandsTest, OpenMainNavigatesAndRefusesUnknownSections)
{
    // call answers ok followed by the JSON result, or err followed by the error text; take_events
    // returns the recorded events in order and clears them.
    EXPECT_EQ(call("open_main", R"({"section":"ledger"})"), "ok null");
    EXPECT_EQ(take_events(), (std::vector<std::string> { "navigate \"ledger\"", "state_changed null", "ok" }));
    // A null section opens the dashboard.
    EXPECT_EQ(call("open_main", R"({"section":null})"), "ok null");
    EXPECT_EQ(take_events(), (std::vector<std::string> { "navigate \"dashboard\"", "state_changed null", "ok" }));
    // Section names are matched case-sensitively, so a capitalised name is refused.
    EXPECT_EQ(call("open_main", R"({"section":"Ledger"})"), "err 未知页面。");
    EXPECT_EQ(call("open_main", R"({"section":3})"),
        "err invalid args `section` for command `open_main`: invalid type: integer `3`, expected a string");
}

TEST_F(ShellCommandsTest, ThePetIsShownAndHiddenAndItsVisibilityRead)
{
    EXPECT_EQ(call("get_pet_visible"), "ok true");
    EXPECT_EQ(call("set_pet_visible", R"({"visible":false})"), "ok null");
    EXPECT_EQ(take_events(),
        (std::vector<std::string> { "ok", "hover_pinned_changed false", "pet_visibility_changed false", "ok" }));
    EXPECT_EQ(call("get_pet_visible"), "ok false");
    // The tray's toggle item changes its label to match the pet's new state.
    EXPECT_EQ(fake.tray.item_text("toggle-pet"), "显示桌宠");
}

TEST_F(ShellCommandsTest, QuitAppSavesThePlacementAndExitsWithZero)
{
    EXPECT_EQ(call("quit_app"), "ok null");
    EXPECT_EQ(fake.main_thread.exit_code(), 0);
    // The fixture's data root is dir itself, so the placement file lands directly in the app
    // folder below it.
    const auto preferences = dir.path() / "cn.tolvane" / "assistant" / "window-preferences.json";
    EXPECT_TRUE(std::filesystem::is_regular_file(preferences));
    EXPECT_EQ(std::filesystem::status(preferences).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_TRUE(app.services().get<shell::ShellState>()->quitting.load());
}

TEST_F(ShellCommandsTest, StartAtLogInIsReadAndSwitched)
{
    // The status JSON uses camelCase keys; only enabled changes between the two states.
    const std::string off = R"({"supported":true,"enabled":false,"needsRepair":false,"disabledBySystem":false})";
    const std::string on = R"({"supported":true,"enabled":true,"needsRepair":false,"disabledBySystem":false})";
    EXPECT_EQ(call("get_startup_status"), "ok " + off);
    EXPECT_EQ(call("set_startup_enabled", R"({"enabled":true})"), "ok " + on);
    EXPECT_EQ(fake.autostart.get(platform::AutostartPlace::Command)->bytes,
        startup::utf16le_from_utf8("\"/opt/tolvane/tolvane-desktop-assistant\" --autostart"));
    EXPECT_EQ(call("set_startup_enabled", R"({"enabled":false})"), "ok " + off);
    fake.failures.fail_next("autostart_read", "command", "Access is denied.");
    // The next read of the command entry is made to fail; the reply adds the OS text and os error
    // 5 after a fixed prefix.
    EXPECT_EQ(call("get_startup_status"), "err 读取开机自启设置失败：Access is denied. (os error 5)");
}

TEST_F(ShellCommandsTest, LockingTheSessionLocksTheProtectionAndTellsThePages)
{
    ASSERT_TRUE(call("setup_privacy", R"({"password":"abcd1234","confirmation":"abcd1234"})").starts_with("ok "));
    EXPECT_EQ(json_of(call("get_privacy_status"))["unlocked"], true);
    // Discards the events from setting up protection, so only the lock's events are compared next.
    take_events();

    fake.session.fire(platform::SessionEvent::Lock);
    EXPECT_EQ(take_events(), (std::vector<std::string> { "privacy_changed" }));
    EXPECT_EQ(json_of(call("get_privacy_status"))["unlocked"], false);
    // The lock also marks the session as not interactive in the shared ShellState.
    EXPECT_FALSE(app.services().get<shell::ShellState>()->session_interactive.load());
}

// Builds its own App with the data root at dir, so the second launches happen inside the running
// event loop.
TEST(SecondLaunch, OpensTheMainWindowUnlessStartedAtLogIn)
{
    TempDir dir;
    platform::fake::FakePlatform fake;
    fake.paths.set_app_data_root(dir.path());
    App app { fake.platform(), fast_app_options() };
    std::ostringstream err;
    std::vector<bool> main_visible;
    const int status = run(app, {}, err, [&] {
        (void)fake.windows.hide("main");
        fake.instance.second_launch({ "--autostart" });
        // A second launch with --autostart leaves a hidden main window hidden; the next launch,
        // with no arguments, shows it.
        main_visible.push_back(fake.windows.window("main")->visible);
        fake.instance.second_launch({});
        main_visible.push_back(fake.windows.window("main")->visible);
        return 0;
    });
    EXPECT_EQ(status, 0) << err.str();
    EXPECT_EQ(main_visible, (std::vector<bool> { false, true }));
}

} // namespace
} // namespace app::lib::testing
