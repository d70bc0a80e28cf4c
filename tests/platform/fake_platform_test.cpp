/*
 * Tests the fake platform, which keeps scripted monitors, windows, a journal, injected failures, a
 * virtual clock and a main-thread queue, and hands out a `Platform` whose calls act on that state.
 * Each test drives the code through `platform`, as production code would, and scripts or inspects
 * the results through the matching members of `fake`. Calls that change something add a text line
 * to the journal, while queries add nothing. An injected failure comes back as an error value and
 * changes no state. Window work from another thread is refused. Timers run only when the virtual
 * clock is advanced and the queue is drained.
 */
#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake/fake_platform.hpp"

namespace app::platform::fake {
namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

// Builds a 180x210 window labelled "pet". On a monitor at scale 1.5 its outer size becomes
// 270x315, as the first test checks.
WindowOptions pet_options()
{
    WindowOptions options;
    options.label = "pet";
    options.page = "index.html?window=pet";
    options.width = 180;
    options.height = 210;
    options.transparent = true;
    options.always_on_top = true;
    return options;
}

class FakePlatformTest : public ::testing::Test {
protected:
    // Must be declared before `platform`, because members are initialised in declaration order and
    // `platform` is taken from this object.
    FakePlatform fake;
    Platform platform = fake.platform();
};

TEST_F(FakePlatformTest, ReportsTheScriptedMonitorsAndWhichOneHoldsAWindow)
{
    // The trailing 40 trims the work area's height: 1080 becomes 1040, as checked below.
    const Monitor left = FakeWindowSystem::make_monitor("DP-1", { 0, 0, 1920, 1080 }, 1.0, 40);
    const Monitor right = FakeWindowSystem::make_monitor("HDMI-1", { 1920, 0, 2560, 1440 }, 1.5);
    // Index 1 names `right` as the primary monitor, so new windows open there.
    fake.windows.set_monitors({ left, right }, 1);

    EXPECT_EQ(platform.windows.monitors().value(), (std::vector<Monitor> { left, right }));
    EXPECT_EQ(platform.windows.primary_monitor().value(), right);
    EXPECT_EQ(left.work_area, (PhysRect { 0, 0, 1920, 1040 }));

    // Created on the primary monitor, at its scale.
    ASSERT_TRUE(platform.windows.create_window(pet_options()));
    EXPECT_EQ(platform.windows.outer_size("pet").value(), (PhysSize { 270, 315 }));
    EXPECT_EQ(platform.windows.current_monitor("pet").value(), right);

    // Mostly on the left monitor now, though it straddles both.
    ASSERT_TRUE(platform.windows.set_outer_position("pet", { 1700, 100 }));
    // At x=1700 the 270-wide window spans 1700 to 1970: 220 px lie on the left monitor and 50 px
    // on the right, so the left monitor wins.
    EXPECT_EQ(platform.windows.current_monitor("pet").value(), left);
    EXPECT_EQ(platform.windows.scale_factor("pet").value(), 1.0);

    ASSERT_TRUE(platform.windows.set_outer_position("pet", { -5000, -5000 }));
    // A window that overlaps no monitor gets no monitor at all, not the nearest one.
    EXPECT_EQ(platform.windows.current_monitor("pet").value(), std::nullopt);

    fake.windows.set_monitors({}, std::nullopt);
    EXPECT_EQ(platform.windows.primary_monitor().value(), std::nullopt);
}

TEST_F(FakePlatformTest, JournalsWindowChangesInTheOrderMade)
{
    ASSERT_TRUE(platform.windows.create_window(pet_options()));
    ASSERT_TRUE(platform.windows.set_outer_position("pet", { 10, 20 }));
    ASSERT_TRUE(platform.windows.set_outer_size("pet", { 200, 230 }));
    ASSERT_TRUE(platform.windows.show("pet"));
    ASSERT_TRUE(platform.windows.set_always_on_top("pet", false));
    ASSERT_TRUE(platform.windows.hide("pet"));
    EXPECT_TRUE(platform.windows.is_visible("pet").has_value()); // Queries leave no trace.

    EXPECT_EQ(fake.journal.lines(),
        (Lines { "create pet index.html?window=pet", "set_position pet 10,20", "set_size pet 200x230", "show pet",
            "set_always_on_top pet false", "hide pet" }));
    const auto pet = fake.windows.window("pet");
    ASSERT_TRUE(pet);
    EXPECT_FALSE(pet->visible);
    EXPECT_EQ(pet->position, (PhysPoint { 10, 20 }));
}

TEST_F(FakePlatformTest, TakenEntriesAreHandedOverOnceInTheOrderMade)
{
    // `take_entries` empties the journal, so the `lines()` check further down finds nothing.
    const auto taken_lines = [this] {
        Lines lines;
        for (const JournalEntry& entry : fake.journal.take_entries())
            lines.push_back(entry.line());
        return lines;
    };
    EXPECT_EQ(taken_lines(), Lines {});
    ASSERT_TRUE(platform.windows.create_window(pet_options()));
    ASSERT_TRUE(platform.windows.show("pet"));
    EXPECT_EQ(taken_lines(), (Lines { "create pet index.html?window=pet", "show pet" }));
    EXPECT_EQ(fake.journal.lines(), Lines {});

    ASSERT_TRUE(platform.windows.hide("pet"));
    ASSERT_TRUE(platform.windows.show("pet"));
    EXPECT_EQ(taken_lines(), (Lines { "hide pet", "show pet" }));
    EXPECT_EQ(taken_lines(), Lines {});
}

TEST_F(FakePlatformTest, InjectedFailuresSurfaceAsErrorValuesAndChangeNothing)
{
    ASSERT_TRUE(platform.windows.create_window(pet_options()));
    // Drops the create entry so that only lines made after this point are compared.
    fake.journal.clear();

    // A one-shot failure for the next "show" of "pet"; the second show below succeeds.
    fake.failures.fail_next("show", "pet", "窗口无法显示");
    // The empty label suits an operation that names no window. This failure stays in force, so
    // both calls in the loop fail.
    fake.failures.fail_always("monitors", "", "显示器列表不可用");

    auto shown = platform.windows.show("pet");
    ASSERT_FALSE(shown);
    EXPECT_EQ(shown.error(), "窗口无法显示");
    EXPECT_FALSE(fake.windows.window("pet")->visible);
    EXPECT_TRUE(platform.windows.show("pet")) << "a one-shot failure is used up";

    for (int i = 0; i < 2; ++i) {
        auto monitors = platform.windows.monitors();
        ASSERT_FALSE(monitors);
        EXPECT_EQ(monitors.error(), "显示器列表不可用");
    }

    // "hover" was never created, so this fails without any injected failure.
    auto missing = platform.windows.hide("hover");
    ASSERT_FALSE(missing);
    EXPECT_FALSE(missing.error().empty());

    // Only the second, successful show is recorded. The failed show, the failed monitor queries
    // and the missing window all leave nothing.
    EXPECT_EQ(fake.journal.lines(), (Lines { "show pet" }));
}

TEST_F(FakePlatformTest, RefusesWindowWorkOffTheMainThread)
{
    ASSERT_TRUE(platform.windows.create_window(pet_options()));
    Result<void> from_worker;
    std::thread([&] { from_worker = platform.windows.show("pet"); }).join();

    EXPECT_FALSE(from_worker);
    EXPECT_FALSE(fake.windows.window("pet")->visible);
    // Of all the lines, only those of the listed kinds are kept. The refused call is recorded as
    // its own kind, not as a plain show.
    EXPECT_EQ(fake.journal.lines_of({ "off_main_thread" }), (Lines { "off_main_thread show pet" }));
}

TEST_F(FakePlatformTest, JournalsEventsAndRepliesInTheOrderSent)
{
    // Returning false leaves the call unclaimed. The reply for "Get_snapshot" below shows that
    // command names are matched case-sensitively.
    platform.bridge.set_invoke_handler([&](Invocation call) {
        if (call.command != "get_snapshot")
            return false;
        (void)platform.bridge.emit_all("state_changed", "7");
        (void)platform.bridge.emit_to("pet", "pet_activity_changed", "{\"activity\":\"rest\"}");
        (void)platform.bridge.emit_all("privacy_changed", "null");
        call.responder.resolve("{\"revision\":7}");
        // The call already has its answer, so this reject changes nothing and adds no journal
        // line.
        call.responder.reject("ignored: a call is answered once");
        return true;
    });

    auto call = fake.bridge.invoke("main", "get_snapshot");
    auto unknown = fake.bridge.invoke("pet", "Get_snapshot");
    // "*" is the target recorded for `emit_all`. The failed emit is left out of the journal.
    fake.failures.fail_next("emit", "*", "页面已关闭");
    EXPECT_FALSE(platform.bridge.emit_all("state_changed", "null"));

    EXPECT_EQ(fake.journal.lines(),
        (Lines { "emit * state_changed 7", "emit pet pet_activity_changed {\"activity\":\"rest\"}",
            "emit * privacy_changed null", "reply main ok {\"revision\":7}",
            "reply pet err Command Get_snapshot not found" }));
    ASSERT_TRUE(call->reply());
    EXPECT_EQ(std::get<ReplyOk>(*call->reply()).json, "{\"revision\":7}");
    EXPECT_EQ(std::get<ReplyError>(*unknown->reply()).text, "Command Get_snapshot not found");
}

TEST_F(FakePlatformTest, ACallWhoseResponderIsDroppedIsRejectedRatherThanLeftPending)
{
    // The handler claims the call but drops its responder without answering. The fake then rejects
    // the call with `kUnansweredCallText`.
    platform.bridge.set_invoke_handler([](Invocation) { return true; });
    auto call = fake.bridge.invoke("main", "pin_hover", "{\"pinned\":true}");
    ASSERT_TRUE(call->reply());
    EXPECT_EQ(std::get<ReplyError>(*call->reply()).text, std::string(kUnansweredCallText));
}

TEST_F(FakePlatformTest, VirtualClocksMoveOnlyWhenTold)
{
    const WallTime wall = platform.clock.now_utc();
    const MonoTime mono = platform.clock.now_monotonic();
    // The virtual clock stands still between reads.
    EXPECT_EQ(platform.clock.now_utc(), wall);

    fake.clock.advance(1500ms);
    EXPECT_EQ(platform.clock.now_utc() - wall, 1500ms);
    EXPECT_EQ(platform.clock.now_monotonic() - mono, 1500ms);

    // A wall-clock jump leaves the monotonic clock alone.
    fake.clock.shift_utc(-10s);
    // 1500 ms minus 10 s gives -8500 ms.
    EXPECT_EQ(platform.clock.now_utc() - wall, -8500ms);
    EXPECT_EQ(platform.clock.now_monotonic() - mono, 1500ms);
}

TEST_F(FakePlatformTest, TimersRunWhenVirtualTimeReachesTheirTimeInTheOrderOfTheirTimes)
{
    std::vector<std::string> ran;
    auto late = platform.main_thread.post_after(500ms, [&] { ran.push_back("late"); });
    auto early = platform.main_thread.post_after(200ms, [&] { ran.push_back("early"); });
    // Due at the same 200 ms as `early`; it is cancelled before any time passes.
    auto cancelled = platform.main_thread.post_after(200ms, [&] { ran.push_back("cancelled"); });
    auto also_early = platform.main_thread.post_after(200ms, [&] { ran.push_back("also early"); });
    ASSERT_TRUE(late && early && cancelled && also_early);
    platform.main_thread.cancel(*cancelled);

    // At 199 ms no timer is due yet, so draining runs nothing.
    fake.clock.advance(199ms);
    fake.main_thread.run_until_idle();
    EXPECT_TRUE(ran.empty());
    // Now 599 ms have passed, so all three remaining timers are due. The two 200 ms timers run in
    // the order they were posted, ahead of the 500 ms one.
    fake.clock.advance(400ms);
    fake.main_thread.run_until_idle();
    EXPECT_EQ(ran, (std::vector<std::string> { "early", "also early", "late" }));

    // A loop that has ended drops its timers and refuses new ones.
    ASSERT_TRUE(platform.main_thread.post_after(10ms, [&] { ran.push_back("dropped"); }));
    // Ends the loop with exit code 0, dropping the 10 ms timer posted just above.
    platform.main_thread.request_exit(0);
    auto refused = platform.main_thread.post_after(10ms, [] {});
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), kMainLoopEndedText);
    EXPECT_EQ(fake.main_thread.timers(), 0U);
}

TEST_F(FakePlatformTest, ACloseRequestClosesTheWindowUnlessTheHandlerPreventsIt)
{
    WindowOptions hover = pet_options();
    hover.label = "hover";
    ASSERT_TRUE(platform.windows.create_window(pet_options()));
    ASSERT_TRUE(platform.windows.create_window(hover));
    platform.windows.set_event_handler(
        [](const std::string& label, const WindowEvent&) { return WindowEventDecision { label == "pet" }; });

    // The handler prevents the close only for "pet", and `fire` hands back that decision.
    EXPECT_TRUE(fake.windows.fire("pet", window_event::CloseRequested {}).prevent_close);
    fake.windows.fire("hover", window_event::CloseRequested {});

    EXPECT_TRUE(platform.windows.has_window("pet"));
    EXPECT_FALSE(platform.windows.has_window("hover"));
    // Only the window that was allowed to close is recorded as closed.
    EXPECT_EQ(fake.journal.lines_of({ "closed" }), (Lines { "closed hover" }));
}

} // namespace
} // namespace app::platform::fake

namespace app::platform::fake {
namespace {

TEST(RunAndWait, APlainThreadWaitsForItsClosureAndLearnsWhenTheLoopEndedFirst)
{
    FakePlatform fake;
    bool ran = false;
    std::optional<Result<void>> waited;
    std::atomic<bool> returned { false };
    std::thread worker([&] {
        waited = fake.main_thread.run_and_wait([&ran] { ran = true; });
        returned = true;
    });
    // Wait until the worker's closure is actually queued. The short sleep then gives the worker
    // time to return, if it wrongly did not wait.
    while (fake.main_thread.queued() == 0)
        std::this_thread::yield();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(returned.load()); // Still blocked: nothing has drained the queue.
    fake.main_thread.run_until_idle();
    worker.join();
    EXPECT_TRUE(ran);
    ASSERT_TRUE(waited && *waited);

    // On the main thread itself it runs at once.
    bool inline_ran = false;
    // Called on the main thread, the closure runs at once instead of going through the queue.
    EXPECT_TRUE(fake.main_thread.run_and_wait([&inline_ran] { inline_ran = true; }));
    EXPECT_TRUE(inline_ran);

    // A closure dropped unrun when the loop ends releases its waiter with the loop's text.
    std::thread late([&] { waited = fake.main_thread.run_and_wait([] {}); });
    while (fake.main_thread.queued() == 0)
        std::this_thread::yield();
    // Ending the loop drops the closure unrun and wakes its waiter with an error.
    fake.main_thread.end_loop();
    late.join();
    ASSERT_TRUE(waited && !*waited);
    EXPECT_EQ(waited->error(), kMainLoopEndedText);
}

} // namespace
} // namespace app::platform::fake
