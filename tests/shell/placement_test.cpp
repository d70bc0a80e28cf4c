/*
 * Checks how the shell stores, reads and applies the pet's placement. A placement is a record of a
 * monitor name and origin, x and y fractions of the free space in that monitor's work area, and a
 * visibility flag. The tests save and read window-preferences.json in the fixture's directory,
 * pick a monitor for a record, size and place the pet from it, pull a stray pet back onto a work
 * area, turn a position back into fractions, and run a drag from system move to release. The
 * fixture's default monitor leaves a 1920 x 1040 work area at the origin, where a 180 x 210 pet
 * has 1740 x 830 pixels of free travel.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/activity.hpp"
#include "shell/hover.hpp"
#include "shell/placement.hpp"
#include "shell_fixture.hpp"

namespace app::shell::testing {
namespace {

using platform::Monitor;
using platform::PhysPoint;
using platform::PhysSize;

class PlacementTest : public ShellTest {
protected:
    // start() places the pet at the default fractions, so the pet begins at 1653, 789.
    void SetUp() override { start(); }

    PhysPoint pet_at() const { return fake.windows.window("pet")->position; }
    PhysSize pet_size() const { return fake.windows.window("pet")->size; }
    void move_pet(PhysPoint p)
    {
        fake.windows.update("pet", [p](platform::fake::FakeWindow& w) { w.position = p; });
    }
    // Returns a copy of the shell's placement record, taken under its lock.
    Placement placement() { return **shell->placement.lock(); }
};

TEST_F(PlacementTest, TheFileIsWrittenByteExactPrivateAndThroughATemporaryFile)
{
    **shell->placement.lock() = Placement { "DP-\"1\"", -1920, 0, 1.0, 0.1 + 0.2, false };
    // The record has a quoted monitor name, a negative origin and a sum that is not exactly 0.3.
    // The output shows escaping, signed integers and shortest round-trip doubles such as
    // 0.30000000000000004.
    ASSERT_TRUE(save_window_preferences(*shell));
    EXPECT_EQ(read_file("window-preferences.json"),
        "{\n  \"monitor\": \"DP-\\\"1\\\"\",\n  \"monitorX\": -1920,\n  \"monitorY\": 0,\n  \"xFraction\": 1,\n"
        "  \"yFraction\": 0.30000000000000004,\n  \"visible\": false\n}");
    // The permission bits are masked with perms::all, and only owner read and write remain (0600).
    EXPECT_EQ(
        std::filesystem::status(dir.path() / "window-preferences.json").permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The temporary file is gone after the save, so the final file was moved into place from it.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "window-preferences.json.tmp"));
    // What was written reads back as the same record.
    EXPECT_EQ(read_placement_file(dir.path() / "window-preferences.json"), placement());

    **shell->placement.lock() = Placement {};
    // A default record saves a null monitor, a zero origin, 0.95 fractions and visible true.
    ASSERT_TRUE(save_window_preferences(*shell));
    EXPECT_EQ(read_file("window-preferences.json"),
        "{\n  \"monitor\": null,\n  \"monitorX\": 0,\n  \"monitorY\": 0,\n  \"xFraction\": 0.95,\n"
        "  \"yFraction\": 0.95,\n  \"visible\": true\n}");

    // Whole fractions take their shortest form, as a pet flush against a corner has them.
    **shell->placement.lock() = Placement { std::nullopt, 0, 0, 0.0, 1.0, true };
    ASSERT_TRUE(save_window_preferences(*shell));
    EXPECT_EQ(read_file("window-preferences.json"),
        "{\n  \"monitor\": null,\n  \"monitorX\": 0,\n  \"monitorY\": 0,\n  \"xFraction\": 0,\n"
        "  \"yFraction\": 1,\n  \"visible\": true\n}");
}

TEST_F(PlacementTest, AFailedSaveKeepsTheOldFileAndReportsTheFileSystemText)
{
    // A first save creates the file that the failed save must leave untouched.
    ASSERT_TRUE(save_window_preferences(*shell));
    const std::string before = read_file("window-preferences.json");
    // A directory where the temporary file goes makes the write fail.
    std::filesystem::create_directory(dir.path() / "window-preferences.json.tmp");
    **shell->placement.lock() = Placement { "X", 1, 2, 0.5, 0.5, false };
    Result<void> saved = save_window_preferences(*shell);
    ASSERT_FALSE(saved);
    // The error text is the operating system's message for writing to a directory, passed through
    // as it stands.
    EXPECT_EQ(saved.error(), "Is a directory");
    // The old content survives because the write goes to the temporary path first and fails there.
    EXPECT_EQ(read_file("window-preferences.json"), before);
}

TEST_F(PlacementTest, TheReaderIsStrict)
{
    struct Case {
        std::string text;
        Placement expected;
    };
    // The default-constructed Placement is what any rejected file yields: null monitor, zero
    // origin, 0.95 fractions, visible.
    const Placement defaults;
    const std::vector<Case> cases {
        { R"({"monitor":"A","monitorX":5,"monitorY":-7,"xFraction":1,"yFraction":0,"visible":false,"extra":[1,{}]})",
            Placement { "A", 5, -7, 1.0, 0.0, false } },
        // Files written before whole fractions took their shortest form still read.
        { R"({"xFraction":1.0,"yFraction":0.0,"visible":false})", Placement { std::nullopt, 0, 0, 1.0, 0.0, false } },
        { R"({"visible":false})", Placement { std::nullopt, 0, 0, 0.95, 0.95, false } },
        { R"({"xFraction":"0.5"})", defaults },
        { R"({"visible":false,"visible":false})", defaults },
        { R"({"monitorX":5.0,"visible":false})", defaults },
        { R"({"monitorX":2147483648,"visible":false})", defaults },
        { R"({"monitor":3,"visible":false})", defaults },
        { R"({"visible":0})", defaults },
        { R"({"visible":false} x)", defaults },
        { R"({"visible":false}  )"
          "\n",
            Placement { std::nullopt, 0, 0, 0.95, 0.95, false } },
        { "[]", defaults },
        { "", defaults },
    };
    // Missing keys take their defaults, and unknown keys and trailing whitespace are accepted. A
    // wrong type, a duplicate key, a fractional or out-of-range integer (2147483648 is one past
    // the int32 maximum), trailing text, a non-object or empty text rejects the whole file, and
    // none of its fields survive.
    for (const Case& c : cases) {
        write_file("p.json", c.text);
        EXPECT_EQ(read_placement_file(dir.path() / "p.json"), c.expected) << c.text;
    }
    // A missing file also gives the defaults rather than an error.
    EXPECT_EQ(read_placement_file(dir.path() / "missing.json"), defaults);
}

TEST_F(PlacementTest, TheMonitorIsChosenByNameThenNearestPositionThenPrimary)
{
    const Monitor left = FakeWindowSystem::make_monitor("DP-1", { -1920, 0, 1920, 1080 });
    const Monitor right = FakeWindowSystem::make_monitor("DP-1", { 1920, 0, 1920, 1080 });
    const Monitor primary = FakeWindowSystem::make_monitor("HDMI-1", { 0, 0, 1920, 1080 });
    Monitor unnamed = FakeWindowSystem::make_monitor("", { 0, 1080, 1920, 1080 });
    unnamed.name.reset();
    // The second argument makes the third monitor in the list (index 2) the primary.
    fake.windows.set_monitors({ left, right, primary, unnamed }, 2);

    struct Case {
        std::optional<std::string> name;
        std::int32_t x, y;
        Monitor expected;
    };
    for (const Case& c : {
             Case { "DP-1", 1000, 0, right }, // 920 from the right one, 2920 from the left
             Case { "DP-1", 0, 0, left }, // equally far: the first listed
             Case { "DP-9", 1920, 0, primary }, // detached
             Case { std::nullopt, 1920, 0, unnamed }, // null matches only a monitor without a name
         }) {
        // Names are matched first, and a missing name matches only a monitor without one. Only the
        // monitors that match compete on distance from the record's origin. With no match, the
        // primary is chosen.
        const std::optional<Monitor> chosen = choose_placement_monitor(*shell, Placement { c.name, c.x, c.y });
        ASSERT_TRUE(chosen);
        EXPECT_EQ(*chosen, c.expected) << c.name.value_or("null") << " " << c.x;
    }
    // With no primary, an unmatched name falls back to the first listed monitor. With no monitors
    // at all, the result is empty.
    fake.windows.set_monitors({ right, left }, std::nullopt);
    EXPECT_EQ(choose_placement_monitor(*shell, Placement { "X" }), right);
    fake.windows.set_monitors({}, std::nullopt);
    EXPECT_FALSE(choose_placement_monitor(*shell, Placement {}));
}

TEST_F(PlacementTest, ThePetIsSizedByScaleAndPlacedAtItsFractions)
{
    // Size is 180 x 210 times scale, rounded, so 1.25 gives 225 x 262.5, which becomes 263.
    // Position is the fraction of free space: round(0.95 × 1740) = 1653 and round(0.95 × 830) =
    // 789. Fractions are clamped to [0, 1], a NaN x lands where 0.95 does, and a pet larger than
    // the area goes to the work area's origin.
    struct Case {
        double scale;
        double fx, fy;
        PhysSize size;
        PhysPoint at;
    };
    // Work area 1920 x 1040.
    for (const Case& c : {
             Case { 1.0, 0.95, 0.95, { 180, 210 }, { 1653, 789 } }, Case { 1.5, 0.0, 1.0, { 270, 315 }, { 0, 725 } },
             Case { 1.25, 0.5, 0.5, { 225, 263 }, { 848, 389 } }, Case { 1.0, -3.0, 7.0, { 180, 210 }, { 0, 830 } },
             Case { 1.0, std::nan(""), 0.0, { 180, 210 }, { 1653, 0 } },
             Case { 20.0, 0.7, 0.2, { 3600, 4200 }, { 0, 0 } }, // larger than the work area
         }) {
        // The same 40-pixel reservation is kept at every scale, so the work area stays 1920 x
        // 1040.
        fake.windows.set_monitors({ FakeWindowSystem::make_monitor("DP-1", { 0, 0, 1920, 1080 }, c.scale, 40) });
        ASSERT_TRUE(place_pet_window(*shell, Placement { "DP-1", 0, 0, c.fx, c.fy }));
        EXPECT_EQ(pet_size(), c.size) << c.scale;
        EXPECT_EQ(pet_at(), c.at) << c.scale << " " << c.fx;
    }
}

TEST_F(PlacementTest, KeepingOnScreenSnapsIntoTheWorkAreaOverlappedMost)
{
    // Half off the right edge of the only monitor: the right edge comes back to the work area's.
    move_pet({ 1830, 500 });
    // A 180-wide pet at 1830 reaches 2010, so it snaps to 1920 − 180 = 1740 and keeps its y.
    ASSERT_TRUE(keep_pet_on_screen(*shell));
    EXPECT_EQ(pet_at(), (PhysPoint { 1740, 500 }));
    // Below the panel: back up onto the work area.
    move_pet({ 10, 1000 });
    // The bottom at 1210 passes 1040, so y becomes 1040 − 210 = 830.
    ASSERT_TRUE(keep_pet_on_screen(*shell));
    EXPECT_EQ(pet_at(), (PhysPoint { 10, 830 }));

    // Straddling two monitors equally: the later one in the list wins.
    fake.windows.set_monitors({ FakeWindowSystem::make_monitor("A", { 0, 0, 1920, 1080 }),
        FakeWindowSystem::make_monitor("B", { 1920, 0, 1920, 1080 }) });
    // The pet spans 1830 to 2010: 90 pixels fall on A and 90 on B, the tie goes to B, and the pet
    // moves to B's left edge at 1920.
    move_pet({ 1830, 100 });
    fake.journal.clear();
    ASSERT_TRUE(keep_pet_on_screen(*shell));
    EXPECT_EQ(pet_at(), (PhysPoint { 1920, 100 }));
    // Already inside: no move at all.
    fake.journal.clear();
    ASSERT_TRUE(keep_pet_on_screen(*shell));
    EXPECT_TRUE(fake.journal.lines_of({ "set_position" }).size() <= 1); // the panel may follow
    EXPECT_TRUE(fake.journal.lines_of({ "set_position" }).empty()
        || fake.journal.lines_of({ "set_position" })[0].starts_with("set_position hover"));

    // Off every work area: to the last monitor.
    move_pet({ 9000, 9000 });
    // These monitors reserve nothing, so the last one's bottom-right corner gives 1920 + 1920 −
    // 180 = 3660 and 1080 − 210 = 870.
    ASSERT_TRUE(keep_pet_on_screen(*shell));
    EXPECT_EQ(pet_at(), (PhysPoint { 3660, 870 }));
}

TEST_F(PlacementTest, RecordingGivesFractionsWithoutDividingByZero)
{
    // 1740 / 1740 and 830 / 830 give fractions of 1 on the monitor containing the pet, recorded
    // with its origin.
    move_pet({ 1740, 830 });
    ASSERT_TRUE(record_pet_placement(*shell));
    EXPECT_EQ(placement(), (Placement { "DP-1", 0, 0, 1.0, 1.0, true }));
    // Recording also stamps the placement as dirty so that the watcher saves it later.
    EXPECT_TRUE(**shell->placement_dirty_since.lock());

    // A pet wider and taller than the work area.
    fake.windows.update("pet", [](platform::fake::FakeWindow& w) { w.size = { 3000, 2000 }; });
    // The free space is negative here, and both fractions come out as 0 rather than from a
    // division by zero or by a negative span.
    move_pet({ 0, 0 });
    ASSERT_TRUE(record_pet_placement(*shell));
    EXPECT_EQ(placement().x_fraction, 0.0);
    EXPECT_EQ(placement().y_fraction, 0.0);
}

TEST_F(PlacementTest, ADragStartsWithTheSystemMoveAndEndsOnceTheButtonIsUp)
{
    **shell->hover.lock() = HoverRecord { 4, true, true, true, true, false };
    fake.journal.clear();
    ASSERT_TRUE(start_pet_drag(*shell));
    EXPECT_TRUE(shell->dragging.load());
    const HoverRecord hover = **shell->hover.lock();
    // The drag steps the generation and clears the pointer flags, so hover delays reported before
    // the drag are no longer current.
    EXPECT_EQ(hover.generation, 5U);
    EXPECT_FALSE(hover.pet || hover.pet_focus || hover.panel);
    EXPECT_TRUE(hover.pinned); // a drag keeps the pin
    // The hover panel is hidden before the system move starts, in that order.
    EXPECT_EQ(
        fake.journal.lines_of({ "hide", "start_move" }), (std::vector<std::string> { "hide hover", "start_move pet" }));

    // Still held: nothing ends.
    fake.input.set_left_button(true);
    move_pet({ 1900, 100 });
    // With the button still held, finishing does nothing: the drag stays on and nothing is
    // stamped.
    finish_pet_drag(*shell);
    EXPECT_TRUE(shell->dragging.load());
    EXPECT_FALSE(**shell->placement_dirty_since.lock());

    // Released half off screen: pulled back, recorded and stamped for the delayed save.
    fake.input.set_left_button(false);
    // The monotonic clock moves, so the stamp checked below is the time of the release.
    fake.clock.advance(std::chrono::milliseconds(20));
    finish_pet_drag(*shell);
    EXPECT_FALSE(shell->dragging.load());
    // 1900 is pulled back to 1740, the right edge of free travel, which records an x fraction of
    // 1.0.
    EXPECT_EQ(pet_at(), (PhysPoint { 1740, 100 }));
    EXPECT_EQ(**shell->placement_dirty_since.lock(), fake.clock.now_monotonic());
    EXPECT_EQ(placement().x_fraction, 1.0);

    // A system move that cannot start leaves no drag behind.
    fake.failures.fail_next("start_move", "pet", "no pointer grab");
    // The drag flag is left off when the system move fails, and the window step's error text is
    // returned as it stands.
    Result<void> failed = start_pet_drag(*shell);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "no pointer grab");
    EXPECT_FALSE(shell->dragging.load());
}

TEST_F(PlacementTest, ResettingThePositionShowsAHiddenPetAndSavesAtOnce)
{
    ASSERT_TRUE(set_pet_visible(*shell, false));
    move_pet({ 5, 5 });
    // Resetting shows the hidden pet, applies the default fractions (1653, 789) and writes the
    // file at once instead of waiting for the watcher's delayed save.
    ASSERT_TRUE(reset_pet_position(*shell));
    EXPECT_TRUE(visible("pet"));
    EXPECT_EQ(pet_at(), (PhysPoint { 1653, 789 }));
    EXPECT_EQ(
        read_placement_file(dir.path() / "window-preferences.json"), (Placement { "DP-1", 0, 0, 0.95, 0.95, true }));
}

} // namespace
} // namespace app::shell::testing
