/*
 * Tests the autostart switch in two settings: a fake platform that keeps a command entry and a
 * separate system approval entry, and a real XDG desktop-entry file in a temporary folder.
 * `Autostart` compares the stored command with the one `build_autostart_command` makes from the
 * current executable path, and returns a status of four flags: supported, enabled, needs repair
 * and disabled by the system. `set_enabled` writes or removes entries and returns the resulting
 * status. Store and path failures come back as texts that name the action and carry the OS
 * message. The last test checks how the autostart folder is chosen from the environment.
 */
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "base/unicode.hpp"
#include "platform/fake/fake_platform.hpp"
#include "startup/autostart.hpp"
#include "startup/xdg_autostart_store.hpp"
#include "support/temp_dir.hpp"

namespace app::startup {
namespace {

using platform::AutostartPlace;
using platform::StoredValue;
using platform::fake::FakeAutostart;
using platform::fake::FakePlatform;

// The program path whose quoted form the status tests treat as the matching entry.
constexpr char kProgram[] = "/opt/tolvane/tolvane-desktop-assistant";
// What `build_autostart_command` makes of `kProgram`: the path in double quotes, then
// `--autostart`.
constexpr char kCommand[] = "\"/opt/tolvane/tolvane-desktop-assistant\" --autostart";

TEST(BuildAutostartCommand, QuotesThePathAsOneExecArgument)
{
    EXPECT_EQ(build_autostart_command(kProgram), std::string(kCommand));
    // Traced on this path: inside the quotes `%` becomes `%%`, and `"`, `$`, backquote and
    // backslash each get a backslash before them. Spaces and Chinese characters pass through
    // unchanged.
    EXPECT_EQ(build_autostart_command("/home/小明/My Apps/100% \"pet\"/$bin`x`\\run"),
        std::string(R"("/home/小明/My Apps/100%% \"pet\"/\$bin\`x\`\\run" --autostart)"));
    // Every refused path gives the same text: an empty path, a line feed, a carriage return, an
    // embedded NUL, and a byte that is not valid UTF-8. The NUL case is built with an explicit
    // length of 4, so the string keeps the NUL rather than ending at it.
    for (const std::string& bad :
        { std::string(), std::string("/a\nb"), std::string("/a\rb"), std::string("/a\0b", 4), std::string("/bad\xff") })
        EXPECT_EQ(build_autostart_command(bad).error(), "当前程序路径无法用于开机自启。");
}

TEST(AutostartStatusJson, KeepsTheKeyOrder)
{
    // The JSON members follow the field order of `AutostartStatus`. The brace-initialised statuses
    // in the tests below use that same order: supported, enabled, needsRepair, disabledBySystem.
    EXPECT_EQ(write_autostart_status({ true, false, true, false }),
        R"({"supported":true,"enabled":false,"needsRepair":true,"disabledBySystem":false})");
}

class AutostartTest : public ::testing::Test {
protected:
    // Builds a Text value in the UTF-16LE byte form in which the fake store holds text.
    StoredValue text(const std::string& utf8)
    {
        return StoredValue { StoredValue::Kind::Text, utf16le_from_utf8(utf8) };
    }

    FakePlatform fake;
    // Reads and writes through the fake's autostart store and takes the executable path from the
    // fake's paths.
    Autostart autostart { fake.autostart, fake.paths };
};

TEST_F(AutostartTest, StatusFollowsTheEntryAndTheSystemsApproval)
{
    struct Case {
        std::optional<StoredValue> command;
        std::optional<StoredValue> approval;
        AutostartStatus expected;
    };
    // A binary approval value that the cases below expect to count as switched off by the system.
    const StoredValue withdrawn { StoredValue::Kind::Binary, { 3, 0, 0, 0, 9 } };
    // A blank entry is off even with a withdrawn approval. Surrounding spaces, tabs and U+3000 are
    // trimmed before comparing. An entry that names another path is on but needs repair. The last
    // two approvals, with another leading byte or only two bytes, are not counted as withdrawn.
    const std::vector<Case> cases {
        { std::nullopt, std::nullopt, { true, false, false, false } },
        { text("  \t "), withdrawn, { true, false, false, false } },
        { text(std::string("  ") + kCommand + "\u3000"), std::nullopt, { true, true, false, false } },
        { text("\"/old/place/tolvane\" --autostart"), std::nullopt, { true, true, true, false } },
        // Paths are case-sensitive here: other letter case names another file.
        { text("\"/OPT/tolvane/tolvane-desktop-assistant\" --autostart"), std::nullopt, { true, true, true, false } },
        { text(kCommand), withdrawn, { true, false, false, true } },
        { text(kCommand), StoredValue { StoredValue::Kind::Binary, { 7, 0, 0, 0 } }, { true, false, false, true } },
        { text(kCommand), StoredValue { StoredValue::Kind::Binary, { 2, 0, 0, 0 } }, { true, true, false, false } },
        { text(kCommand), StoredValue { StoredValue::Kind::Binary, { 3, 0 } }, { true, true, false, false } },
    };
    for (const Case& c : cases) {
        // Both places are set, or cleared with `nullopt`, on every case, so nothing from one case
        // carries into the next.
        fake.autostart.set(AutostartPlace::Command, c.command);
        fake.autostart.set(AutostartPlace::Approval, c.approval);
        auto status = autostart.status();
        // Stops the case before `*status` is read when reading failed.
        ASSERT_TRUE(status) << status.error();
        // On a mismatch, the JSON form of the actual status is printed.
        EXPECT_EQ(*status, c.expected) << write_autostart_status(*status);
    }
}

TEST_F(AutostartTest, UnreadableEntriesAreReportedAndCanStillBeSwitchedOff)
{
    // An entry of kind Other is not text. Reading it and switching on are both refused, yet
    // switching off still removes the entry.
    fake.autostart.set(AutostartPlace::Command, StoredValue { StoredValue::Kind::Other, { 1, 0, 0, 0 } });
    EXPECT_EQ(autostart.status().error(), "开机自启记录格式无效，请先在桌面的自动启动设置中检查。");
    EXPECT_EQ(autostart.set_enabled(true).error(), "开机自启记录格式无效，请先在桌面的自动启动设置中检查。");
    ASSERT_TRUE(autostart.set_enabled(false));
    EXPECT_FALSE(fake.autostart.get(AutostartPlace::Command));

    // Text bytes that are not valid UTF-16LE give the encoding error instead of the format error.
    fake.autostart.set(AutostartPlace::Command, StoredValue { StoredValue::Kind::Text, { 0x00, 0xD8, 0, 0 } });
    EXPECT_EQ(autostart.status().error(), "开机自启记录编码无效。");

    fake.autostart.set(AutostartPlace::Command, text(kCommand));
    // A Text approval is not the binary form expected, so the status read fails even though the
    // command matches.
    fake.autostart.set(AutostartPlace::Approval, text("x"));
    EXPECT_EQ(autostart.status().error(), "桌面自动启动状态格式无效。");

    // The path failure is reported as the OS message followed by `(os error N)`. The approval is
    // cleared first so that its format error does not come back instead.
    fake.paths.set_executable_path(tl::unexpected(platform::OsError { 2, "No such file or directory" }));
    fake.autostart.set(AutostartPlace::Approval, std::nullopt);
    EXPECT_EQ(autostart.status().error(), "无法读取当前程序位置：No such file or directory (os error 2)");
}

TEST_F(AutostartTest, SwitchingOnWritesTheCommandAndClearsAWithdrawnApproval)
{
    fake.autostart.set(AutostartPlace::Command, text("\"/old/place\" --autostart"));
    // A stale command and a withdrawn approval: switching on must fix both.
    fake.autostart.set(AutostartPlace::Approval, StoredValue { StoredValue::Kind::Binary, { 3, 0, 0, 0 } });
    auto status = autostart.set_enabled(true);
    ASSERT_TRUE(status) << status.error();
    EXPECT_EQ(*status, (AutostartStatus { true, true, false, false }));
    // The journal shows the order: the new command is written first, then the approval is removed.
    EXPECT_EQ(fake.journal.lines(),
        (std::vector<std::string> { std::string("autostart_write ") + kCommand, "autostart_remove approval" }));

    // Already on and sound: nothing is written.
    fake.journal.clear();
    // The entry now matches and nothing is withdrawn, so the second call finds nothing to do.
    ASSERT_TRUE(autostart.set_enabled(true));
    EXPECT_TRUE(fake.journal.lines().empty());

    // Switching off returns the plain off status.
    ASSERT_EQ(autostart.set_enabled(false), (AutostartStatus { true, false, false, false }));
}

TEST_F(AutostartTest, FailuresCarryTheirLabelAndAChangeThatDidNotTakeIsReported)
{
    // `fail_next` makes the next store operation of that name fail. Each resulting error text
    // starts with a prefix naming the action: saving, switching off or reading.
    fake.failures.fail_next("autostart_write", "command", "Access is denied.");
    EXPECT_EQ(autostart.set_enabled(true).error(), "保存开机自启设置失败：Access is denied. (os error 5)");
    // The entry is set directly, so that switching off has something to remove.
    fake.autostart.set(AutostartPlace::Command, text(kCommand));
    fake.failures.fail_next("autostart_remove", "command", "Access is denied.");
    EXPECT_EQ(autostart.set_enabled(false).error(), "关闭开机自启设置失败：Access is denied. (os error 5)");
    fake.failures.fail_next("autostart_read", "command", "Access is denied.");
    EXPECT_EQ(autostart.status().error(), "读取开机自启设置失败：Access is denied. (os error 5)");
}

// The XDG autostart entry, in a temporary config folder.
class XdgAutostartTest : public ::testing::Test {
protected:
    // Reads the whole desktop-entry file as one string, so the tests can compare its exact text.
    [[nodiscard]] std::string entry() const
    {
        std::ifstream in(store.file());
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    app::testing::TempDir dir;
    // The store's folder lies inside the temporary directory, so the user's own autostart folder
    // is never touched.
    XdgAutostartStore store { dir.path() / "autostart" };
    platform::fake::FakePaths paths;
    // This store has no separate approval place; the file's own keys say whether the desktop has
    // switched it off.
    Autostart autostart { store, paths };
};

TEST_F(XdgAutostartTest, SwitchingOnAndOffWritesTheEntry)
{
    // A space and a `%` in the path check quoting in the Exec line, where `%` is written as `%%`.
    paths.set_executable_path(std::filesystem::path("/home/user/My Apps/100%/tolvane"));
    // No file exists yet, so the status is off with nothing to repair.
    EXPECT_EQ(autostart.status(), (AutostartStatus { true, false, false, false }));

    ASSERT_EQ(autostart.set_enabled(true), (AutostartStatus { true, true, false, false }));
    // The exact file written on the first switch-on, with the name line and `Terminal=false`.
    EXPECT_EQ(entry(),
        "[Desktop Entry]\nType=Application\nName=禾朔桌宠\nExec=\"/home/user/My Apps/100%%/tolvane\" --autostart\n"
        "Terminal=false\n");

    // Switching off keeps the file but marks it hidden and disabled, instead of deleting it.
    ASSERT_EQ(autostart.set_enabled(false), (AutostartStatus { true, false, false, false }));
    const std::string off = entry();
    EXPECT_NE(off.find("Hidden=true\n"), std::string::npos);
    EXPECT_NE(off.find("X-GNOME-Autostart-enabled=false\n"), std::string::npos);

    ASSERT_EQ(autostart.set_enabled(true), (AutostartStatus { true, true, false, false }));
    // Switching on again rewrites the file without the Hidden key.
    EXPECT_EQ(entry().find("Hidden"), std::string::npos);
}

TEST_F(XdgAutostartTest, ReadsEntriesWrittenByOthers)
{
    // A backslash in the path checks that escapes in Exec are undone before the path is compared.
    paths.set_executable_path(std::filesystem::path("/opt/a\\b/tolvane"));
    std::filesystem::create_directories(dir.path() / "autostart");
    auto write = [&](const std::string& text) { std::ofstream(store.file()) << text; };

    // Backslashes are escaped twice in the file: once for the quoted argument, once for the string.
    write("[Desktop Entry]\nType=Application\nExec=\"/opt/a\\\\\\\\b/tolvane\" --autostart\n");
    // The unescaped Exec path matches the program, so the entry counts as on and sound.
    EXPECT_EQ(autostart.status(), (AutostartStatus { true, true, false, false }));

    // Switched off in the desktop's own start-up settings.
    write("[Desktop Entry]\nExec=\"/opt/a\\\\\\\\b/tolvane\" --autostart\nX-GNOME-Autostart-enabled=false\n");
    // The desktop's disabled key gives enabled=false and disabledBySystem=true, and switching on
    // clears it.
    EXPECT_EQ(autostart.status(), (AutostartStatus { true, false, false, true }));
    ASSERT_EQ(autostart.set_enabled(true), (AutostartStatus { true, true, false, false }));

    write("[Desktop Entry]\nExec=/usr/bin/other\nHidden=true\n");
    // `Hidden=true` in the entry's own group makes it off, whatever the Exec line says.
    EXPECT_EQ(autostart.status(), (AutostartStatus { true, false, false, false }));

    // Keys of other groups are not the entry's.
    write("[Desktop Entry]\nExec=/usr/bin/other\n[Desktop Action x]\nHidden=true\n");
    // The Hidden key under another group is ignored, so the entry is on, but its Exec names
    // another program, so it needs repair.
    EXPECT_EQ(autostart.status(), (AutostartStatus { true, true, true, false }));
}

TEST(XdgAutostartDir, FollowsXdgConfigHome)
{
    // `setenv` changes the whole process, so the old values are kept here and put back at the end
    // for the tests that follow.
    const char* saved = std::getenv("XDG_CONFIG_HOME");
    const std::optional<std::string> restore = saved ? std::optional<std::string>(saved) : std::nullopt;
    const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "/";
    ::setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
    // An absolute `XDG_CONFIG_HOME` is used as the config folder.
    EXPECT_EQ(xdg_autostart_dir(), std::filesystem::path("/tmp/cfg/autostart"));
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    ::setenv("HOME", "/home/u", 1);
    // A relative `XDG_CONFIG_HOME` is ignored, and the folder falls back to `$HOME/.config`.
    EXPECT_EQ(xdg_autostart_dir(), std::filesystem::path("/home/u/.config/autostart"));
    ::setenv("HOME", home.c_str(), 1);
    // Unsets the variable if it was not set before the test.
    if (restore)
        ::setenv("XDG_CONFIG_HOME", restore->c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

} // namespace
} // namespace app::startup
