#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/hover.hpp"
#include "shell/placement.hpp"
#include "shell_fixture.hpp"

namespace app::shell::testing {
namespace {

using namespace std::chrono_literals;
using platform::PhysPoint;

class HoverTest : public ShellTest {
protected:
    void SetUp() override { start(); }

    // Reports; the report's delay waits as a timer of the main loop.
    void report(bool active, std::string_view source)
    {
        const std::size_t before = fake.main_thread.timers();
        ASSERT_TRUE(set_hover_active(*shell, active, source));
        ASSERT_EQ(fake.main_thread.timers(), before + 1);
    }

    // Moves the fake clock on and runs the delays that came due, `due` of them.
    void pass(std::chrono::milliseconds step, std::size_t due)
    {
        const std::size_t waiting = fake.main_thread.timers();
        fake.clock.advance(step);
        fake.main_thread.run_until_idle();
        ASSERT_EQ(fake.main_thread.timers(), waiting - due);
    }

    HoverRecord hover() { return **shell->hover.lock(); }
    platform::fake::FakeWindow panel() const { return *fake.windows.window("hover"); }
    void move_pet(PhysPoint p)
    {
        fake.windows.update("pet", [p](platform::fake::FakeWindow& w) { w.position = p; });
    }
};

TEST_F(HoverTest, ThePanelShows130MsAfterEnteringAndHides350MsAfterLeaving)
{
    report(true, "pet");
    pass(129ms, 0);
    EXPECT_FALSE(panel().visible);
    pass(1ms, 1);
    EXPECT_TRUE(panel().visible);
    EXPECT_FALSE(panel().focusable);
    EXPECT_EQ(panel().position, (PhysPoint { 1285, 451 })); // left of the pet, bottom edges aligned
    EXPECT_EQ(panel().size, (platform::PhysSize { 360, 548 }));

    report(false, "pet");
    pass(349ms, 0);
    EXPECT_TRUE(panel().visible);
    pass(1ms, 1);
    EXPECT_FALSE(panel().visible);

    // Leaving and coming back within the hide delay: the older update is dropped, no hide at all.
    report(true, "pet");
    pass(130ms, 1);
    fake.journal.clear();
    report(false, "pet");
    pass(100ms, 0);
    report(true, "pet");
    pass(130ms, 1); // the return: shows (already shown)
    pass(120ms, 1); // the leave's update: no longer current
    EXPECT_TRUE(panel().visible);
    EXPECT_TRUE(fake.journal.lines_of({ "hide" }).empty());
}

TEST_F(HoverTest, SourcesAndDismissal)
{
    Result<void> unknown = set_hover_active(*shell, true, "main");
    ASSERT_FALSE(unknown);
    EXPECT_EQ(unknown.error(), "未知悬浮来源。");
    EXPECT_EQ(hover().generation, 0U);

    ASSERT_TRUE(close_hover_on_main_thread(*shell));
    EXPECT_EQ(emits(), (std::vector<std::string> { "emit * hover_pinned_changed false" }));
    EXPECT_TRUE(hover().dismissed);
    const std::uint64_t generation = hover().generation;

    // Focus and panel reports cannot bring a closed panel back, nor step the generation.
    ASSERT_TRUE(set_hover_active(*shell, true, "pet-focus"));
    ASSERT_TRUE(set_hover_active(*shell, true, "hover"));
    EXPECT_EQ(hover().generation, generation);
    EXPECT_EQ(fake.main_thread.timers(), 0U);
    // Their "left" reports still count.
    report(false, "hover");
    EXPECT_EQ(hover().generation, generation + 1);
    pass(350ms, 1);

    // The pointer coming back to the pet does.
    report(true, "pet");
    EXPECT_FALSE(hover().dismissed);
    pass(130ms, 1);
    EXPECT_TRUE(panel().visible);
}

TEST_F(HoverTest, AHiddenPetNeverShowsThePanel)
{
    ASSERT_TRUE(set_pet_visible(*shell, false));
    fake.main_thread.run_until_idle();
    report(true, "pet");
    pass(130ms, 1);
    EXPECT_FALSE(panel().visible);
}

TEST_F(HoverTest, ReportsDuringADragWaitForItsEnd)
{
    // The pointer rests on the pet where it is let go: the panel shows then, not before.
    fake.input.set_left_button(true);
    ASSERT_TRUE(start_pet_drag(*shell));
    report(false, "pet");
    report(true, "pet");
    pass(350ms, 2);
    EXPECT_FALSE(panel().visible);
    fake.input.set_left_button(false);
    finish_pet_drag(*shell);
    EXPECT_TRUE(panel().visible);

    // The pointer left the pet during the drag: nothing shows at its end.
    report(false, "pet");
    pass(350ms, 1);
    fake.input.set_left_button(true);
    ASSERT_TRUE(start_pet_drag(*shell));
    report(true, "pet");
    report(false, "pet");
    pass(350ms, 2);
    fake.input.set_left_button(false);
    finish_pet_drag(*shell);
    EXPECT_FALSE(panel().visible);
}

TEST_F(HoverTest, ThePanelGoesRightOfAPetAtTheLeftEdgeAndStaysInsideTheWorkArea)
{
    struct Case {
        PhysPoint pet;
        double scale;
        PhysPoint expected;
    };
    for (const Case& c :
        {
            Case { { 1653, 789 }, 1.0, { 1285, 451 } }, Case { { 100, 789 }, 1.0, { 288, 451 } }, // no room on the left
            Case { { 100, 0 }, 1.0, { 288, 0 } }, // top clamped to the work area
            Case { { 1700, 600 }, 2.0, { 964, 0 } }, // 720 x 1096 panel, taller than the area
        }) {
        fake.windows.set_monitors({ FakeWindowSystem::make_monitor("DP-1", { 0, 0, 1920, 1080 }, c.scale, 40) });
        move_pet(c.pet);
        ASSERT_TRUE(place_hover_window(*shell));
        EXPECT_EQ(panel().position, c.expected) << c.pet.x << "," << c.pet.y;
    }
    // Unchanged geometry is not applied again.
    fake.journal.clear();
    ASSERT_TRUE(place_hover_window(*shell));
    EXPECT_TRUE(fake.journal.lines().empty());
}

TEST_F(HoverTest, PinningShowsAndFocusesAndUnpinningHidesUnlessThePointerStays)
{
    ASSERT_TRUE(pin_hover_on_main_thread(*shell, true));
    EXPECT_TRUE(panel().visible);
    EXPECT_TRUE(panel().focusable);
    EXPECT_TRUE(panel().focused);
    ASSERT_TRUE(pin_hover_on_main_thread(*shell, false));
    EXPECT_FALSE(panel().visible);
    EXPECT_FALSE(panel().focusable);
    EXPECT_EQ(emits(),
        (std::vector<std::string> { "emit * hover_pinned_changed true", "emit * hover_pinned_changed false" }));

    // With the pointer over the pet the panel stays, no longer focusable.
    report(true, "pet");
    pass(130ms, 1);
    ASSERT_TRUE(pin_hover_on_main_thread(*shell, true));
    ASSERT_TRUE(pin_hover_on_main_thread(*shell, false));
    EXPECT_TRUE(panel().visible);
    EXPECT_FALSE(panel().focusable);

    // A failing window step replies its text and sends no event.
    fake.journal.clear();
    fake.failures.fail_next("focus", "hover", "focus refused");
    Result<void> pinned = pin_hover_on_main_thread(*shell, true);
    ASSERT_FALSE(pinned);
    EXPECT_EQ(pinned.error(), "focus refused");
    EXPECT_TRUE(emits().empty());
}

TEST_F(HoverTest, ClosingAPanelThatStaysUpAsksToTryAgain)
{
    ASSERT_TRUE(pin_hover_on_main_thread(*shell, true));
    fake.windows.update("hover", [](platform::fake::FakeWindow& w) { w.ignores_hide = true; });
    fake.journal.clear();
    Result<void> closed = close_hover_on_main_thread(*shell);
    ASSERT_FALSE(closed);
    EXPECT_EQ(closed.error(), "信息卡暂未收起，请再试一次。");
    EXPECT_TRUE(emits().empty());
    EXPECT_TRUE(hover().dismissed);
    EXPECT_FALSE(hover().pinned);
}

} // namespace
} // namespace app::shell::testing
