#include <string>

#include <gtest/gtest.h>

#include "lib/bridge/command_table.hpp"

namespace app::lib {
namespace {

TEST(CommandTable, FindsEveryCommandByItsExactNameOnly)
{
    std::size_t deferred = 0;
    for (std::size_t i = 0; i < kCommands.size(); ++i) {
        EXPECT_EQ(find_command(kCommands[i].name), i) << kCommands[i].name;
        if (kCommands[i].mode == CommandMode::Deferred)
            ++deferred;
    }
    EXPECT_EQ(kCommands.size(), 64U);
    EXPECT_EQ(deferred, 14U);
}

TEST(CommandTable, RefusesNearMissesAndNamesOutsideTheLengthBounds)
{
    using namespace std::string_literals;
    // The names with a NUL inside are built with their length: a plain literal would end at the NUL.
    const std::string near_misses[] = {
        "Quit_app", "quit_app ", " quit_app", "quit", "QUIT_APP", "quit_ap", "quit_appx", "quit_app\n", "quit\0app"s,
        "quit_app\0"s, "quit_app\0x"s, "", "get_snap", "get_snapshot_",
        "save_task_schedule_patch_long", // 29 bytes, unknown
        "dismiss_reminder_delivery_xyz", "ack_manual_reminder_delivery__", // 30 bytes
    };
    for (const std::string& name : near_misses)
        EXPECT_FALSE(find_command(name)) << '"' << name << "\" (" << name.size() << " bytes)";
    EXPECT_TRUE(find_command("pin_hover"));
    EXPECT_TRUE(find_command("ack_manual_reminder_delivery"));
}

} // namespace
} // namespace app::lib
