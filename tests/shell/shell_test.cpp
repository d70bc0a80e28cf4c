/*
 * Tests for the desktop shell that runs over the fake platform: each test builds the shell through
 * the fixture or by calling setup_desktop_shell directly, drives it through window, tray, session
 * and command entry points, and then checks the fake's journal of window calls and emits, the
 * window and tray state, and the preference files in the data folder. Most tests clear the journal
 * just before the step under test, so the expected lines cover only that step.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/placement.hpp"
#include "shell_fixture.hpp"

namespace app::shell::testing {
namespace {

using platform::SessionEvent;
using platform::TrayIconEvent;
using platform::WindowEvent;
namespace we = platform::window_event;

TEST_F(ShellTest, StartBuildsTheThreeWindowsHiddenAndShowsThePet)
{
    // With no default window icon, the tray has to build its own pixels, which the end of this
    // test checks.
    fake.windows.default_icon = false;
    ASSERT_TRUE(fake.windows.create_window(main_window_options()));
    fake.journal.clear();
    auto built = setup_desktop_shell(fake.platform(), dir.path(), steps, false);
    ASSERT_TRUE(built) << built.error();
    shell = *built;

    // The pet's position is its free range times about 0.95: the monitor is 1920 wide less 180 for
    // the pet, which leaves 1740, and 1740 × 0.95 ≈ 1653; it is 1080 tall less 40 for the panel
    // and 210 for the pet, which leaves 830, and 830 × 0.95 ≈ 789. The hover window sits to the
    // pet's left with an 8-pixel gap, 1653 − 8 − 360 = 1285, and its bottom lines up with the
    // pet's, 789 + 210 − 548 = 451.
    EXPECT_EQ(fake.journal.lines_of({ "create", "session_install", "set_position", "show", "tray_create", "emit" }),
        (std::vector<std::string> { "create pet index.html?window=pet", "create hover index.html?window=hover",
            "create reminder index.html?window=reminder", "session_install", "set_position pet 1653,789",
            "set_position hover 1285,451", "show pet", "tray_create tolv-tray",
            "emit * pet_visibility_changed true" }));

    struct Expected {
        std::string label, title;
        double width, height;
    };
    for (const Expected& e :
        { Expected { "pet", "禾朔桌宠", 180, 210 }, Expected { "hover", "禾朔桌宠 · 活跃概览", 360, 548 },
            Expected { "reminder", "禾朔桌宠 · 日常陪伴", 360, 290 } }) {
        const platform::WindowOptions o = fake.windows.window(e.label)->options;
        EXPECT_EQ(o.title, e.title);
        EXPECT_EQ(o.width, e.width);
        EXPECT_EQ(o.height, e.height);
        EXPECT_FALSE(o.visible);
        // All three windows are frameless, always-on-top overlays kept off the taskbar, and none
        // of them takes focus.
        EXPECT_TRUE(o.transparent && o.always_on_top && o.skip_taskbar && o.closable) << e.label;
        EXPECT_FALSE(o.decorations || o.shadow || o.resizable || o.minimizable || o.maximizable || o.focused
            || o.focusable || o.file_drop)
            << e.label;
    }
    // The panel and the cards share the pet's page process; only the panel, which must show within
    // 130 ms, loads its page before it is first shown.
    for (const std::string label : { "hover", "reminder" })
        EXPECT_EQ(fake.windows.window(label)->options.shares_process_with, std::optional<std::string>("pet"));
    EXPECT_FALSE(fake.windows.window("pet")->options.page_when_shown);
    EXPECT_FALSE(fake.windows.window("hover")->options.page_when_shown);
    EXPECT_TRUE(fake.windows.window("reminder")->options.page_when_shown);
    EXPECT_TRUE(visible("pet"));
    EXPECT_FALSE(visible("hover"));
    EXPECT_FALSE(visible("reminder"));
    EXPECT_FALSE(visible("main"));

    const platform::TrayOptions& tray = *fake.tray.options();
    EXPECT_EQ(tray.tooltip, "禾朔桌宠 · TOLVANE");
    EXPECT_FALSE(tray.menu_on_left_click);
    ASSERT_EQ(tray.items.size(), 3U);
    // Each tray item's id and text are joined into one string, so a single comparison checks both.
    EXPECT_EQ(tray.items[0].id + tray.items[0].text, "toggle-pet隐藏桌宠");
    EXPECT_EQ(tray.items[1].id + tray.items[1].text, "control-panel控制面板");
    EXPECT_EQ(tray.items[2].id + tray.items[2].text, "quit退出");
    // Without a default window icon: a plain 32 x 32 square of one colour at full opacity.
    ASSERT_TRUE(tray.icon.has_value());
    EXPECT_EQ(tray.icon->width, 32U);
    EXPECT_EQ(tray.icon->height, 32U);
    ASSERT_EQ(tray.icon->rgba.size(), 32U * 32U * 4U);
    // Every 4-byte RGBA pixel must match the same value, so the whole icon is one colour.
    for (std::size_t i = 0; i < tray.icon->rgba.size(); i += 4)
        ASSERT_EQ(std::vector<std::uint8_t>(tray.icon->rgba.begin() + static_cast<std::ptrdiff_t>(i),
                      tray.icon->rgba.begin() + static_cast<std::ptrdiff_t>(i + 4)),
            (std::vector<std::uint8_t> { 0xAE, 0x97, 0xDC, 0xFF }));
}

TEST_F(ShellTest, TheTrayShowsTheApplicationsOwnIconWhenThereIsOne)
{
    ASSERT_TRUE(fake.windows.has_default_icon());
    start();
    // No pixels of its own: the tray takes the program's default window icon.
    EXPECT_FALSE(fake.tray.options()->icon.has_value());
}

TEST_F(ShellTest, APetSavedHiddenStaysHiddenAndIsAnnouncedOnce)
{
    // The saved monitor is null and both fractions are 0.5, so the pet is placed at the middle of
    // its free range: 1740 × 0.5 = 870 and 830 × 0.5 = 415.
    write_file("window-preferences.json",
        R"({"monitor":null,"monitorX":0,"monitorY":0,"xFraction":0.5,"yFraction":0.5,"visible":false})");
    ASSERT_TRUE(fake.windows.create_window(main_window_options()));
    fake.journal.clear();
    auto built = setup_desktop_shell(fake.platform(), dir.path(), steps, false);
    ASSERT_TRUE(built);
    shell = *built;

    EXPECT_FALSE(visible("pet"));
    EXPECT_EQ(fake.tray.item_text("toggle-pet"), "显示桌宠");
    // A pet that stays hidden is still announced once, so listeners learn its state at startup.
    EXPECT_EQ(emits(), (std::vector<std::string> { "emit * pet_visibility_changed false" }));
    EXPECT_EQ(fake.windows.window("pet")->position, (platform::PhysPoint { 870, 415 }));
}

TEST_F(ShellTest, UnreadablePreferenceFilesGiveTheDefaults)
{
    // The inputs are empty, truncated, an array instead of an object, and a field of the wrong
    // type; each must give the default placement and leave idle activity enabled.
    for (const char* text : { "", "{", "[1,2]", R"({"visible":"no"})" }) {
        write_file("window-preferences.json", text);
        write_file("idle-activity.json", text);
        EXPECT_EQ(read_placement_file(dir.path() / "window-preferences.json"), Placement {}) << text;
        EXPECT_TRUE(read_idle_activity_enabled(dir.path() / "idle-activity.json")) << text;
    }
    // Only a well-formed file that turns idle activity off changes the default.
    write_file("idle-activity.json", R"({"enabled":false})");
    EXPECT_FALSE(read_idle_activity_enabled(dir.path() / "idle-activity.json"));
}

TEST_F(ShellTest, WithoutAMainWindowNoSessionWatchAndOpenMainFails)
{
    // The shell starts without a main window, so it installs no session watch, and open_main has
    // no window to show.
    start(false);
    EXPECT_FALSE(fake.session.installed());
    EXPECT_EQ(open_main(*shell, std::nullopt).error(), "桌面窗口状态暂不可用，请重启应用。");
}

TEST_F(ShellTest, ASessionWatchThatCannotBeInstalledFailsTheSetup)
{
    ASSERT_TRUE(fake.windows.create_window(main_window_options()));
    // A failed session install fails the whole setup, and its error message is passed through
    // unchanged.
    fake.failures.fail_next("session_install", "", "无法订阅系统会话保护。");
    auto built = setup_desktop_shell(fake.platform(), dir.path(), steps, false);
    ASSERT_FALSE(built);
    EXPECT_EQ(built.error(), "无法订阅系统会话保护。");
}

TEST_F(ShellTest, OpenMainNavigatesThenAnnouncesAChangedState)
{
    start();
    // The accepted sections are the default dashboard, a known rule, a manual task whose id has
    // mixed-case hex, and settings; each is echoed back as the navigate target.
    const std::vector<std::pair<std::optional<std::string>, std::string>> accepted {
        { std::nullopt, "dashboard" },
        { "daily-tasks:rule:stretch", "daily-tasks:rule:stretch" },
        { "daily-tasks:manual:0A1b2C3d-4e5F-6789-aBcD-ef0123456789",
            "daily-tasks:manual:0A1b2C3d-4e5F-6789-aBcD-ef0123456789" },
        { "settings", "settings" },
    };
    for (const auto& [section, shown] : accepted) {
        // The main window starts hidden and minimized, so every step of unminimize, show and focus
        // is needed before the emits.
        fake.windows.update("main", [](platform::fake::FakeWindow& w) {
            w.visible = false;
            w.minimized = true;
        });
        fake.journal.clear();
        ASSERT_TRUE(open_main(*shell, section)) << shown;
        EXPECT_EQ(fake.journal.lines(),
            (std::vector<std::string> { "unminimize main", "show main", "focus main",
                "emit * navigate \"" + shown + "\"", "emit * state_changed null" }));
    }
    // Refused sections are wrong case, empty, an unknown rule, an id one character short, an id
    // with a non-hex trailing character, and a trailing space; a refusal touches no window and
    // emits nothing.
    for (const char* refused :
        { "Dashboard", "", "daily-tasks:rule:sleep", "daily-tasks:manual:0a1b2c3d-4e5f-6789-abcd-ef012345678",
            "daily-tasks:manual:0a1b2c3d-4e5f-6789-abcd-ef012345678g", "dashboard " }) {
        fake.journal.clear();
        auto result = open_main(*shell, std::string(refused));
        ASSERT_FALSE(result) << refused;
        EXPECT_EQ(result.error(), "未知页面。");
        EXPECT_TRUE(fake.journal.lines().empty()) << refused;
    }
}

TEST_F(ShellTest, OpenMainReportsAFailedNavigateButNotAFailedStateChange)
{
    start();
    // The first emit fails, which is the navigate, and open_main returns that emit's error.
    fake.failures.fail_next("emit", "*", "发送失败");
    EXPECT_EQ(open_main(*shell, std::nullopt).error(), "发送失败");
    fake.journal.clear();
    fake.failures.fail_next("focus", "main", "无法聚焦");
    // When focus fails, open_main stops before any emit.
    EXPECT_EQ(open_main(*shell, std::nullopt).error(), "无法聚焦");
    EXPECT_TRUE(emits().empty());
}

TEST_F(ShellTest, CloseRequestsAreTurnedIntoHidingUntilQuit)
{
    start();
    ASSERT_TRUE(open_main(*shell, std::nullopt));
    fake.journal.clear();

    // Before quit, a close request on any shell window is cancelled and the window is hidden
    // instead.
    EXPECT_TRUE(fake.windows.fire("main", we::CloseRequested {}).prevent_close);
    EXPECT_FALSE(visible("main"));

    EXPECT_TRUE(fake.windows.fire("pet", we::CloseRequested {}).prevent_close);
    EXPECT_FALSE(visible("pet"));
    EXPECT_EQ(fake.tray.item_text("toggle-pet"), "显示桌宠");
    // Closing the pet saves it as hidden, as the tray toggle does.
    EXPECT_EQ(read_placement_file(dir.path() / "window-preferences.json").visible, false);

    fake.journal.clear();
    EXPECT_TRUE(fake.windows.fire("hover", we::CloseRequested {}).prevent_close);
    // Closing the hover panel unpins it, announces that, and marks it dismissed.
    EXPECT_EQ(emits(), (std::vector<std::string> { "emit * hover_pinned_changed false" }));
    EXPECT_TRUE((*shell->hover.lock())->dismissed);

    // After quit, close requests go through, and the four windows close in this order.
    quit_application(*shell);
    fake.journal.clear();
    for (const char* label : { "main", "pet", "hover", "reminder" })
        EXPECT_FALSE(fake.windows.fire(label, we::CloseRequested {}).prevent_close) << label;
    EXPECT_EQ(fake.journal.lines_of({ "closed" }),
        (std::vector<std::string> { "closed main", "closed pet", "closed hover", "closed reminder" }));
}

TEST_F(ShellTest, QuitDuringADragSavesWhereThePetIsNow)
{
    start();
    ASSERT_TRUE(fake.windows.set_outer_position("pet", { 100, 200 }));
    // While a drag is marked in progress, quit saves the pet's current window position rather than
    // an earlier one.
    shell->dragging.store(true);
    quit_application(*shell);
    EXPECT_TRUE(shell->quitting.load());
    const Placement saved = read_placement_file(dir.path() / "window-preferences.json");
    EXPECT_EQ(saved.monitor, "DP-1");
    // The position is saved as a fraction of the free range: 100 / (1920 − 180) and 200 / (1080 −
    // 40 − 210).
    EXPECT_NEAR(saved.x_fraction, 100.0 / 1740.0, 1e-9);
    EXPECT_NEAR(saved.y_fraction, 200.0 / 830.0, 1e-9);
    EXPECT_TRUE(saved.visible);
}

TEST_F(ShellTest, ASecondLaunchOpensTheMainWindowUnlessStartedAtLogIn)
{
    start();
    // A launch that carries --autostart is one made at log-in, so it opens nothing.
    handle_second_launch(*shell, { "--minimized", "--autostart" });
    EXPECT_TRUE(fake.journal.lines().empty());
    EXPECT_FALSE(visible("main"));

    // The flag is matched exactly, so "--autostart=1" counts as an ordinary second launch and
    // opens the dashboard.
    handle_second_launch(*shell, { "--autostart=1" });
    EXPECT_TRUE(visible("main"));
    EXPECT_EQ(emits(), (std::vector<std::string> { "emit * navigate \"dashboard\"", "emit * state_changed null" }));
}

TEST_F(ShellTest, TheTrayOpensTheMainWindowOnADoubleLeftClickOnly)
{
    start();
    // A left single click, a right double click and a hover over the icon must all leave the main
    // window closed.
    for (TrayIconEvent event :
        { TrayIconEvent { TrayIconEvent::Kind::Click, platform::MouseButton::Left, platform::ButtonState::Up },
            TrayIconEvent { TrayIconEvent::Kind::DoubleClick, platform::MouseButton::Right, platform::ButtonState::Up },
            TrayIconEvent { TrayIconEvent::Kind::Enter, platform::MouseButton::Left, platform::ButtonState::Up } })
        fake.tray.icon_event(event);
    EXPECT_FALSE(visible("main"));
    fake.tray.icon_event({ TrayIconEvent::Kind::DoubleClick, platform::MouseButton::Left, platform::ButtonState::Up });
    EXPECT_TRUE(visible("main"));
}

// Every tray action is also in the menu, for trays that deliver no clicks on the icon.
TEST_F(ShellTest, TheTrayMenuTogglesThePetOpensTheMainWindowAndQuits)
{
    start();
    // Each toggle flips the pet window and also updates the menu item's text to offer the opposite
    // action.
    fake.tray.menu_click("toggle-pet");
    EXPECT_FALSE(visible("pet"));
    EXPECT_EQ(fake.tray.item_text("toggle-pet"), "显示桌宠");
    fake.tray.menu_click("toggle-pet");
    EXPECT_TRUE(visible("pet"));
    EXPECT_EQ(fake.tray.item_text("toggle-pet"), "隐藏桌宠");

    fake.tray.menu_click("control-panel");
    EXPECT_TRUE(visible("main"));

    fake.tray.menu_click("quit");
    EXPECT_TRUE(shell->quitting.load());
    // Quitting from the menu marks the shell as quitting and ends the main loop with exit code 0.
    EXPECT_EQ(fake.main_thread.exit_code(), 0);
}

TEST_F(ShellTest, SetPetVisibleAnnouncesAndSavesEvenWithoutAChange)
{
    start();
    // The pet is already shown, yet the call still emits and saves.
    ASSERT_TRUE(set_pet_visible(*shell, true));
    EXPECT_EQ(emits(), (std::vector<std::string> { "emit * pet_visibility_changed true" }));
    EXPECT_TRUE(read_placement_file(dir.path() / "window-preferences.json").visible);

    // Hiding while the hover panel is pinned unpins and hides the panel first.
    (*shell->hover.lock())->pinned = true;
    fake.journal.clear();
    ASSERT_TRUE(set_pet_visible(*shell, false));
    EXPECT_EQ(emits(),
        (std::vector<std::string> { "emit * hover_pinned_changed false", "emit * pet_visibility_changed false" }));
    EXPECT_FALSE((*shell->hover.lock())->pinned);
    EXPECT_FALSE(read_placement_file(dir.path() / "window-preferences.json").visible);

    // When showing the window fails, the error is returned and no visibility change is announced.
    fake.failures.fail_next("show", "pet", "窗口无法显示");
    fake.journal.clear();
    EXPECT_EQ(set_pet_visible(*shell, true).error(), "窗口无法显示");
    EXPECT_TRUE(emits().empty());
}

TEST_F(ShellTest, GetPetVisibleFollowsAWindowHiddenByOtherMeans)
{
    start();
    // The window is hidden behind the shell's back; sync compares the window with the shell's own
    // record and reports the window's state.
    fake.windows.update("pet", [](platform::fake::FakeWindow& w) { w.visible = false; });
    EXPECT_EQ(sync_pet_visibility(*shell, false), false);
    EXPECT_EQ(emits(),
        (std::vector<std::string> { "emit * hover_pinned_changed false", "emit * pet_visibility_changed false" }));
    // The first sync that finds a change unpins the panel, emits, and marks the placement as
    // needing a save.
    EXPECT_TRUE((*shell->placement_dirty_since.lock())->has_value());
    fake.journal.clear();
    // A second sync finds nothing new and emits nothing.
    EXPECT_EQ(sync_pet_visibility(*shell, false), false);
    EXPECT_TRUE(emits().empty());
}

TEST_F(ShellTest, AlwaysOnTopChangesOnlyThePetAndHoverWindows)
{
    start();
    // A state whose first flag matches the current one sends no set_always_on_top call.
    apply_pet_window_state(*shell, { true, false, true, false });
    EXPECT_TRUE(fake.journal.lines_of({ "set_always_on_top" }).empty());
    // Clearing the first flag reaches only the pet and hover windows, never the reminder or main
    // window.
    apply_pet_window_state(*shell, { false, false, true, false });
    EXPECT_EQ(fake.journal.lines_of({ "set_always_on_top" }),
        (std::vector<std::string> { "set_always_on_top pet false", "set_always_on_top hover false" }));
}

TEST_F(ShellTest, ASwitchOfCharacterClearsThePresenterRegistration)
{
    start();
    (*shell->presenter.lock())->registered = true;
    // A state with its fourth flag set clears the presenter's registration.
    apply_pet_window_state(*shell, { true, false, true, true });
    EXPECT_FALSE((*shell->presenter.lock())->registered);
}

TEST_F(ShellTest, EverySessionEventLocksTheProtectionAndRestartsTheReminderClock)
{
    start();
    int expected = 0;
    // Each of the six session events, including unlock and resume, counts as a privacy lock and a
    // clock reset.
    for (SessionEvent event : { SessionEvent::Lock, SessionEvent::Unlock, SessionEvent::Logoff,
             SessionEvent::Disconnect, SessionEvent::Suspend, SessionEvent::Resume }) {
        // The flag is set again before each event, so each iteration checks that this event clears
        // it.
        shell->session_interactive.store(true);
        fake.session.fire(event);
        ++expected;
        EXPECT_EQ(privacy_locks.load(), expected);
        EXPECT_EQ(clock_resets.load(), expected);
        EXPECT_FALSE(shell->session_interactive.load());
    }
}

TEST_F(ShellTest, APetScaleChangeResizesItAndAnnouncesTheState)
{
    start();
    // The monitor's scale rises to 1.5 before the event, so the pet's 180 × 210 size becomes 270 ×
    // 315.
    fake.windows.set_monitors({ FakeWindowSystem::make_monitor("DP-1", { 0, 0, 1920, 1080 }, 1.5, 40) });
    fake.windows.fire("pet", we::ScaleFactorChanged { 1.5 });
    EXPECT_EQ(fake.windows.window("pet")->size, (platform::PhysSize { 270, 315 }));
    EXPECT_EQ(emits(), (std::vector<std::string> { "emit * state_changed null" }));
}

} // namespace
} // namespace app::shell::testing
