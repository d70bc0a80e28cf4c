// The shell's commands as the pages call them, over a set-up application: the main window, the pet's
// visibility, quitting and start at log-in.

#include <filesystem>

#include <gtest/gtest.h>

#include "base/unicode.hpp"
#include "lib/app/run.hpp"
#include "lib/command_fixture.hpp"
#include "shell/shell.hpp"
#include "startup/autostart.hpp"

namespace app::lib::testing {
namespace {

using ShellCommandsTest = CommandTest;

// With no pet adopted, set-up leaves the pet and main windows shown and the hover and reminder
// windows hidden.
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
    // The navigate event carries the section as a JSON string, then state_changed follows; a null
    // section navigates to "dashboard".
    EXPECT_EQ(call("open_main", R"({"section":"ledger"})"), "ok null");
    EXPECT_EQ(take_events(), (std::vector<std::string> { "navigate \"ledger\"", "state_changed null", "ok" }));
    EXPECT_EQ(call("open_main", R"({"section":null})"), "ok null");
    EXPECT_EQ(take_events(), (std::vector<std::string> { "navigate \"dashboard\"", "state_changed null", "ok" }));
    // Section names are matched case-sensitively, so "Ledger" is refused as unknown.
    EXPECT_EQ(call("open_main", R"({"section":"Ledger"})"), "err 未知页面。");
    // A wrongly typed argument yields the fixed invalid-args prefix followed by the parser's type
    // message.
    EXPECT_EQ(call("open_main", R"({"section":3})"),
        "err invalid args `section` for command `open_main`: invalid type: integer `3`, expected a string");
}

TEST_F(ShellCommandsTest, ThePetIsShownAndHiddenAndItsVisibilityRead)
{
    EXPECT_EQ(call("get_pet_visible"), "ok true");
    EXPECT_EQ(call("set_pet_visible", R"({"visible":false})"), "ok null");
    // The first "ok" is left over from get_pet_visible; hiding the pet unpins the hover before
    // announcing its visibility.
    EXPECT_EQ(take_events(),
        (std::vector<std::string> { "ok", "hover_pinned_changed false", "pet_visibility_changed false", "ok" }));
    EXPECT_EQ(call("get_pet_visible"), "ok false");
    EXPECT_EQ(fake.tray.item_text("toggle-pet"), "显示桌宠");
}

TEST_F(ShellCommandsTest, QuitAppSavesThePlacementAndExitsWithZero)
{
    EXPECT_EQ(call("quit_app"), "ok null");
    EXPECT_EQ(fake.main_thread.exit_code(), 0);
    // The placement is saved under the fake app-data root, in a company and application subfolder.
    const auto preferences = dir.path() / "cn.tolvane" / "assistant" / "window-preferences.json";
    EXPECT_TRUE(std::filesystem::is_regular_file(preferences));
    // Only the permission bits are compared: the file must be readable and writable by its owner
    // alone.
    EXPECT_EQ(std::filesystem::status(preferences).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_TRUE(app.services().get<shell::ShellState>()->quitting.load());
}

TEST_F(ShellCommandsTest, StartAtLogInIsReadAndSwitched)
{
    const std::string off = R"({"supported":true,"enabled":false,"needsRepair":false,"disabledBySystem":false})";
    const std::string on = R"({"supported":true,"enabled":true,"needsRepair":false,"disabledBySystem":false})";
    EXPECT_EQ(call("get_startup_status"), "ok " + off);
    EXPECT_EQ(call("set_startup_enabled", R"({"enabled":true})"), "ok " + on);
    // The autostart entry is stored as UTF-16LE bytes of the quoted executable path followed by
    // the --autostart flag.
    EXPECT_EQ(fake.autostart.get(platform::AutostartPlace::Command)->bytes,
        utf16le_from_utf8("\"/opt/tolvane/tolvane-desktop-assistant\" --autostart"));
    EXPECT_EQ(call("set_startup_enabled", R"({"enabled":false})"), "ok " + off);
    // Makes the next read of the "command" autostart entry fail; the reply appends the OS error
    // number to the platform's text.
    fake.failures.fail_next("autostart_read", "command", "Access is denied.");
    EXPECT_EQ(call("get_startup_status"), "err 读取开机自启设置失败：Access is denied. (os error 5)");
}

TEST_F(ShellCommandsTest, LockingTheSessionLocksTheProtectionAndTellsThePages)
{
    // Setting up a password leaves the protection unlocked, as the status check below confirms.
    ASSERT_TRUE(call("setup_privacy", R"({"password":"abcd1234","confirmation":"abcd1234"})").starts_with("ok "));
    EXPECT_EQ(json_of(call("get_privacy_status"))["unlocked"], true);
    take_events();

    // Locking the session must lock the protection and clear session_interactive.
    fake.session.fire(platform::SessionEvent::Lock);
    // The pet calms down first and learns that the session is gone; then the pages hear of the lock.
    EXPECT_EQ(take_events(),
        (std::vector<std::string> {
            R"(pet_activity_changed {"activity":"rest","facing":1,"active":false,"speed":0.0,"visible":false,)"
            R"("dragging":false,"preparing":false,"generation":0,"ticket":0,"sequence":1})",
            "privacy_changed" }));
    EXPECT_EQ(json_of(call("get_privacy_status"))["unlocked"], false);
    EXPECT_FALSE(app.services().get<shell::ShellState>()->session_interactive.load());
}

TEST_F(ShellCommandsTest, PetActivityHoverAndIdleWanderingCommands)
{
    EXPECT_EQ(call("get_pet_activity"),
        R"(ok {"activity":"rest","facing":1,"active":false,"speed":0.0,"visible":true,"dragging":false,)"
        R"("preparing":false,"generation":0,"ticket":0,"sequence":0})");
    // Calls made through call do not come from the pet window, so each companion command is
    // refused with its own message.
    EXPECT_EQ(call("register_companion", R"({"movementScale":2})"), "err 仅桌宠窗口可注册动作呈现");
    EXPECT_EQ(call("companion_ready", R"({"generation":1,"ticket":1})"), "err 仅桌宠窗口可确认动作");
    EXPECT_EQ(call("companion_heartbeat", R"({"generation":1})"), "err 仅桌宠窗口可保持动作呈现");
    EXPECT_EQ(call("unregister_companion", R"({"generation":1})"), "err 仅桌宠窗口可注销动作呈现");
    // Even from the pet window, registration is refused for the current character.
    auto pending = fake.bridge.invoke("pet", "register_companion", R"({"movementScale":0.5})");
    EXPECT_EQ(reply_text(pending->reply()), "err 当前角色不使用 3D 动作");

    // "tray" is not an accepted hover source.
    EXPECT_EQ(call("set_hover_active", R"({"active":true,"source":"tray"})"), "err 未知悬浮来源。");
    // Pinning shows the hover window; close_hover hides it again.
    EXPECT_EQ(call("pin_hover", R"({"pinned":true})"), "ok null");
    EXPECT_TRUE(fake.windows.window("hover")->visible);
    EXPECT_EQ(call("close_hover"), "ok null");
    EXPECT_FALSE(fake.windows.window("hover")->visible);

    EXPECT_EQ(call("get_idle_activity_settings"), R"(ok {"supported":true,"enabled":true})");
    // The reply is the saved state, and the read that follows returns the same.
    EXPECT_EQ(call("save_idle_activity_settings", R"({"enabled":false})"), R"(ok {"supported":true,"enabled":false})");
    EXPECT_EQ(call("get_idle_activity_settings"), R"(ok {"supported":true,"enabled":false})");

    // Starting a drag raises the shell's dragging flag.
    EXPECT_EQ(call("start_pet_drag"), "ok null");
    EXPECT_TRUE(app.services().get<shell::ShellState>()->dragging.load());
    EXPECT_EQ(call("reset_pet_position"), "ok null");
}

// Builds its own App without the fixture, because it must drive run and the single-instance
// hand-off.
TEST(SecondLaunch, OpensTheMainWindowUnlessStartedAtLogIn)
{
    TempDir dir;
    platform::fake::FakePlatform fake;
    fake.paths.set_app_data_root(dir.path());
    App app { fake.platform(), fast_app_options() };
    std::ostringstream err;
    std::vector<bool> main_visible;
    // run calls the lambda while the app runs; its return value becomes the exit status.
    const int status = run(app, {}, err, [&] {
        (void)fake.windows.hide("main");
        // A second launch with --autostart leaves the main window hidden; one without arguments
        // shows it.
        fake.instance.second_launch({ "--autostart" });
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
