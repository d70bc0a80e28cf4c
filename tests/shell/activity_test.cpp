/*
 * Drives the pet's idle wandering through the shell fixture's fakes: a clock, the idle-input time,
 * a window list and a journal of emitted events. Each tick advances the fake clock and runs
 * tick_pet_activity once. The tests cover publishing activity records to the pet window, the 3D
 * presenter protocol, starting a walk after three idle minutes, the conditions that keep the pet
 * still, switching wandering off, and retrying a failed window move.
 */
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/activity.hpp"
#include "shell/hover.hpp"
#include "shell/placement.hpp"
#include "shell_fixture.hpp"

namespace app::shell::testing {
namespace {

using namespace std::chrono_literals;
using platform::PhysPoint;
using platform_activity::PetActivity;

// Every test starts with the shell running and the pet adopted, because an unadopted pet is one of
// the conditions that keep it resting.
class ActivityTest : public ShellTest {
protected:
    void SetUp() override
    {
        start();
        shell->adopted.store(true);
    }

    // One tick of the motion ticker's pace, run on the main thread.
    void tick(std::chrono::milliseconds step = 33ms)
    {
        // A 0ms step runs the logic without moving time.
        fake.clock.advance(step);
        tick_pet_activity(*shell);
    }

    PhysPoint pet_at() const { return fake.windows.window("pet")->position; }
    // Only journal lines recorded under "emit" count as activity events.
    std::vector<std::string> activity_events() const { return fake.journal.lines_of({ "emit" }); }
};

// A record equal to the last one published is dropped. The first distinct record goes out with
// sequence 1 and its duplicate does not. A NaN speed never equals itself, so both NaN records are
// sent and the sequence reaches 3.
TEST_F(ActivityTest, OnlyChangedRecordsArePublishedToThePetWindowWithARisingSequence)
{
    reset_pet_activity(*shell, true, true);
    EXPECT_TRUE(activity_events().empty()); // the rest record was already the last one
    PetActivity record;
    record.speed = 2.5;
    emit_pet_activity_changed(*shell, record);
    emit_pet_activity_changed(*shell, record);
    EXPECT_EQ(activity_events(),
        (std::vector<std::string> { "emit pet pet_activity_changed "
                                    R"({"activity":"rest","facing":1,"active":false,"speed":2.5,"visible":true,)"
                                    R"("dragging":false,"preparing":false,"generation":0,"ticket":0,"sequence":1})" }));
    EXPECT_EQ(get_pet_activity(*shell).sequence, 1U);
    record.speed = std::nan("");
    emit_pet_activity_changed(*shell, record);
    emit_pet_activity_changed(*shell, record);
    EXPECT_EQ(get_pet_activity(*shell).sequence, 3U); // not a number is always news
}

// The window label is checked first, so only "pet" gets past it. The stride must be finite and
// within range, and the character must be 3D. Each registration returns a new generation. A
// heartbeat naming an old generation is refused, but unregistering an old one leaves the current
// registration in place.
TEST_F(ActivityTest, ThePresenterProtocol)
{
    auto error_of = [](const auto& result) { return result ? std::string() : result.error(); };
    EXPECT_EQ(error_of(register_companion(*shell, "main", std::nan(""))), "仅桌宠窗口可注册动作呈现");
    EXPECT_EQ(error_of(companion_ready(*shell, "hover", 0, 0)), "仅桌宠窗口可确认动作");
    EXPECT_EQ(error_of(companion_heartbeat(*shell, "pets", 0)), "仅桌宠窗口可保持动作呈现");
    EXPECT_EQ(error_of(unregister_companion(*shell, "", 0)), "仅桌宠窗口可注销动作呈现");
    // 0.09 and 1.01 sit just outside the range. 0.1 and 1.0 are accepted below, so both ends are
    // inclusive.
    for (double bad : { 0.09, 1.01, std::nan(""), std::numeric_limits<double>::infinity() })
        EXPECT_EQ(error_of(register_companion(*shell, "pet", bad)), "角色步幅无效") << bad;
    EXPECT_EQ(error_of(register_companion(*shell, "pet", 0.5)), "当前角色不使用 3D 动作");

    shell->character_3d.store(true);
    EXPECT_EQ(register_companion(*shell, "pet", 0.1), 1U);
    EXPECT_EQ(register_companion(*shell, "pet", 1.0), 2U);
    EXPECT_EQ(error_of(companion_heartbeat(*shell, "pet", 1)), "角色呈现已过期");
    EXPECT_TRUE(companion_heartbeat(*shell, "pet", 2));
    // No request outstanding: nothing to confirm.
    EXPECT_EQ(error_of(companion_ready(*shell, "pet", 2, 0)), "动作准备请求已过期");
    // An old page going away leaves the current registration.
    EXPECT_TRUE(unregister_companion(*shell, "pet", 1));
    EXPECT_TRUE(shell->presenter.lock().value()->registered);
    EXPECT_TRUE(unregister_companion(*shell, "pet", 2));
    EXPECT_FALSE(shell->presenter.lock().value()->registered);
}

// The threshold is 180000 ms: one millisecond less leaves the pet at home. Once past it, the walk
// faces left (-1) on the fixture's screen, and the pet first drops toward the bottom of the work
// area, so y grows.
TEST_F(ActivityTest, AfterThreeIdleMinutesThePetWandersAndInputPutsItBack)
{
    const PhysPoint home = pet_at();
    fake.input.set_idle_ms(179999);
    tick();
    tick();
    EXPECT_EQ(pet_at(), home);
    EXPECT_FALSE(shell->activity_active.load());

    fake.input.set_idle_ms(180000);
    for (int i = 0; i < 20; ++i)
        tick();
    EXPECT_TRUE(shell->activity_active.load());
    EXPECT_EQ(get_pet_activity(*shell).activity, "walk");
    EXPECT_EQ(get_pet_activity(*shell).facing, -1); // more room on the left
    EXPECT_GT(get_pet_activity(*shell).speed, 0);
    EXPECT_GT(pet_at().y, home.y); // dropping to the bottom of the work area first

    // The user is back: the next tick stops the walk and puts the pet where it stood.
    fake.input.set_idle_ms(5);
    // Any idle time under the threshold counts as the user's return. The pet goes back exactly to
    // where it stood, and the record returns to rest with zero speed.
    tick();
    EXPECT_EQ(pet_at(), home);
    EXPECT_FALSE(shell->activity_active.load());
    const PetActivity rest = get_pet_activity(*shell);
    EXPECT_EQ(rest.activity, "rest");
    EXPECT_FALSE(rest.active);
    EXPECT_EQ(rest.speed, 0.0);
}

// Each lambda switches one holding condition on with true and off with false. With ten idle
// minutes available, five ticks under any single condition must leave the pet at home. The last
// two cover an unreadable idle time and the value 0x80000000.
TEST_F(ActivityTest, EveryConditionKeepsThePetResting)
{
    fake.input.set_idle_ms(600000);
    const PhysPoint home = pet_at();
    const std::vector<std::function<void(bool)>> conditions {
        [this](bool on) { shell->idle_activity_enabled.store(!on); },
        [this](bool on) { shell->adopted.store(!on); },
        [this](bool on) { shell->reduce_motion.store(on); },
        [this](bool on) { shell->session_interactive.store(!on); },
        [this](bool on) { shell->dragging.store(on); },
        [this](bool on) { shell->hover.lock().value()->pet = on; },
        [this](bool on) { shell->hover.lock().value()->pinned = on; },
        [this](bool on) { fake.windows.update("main", [on](auto& w) { w.visible = on; }); },
        [this](bool on) { fake.windows.update("reminder", [on](auto& w) { w.visible = on; }); },
        [this](bool on) { fake.input.set_idle_ms(on ? std::optional<std::uint32_t>() : 600000); },
        [this](bool on) { fake.input.set_idle_ms(on ? 0x80000000u : 600000u); },
    };
    // Conditions are applied one at a time and switched off again before the next. A failing index
    // therefore names exactly one condition.
    for (std::size_t i = 0; i < conditions.size(); ++i) {
        conditions[i](true);
        for (int t = 0; t < 5; ++t)
            tick();
        EXPECT_EQ(pet_at(), home) << i;
        EXPECT_FALSE(shell->activity_active.load()) << i;
        conditions[i](false);
    }
    // Pet focus alone does not hold the pet, nor does a minimised main window.
    shell->hover.lock().value()->pet_focus = true;
    fake.windows.update("main", [](auto& w) { w.visible = w.minimized = true; });
    for (int t = 0; t < 5; ++t)
        tick();
    // The walk starts with pet focus set and the main window visible but minimised, so neither
    // state holds the pet.
    EXPECT_TRUE(shell->activity_active.load());
}

// With a 3D character, wandering needs a live presenter and a confirmed prepare request. A
// registration with no heartbeat for 3.6 s keeps the pet resting, while a heartbeat 3.5 s old
// still lets a prepare request with ticket 1 go out.
TEST_F(ActivityTest, AThreeDPresenterMustBeAliveAndConfirmEachSpell)
{
    shell->character_3d.store(true);
    fake.input.set_idle_ms(600000);
    // The generation returned here must accompany every heartbeat and confirmation that follows.
    const std::uint64_t generation = *register_companion(*shell, "pet", 1.0);
    // No heartbeat for 3.6 s: the pet rests.
    fake.clock.advance(3600ms);
    // Runs the check right after the 3.6 s jump without moving time further.
    tick(0ms);
    EXPECT_FALSE(get_pet_activity(*shell).preparing);
    // A heartbeat at 3.5 s keeps it allowed: a prepare request goes out.
    ASSERT_TRUE(companion_heartbeat(*shell, "pet", generation));
    tick(3500ms - 33ms);
    tick();
    PetActivity asked = get_pet_activity(*shell);
    EXPECT_TRUE(asked.preparing);
    EXPECT_EQ(asked.ticket, 1U);
    EXPECT_EQ(asked.generation, generation);
    EXPECT_FALSE(asked.active);

    // Never confirmed: once more than 8 s old the request expires and the next one gets ticket 2.
    for (auto step : { 1000ms, 1000ms, 1000ms, 1000ms, 1000ms, 1000ms, 1000ms, 967ms }) {
        // A heartbeat before each step keeps the presenter alive, so only the request's age can
        // end it.
        ASSERT_TRUE(companion_heartbeat(*shell, "pet", generation));
        tick(step);
    }
    EXPECT_TRUE(get_pet_activity(*shell).preparing); // exactly 8000 ms old
    tick(1ms);
    EXPECT_FALSE(get_pet_activity(*shell).preparing);
    const auto old_ticket = companion_ready(*shell, "pet", generation, 1);
    ASSERT_FALSE(old_ticket);
    EXPECT_EQ(old_ticket.error(), "动作准备请求已过期");

    // The pause after the expiry ends; the next request is confirmed and the pet walks.
    shell->motion.lock().value()->next_idle_at_ms = 0;
    ASSERT_TRUE(companion_heartbeat(*shell, "pet", generation));
    // The new request carries ticket 2. After it is confirmed, the next two ticks move the pet
    // from preparing to actually walking.
    tick();
    EXPECT_EQ(get_pet_activity(*shell).ticket, 2U);
    ASSERT_TRUE(companion_ready(*shell, "pet", generation, 2));
    tick();
    tick();
    EXPECT_TRUE(get_pet_activity(*shell).active);
}

// The defaults report wandering as supported and enabled. Switching it off while the pet is away
// returns it home at once and writes the setting with owner-only permissions. The reread file and
// the shell flag both then agree it is off.
TEST_F(ActivityTest, SwitchingWanderingOffStopsThePetAndWritesTheFile)
{
    EXPECT_EQ(get_idle_activity_settings(*shell), R"({"supported":true,"enabled":true})");
    fake.input.set_idle_ms(600000);
    const PhysPoint home = pet_at();
    for (int i = 0; i < 10; ++i)
        tick();
    ASSERT_NE(pet_at(), home);

    EXPECT_EQ(save_idle_activity_on_main_thread(*shell, false), R"({"supported":true,"enabled":false})");
    EXPECT_EQ(pet_at(), home);
    EXPECT_EQ(read_file("idle-activity.json"), R"({"enabled":false})");
    EXPECT_EQ(std::filesystem::status(dir.path() / "idle-activity.json").permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_FALSE(read_idle_activity_enabled(dir.path() / "idle-activity.json"));
    EXPECT_FALSE(shell->idle_activity_enabled.load());
}

// The move home fails once with "busy". The pet stays away and restore_position keeps the target,
// so the next tick tries again and clears it once the pet has arrived.
TEST_F(ActivityTest, APetThatDoesNotArriveIsRetriedOnTheNextTick)
{
    fake.input.set_idle_ms(600000);
    const PhysPoint home = pet_at();
    for (int i = 0; i < 10; ++i)
        tick();
    fake.failures.fail_next("set_position", "pet", "busy");
    fake.input.set_idle_ms(0);
    tick();
    EXPECT_NE(pet_at(), home);
    EXPECT_TRUE(shell->restore_position.lock().value()->has_value());
    tick();
    EXPECT_EQ(pet_at(), home);
    EXPECT_FALSE(shell->restore_position.lock().value()->has_value());
}

} // namespace
} // namespace app::shell::testing
