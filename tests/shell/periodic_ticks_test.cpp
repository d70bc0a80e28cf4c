/*
 * Drives the shell's periodic work one tick at a time on the fake clock. ShellTicker runs reminder
 * evaluations, tracks since when the desktop has been free and ends drags. SessionWatcher saves a
 * changed placement after a delay, locks on clock jumps and on leaving the interactive session,
 * announces privacy epochs and checks the displays. ShellTimersTest runs the same work as timers
 * of the main loop. Each test moves both clocks with next_tick before calling tick(), optionally
 * shifting only the wall clock to stand for a clock change. Work that a tick hands to the main
 * thread runs only once the fake loop is pumped with run_until_idle.
 */
#include <chrono>

#include <gtest/gtest.h>

#include "shell/activity.hpp"
#include "shell/periodic_ticks.hpp"
#include "shell/placement.hpp"
#include "shell_fixture.hpp"

namespace app::shell::testing {
namespace {

using namespace std::chrono_literals;

// The ticks of the ticker and the watcher, called on the test's thread with the fake clock one tick
// apart.
class PeriodicTicksTest : public ShellTest {
protected:
    // A plain start() registers no periodic timers (the repeat test below finds zero timers left),
    // so these tests call tick() by hand.
    void SetUp() override { start(); }

    // Moves time on by one tick, with the wall clock moved `wall_extra` further (a clock change).
    void next_tick(std::chrono::milliseconds wall_extra = 0ms)
    {
        // The wall clock is shifted first and then both clocks advance together. A tick therefore
        // sees monotonic time move by exactly kWorkerTick and wall time move by kWorkerTick plus
        // wall_extra.
        fake.clock.shift_utc(wall_extra);
        fake.clock.advance(kWorkerTick);
    }
};

TEST_F(PeriodicTicksTest, TheFirstReminderEvaluationRunsAtTickOneThenEveryThreeSeconds)
{
    ShellTicker ticker(*shell);
    std::vector<std::size_t> counts;
    for (int tick = 1; tick <= 8; ++tick) {
        next_tick();
        ASSERT_TRUE(ticker.tick());
        // evaluation_count is cumulative. It goes from 1 to 2 at tick 7 (3.5 s), which shows the
        // three-second interval is counted from the first evaluation at 0.5 s.
        counts.push_back(evaluation_count());
    }
    // Ticks at 0.5 s … 4.0 s: evaluated at 0.5 s and again at 3.5 s.
    EXPECT_EQ(counts, (std::vector<std::size_t> { 1, 1, 1, 1, 1, 1, 2, 2 }));
}

TEST_F(PeriodicTicksTest, TheTickerResetsDesktopFreeSinceOnAJumpOfMoreThanEightSeconds)
{
    // Backward shifts count as well: -500 ms cancels the tick so that wall time stands still,
    // which is no jump, while -501 ms moves wall time back by 1 ms, which is a jump.
    struct Case {
        std::chrono::milliseconds wall_extra;
        bool jump;
    };
    // One tick is 500 ms, so an extra 7.5 s makes the 8 s that still count as no jump.
    for (const Case c :
        { Case { 7500ms, false }, Case { 7501ms, true }, Case { -501ms, true }, Case { -500ms, false } }) {
        // A fresh ticker for each case, so each case compares against its own starting stamp
        // rather than one moved by an earlier case.
        ShellTicker ticker(*shell);
        const platform::WallTime before = ticker.desktop_free_since();
        next_tick(c.wall_extra);
        ASSERT_TRUE(ticker.tick());
        EXPECT_EQ(ticker.desktop_free_since() != before, c.jump) << c.wall_extra.count();
        if (c.jump) {
            // On a jump the stamp restarts at the current wall time instead of being shifted by
            // the size of the jump.
            EXPECT_EQ(ticker.desktop_free_since(), fake.clock.now_utc());
        }
    }
}

TEST_F(PeriodicTicksTest, TheDesktopIsNotFreeWhileThePetIsHidden)
{
    ShellTicker ticker(*shell);
    // A hidden pet makes the desktop count as busy, so the tick pulls the free-since stamp up to
    // now.
    ASSERT_TRUE(set_pet_visible(*shell, false));
    next_tick();
    ASSERT_TRUE(ticker.tick());
    EXPECT_EQ(ticker.desktop_free_since(), fake.clock.now_utc());
}

TEST_F(PeriodicTicksTest, OnItsOwnThreadTheTickerKnowsThePetHiddenFromTheShellsRecord)
{
    // Off the main thread no window is asked; the shell's record of the pet's visibility answers.
    ShellTicker ticker(*shell);
    ASSERT_TRUE(set_pet_visible(*shell, false));
    next_tick();
    // The tick runs on a separate thread that is joined before the check, and the fake main loop
    // is never pumped. An ASSERT inside the lambda only returns from the lambda.
    std::thread([&] { ASSERT_TRUE(ticker.tick()); }).join();
    EXPECT_EQ(ticker.desktop_free_since(), fake.clock.now_utc());

    ASSERT_TRUE(set_pet_visible(*shell, true));
    const platform::WallTime before = ticker.desktop_free_since();
    next_tick();
    std::thread([&] { ASSERT_TRUE(ticker.tick()); }).join();
    // Once the pet is visible again, the stamp is left where it was, so the desktop counts as free
    // from the earlier stamp onward.
    EXPECT_EQ(ticker.desktop_free_since(), before);
}

TEST_F(PeriodicTicksTest, ADragEndsOnceTheLeftButtonIsUp)
{
    ShellTicker ticker(*shell);
    // Sets the drag flag directly instead of starting a system move, so only the ticker can end
    // it.
    shell->dragging.store(true);
    fake.input.set_left_button(true);
    next_tick();
    ASSERT_TRUE(ticker.tick());
    // The ticker hands the drag's end to the main thread, so the loop is pumped before dragging is
    // read. With the button held, the drag stays on.
    fake.main_thread.run_until_idle();
    EXPECT_TRUE(shell->dragging.load());

    fake.input.set_left_button(false);
    next_tick();
    ASSERT_TRUE(ticker.tick());
    fake.main_thread.run_until_idle();
    EXPECT_FALSE(shell->dragging.load());
    // Ending the drag stamps the placement as dirty, which the watcher later turns into a save.
    EXPECT_TRUE((*shell->placement_dirty_since.lock())->has_value());
}

TEST_F(PeriodicTicksTest, APlacementChangeIsSavedOnceItIs650MillisecondsOld)
{
    SessionWatcher watcher(*shell);
    const auto file = dir.path() / "window-preferences.json";
    // The change is stamped at 200 ms. At 700 ms it is 500 ms old and is not saved; at 1200 ms it
    // is 1000 ms old, past 650 ms, so it is saved and the stamp is cleared.
    fake.clock.advance(200ms);
    mark_placement_dirty(*shell);
    next_tick(); // 500 ms after the change
    ASSERT_TRUE(watcher.tick());
    EXPECT_FALSE(std::filesystem::exists(file));
    next_tick(); // 1000 ms after
    ASSERT_TRUE(watcher.tick());
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE((*shell->placement_dirty_since.lock())->has_value());
}

TEST_F(PeriodicTicksTest, TheWatcherLocksOnAJumpOfMoreThanThreeSeconds)
{
    struct Case {
        std::chrono::milliseconds wall_extra;
        bool jump;
    };
    // One tick adds 500 ms: 2500 ms extra makes 3000 ms of wall time, which is no jump; 2501 ms
    // makes 3001 ms, which is a jump; -501 ms moves wall time back by 1 ms, which is a jump.
    for (const Case c : { Case { 2500ms, false }, Case { 2501ms, true }, Case { -501ms, true } }) {
        SessionWatcher watcher(*shell);
        const int locks = privacy_locks.load();
        const int resets = clock_resets.load();
        fake.journal.clear();
        next_tick(c.wall_extra);
        ASSERT_TRUE(watcher.tick());
        // A jump posts its re-check of the pet and the monitors to the main thread, so the loop is
        // pumped before the emitted events are read.
        fake.main_thread.run_until_idle();
        EXPECT_EQ(privacy_locks.load() - locks, c.jump ? 1 : 0) << c.wall_extra.count();
        EXPECT_EQ(clock_resets.load() - resets, c.jump ? 1 : 0);
        // A jump also re-checks the pet and the monitors at once and tells the pages.
        EXPECT_EQ(
            emits(), c.jump ? std::vector<std::string> { "emit * state_changed null" } : std::vector<std::string> {})
            << c.wall_extra.count();
    }
}

TEST_F(PeriodicTicksTest, LeavingTheInteractiveSessionLocksOnce)
{
    SessionWatcher watcher(*shell);
    fake.session.set_interactive(false);
    // Three ticks outside the interactive session still give a single lock and a single clock
    // reset, because only the change of state acts.
    for (int i = 0; i < 3; ++i) {
        next_tick();
        ASSERT_TRUE(watcher.tick());
    }
    EXPECT_EQ(privacy_locks.load(), 1);
    EXPECT_EQ(clock_resets.load(), 1);
    EXPECT_FALSE(shell->session_interactive.load());

    // Returning to the session restores the flag without another lock.
    fake.session.set_interactive(true);
    next_tick();
    ASSERT_TRUE(watcher.tick());
    EXPECT_EQ(privacy_locks.load(), 1);
    EXPECT_TRUE(shell->session_interactive.load());
}

TEST_F(PeriodicTicksTest, EveryNewPrivacyEpochIsAnnouncedOnce)
{
    SessionWatcher watcher(*shell);
    next_tick();
    ASSERT_TRUE(watcher.tick());
    EXPECT_TRUE(emits().empty());
    // The fixture's epoch is changed between ticks. The first tick after the change announces it,
    // and the second tick sees the same epoch and stays silent.
    privacy_epoch = 2;
    for (int i = 0; i < 2; ++i) {
        next_tick();
        ASSERT_TRUE(watcher.tick());
    }
    EXPECT_EQ(emits(), (std::vector<std::string> { "emit * privacy_changed {\"epoch\":2}" }));
}

TEST_F(PeriodicTicksTest, TheDisplayIsCheckedEveryTenSeconds)
{
    SessionWatcher watcher(*shell);
    // Ticks 1 to 19 reach 9.5 s; the display check is not due yet, so nothing is queued for the
    // main thread.
    for (int tick = 1; tick < 20; ++tick) {
        next_tick();
        ASSERT_TRUE(watcher.tick());
    }
    EXPECT_EQ(fake.main_thread.queued(), 0U);
    next_tick(); // 10 s
    ASSERT_TRUE(watcher.tick());
    EXPECT_EQ(fake.main_thread.queued(), 1U);
    fake.main_thread.run_until_idle();
    // The queued check finds the same monitors and emits nothing.
    EXPECT_TRUE(emits().empty()); // same monitors

    fake.windows.set_monitors({ FakeWindowSystem::make_monitor("DP-1", { 0, 0, 1920, 1080 }, 1.0, 40),
        FakeWindowSystem::make_monitor("HDMI-1", { 1920, 0, 2560, 1440 }, 1.5) });
    // Twenty more ticks bring the next check at 20 s. It sees the added monitor and announces a
    // state change.
    for (int tick = 1; tick <= 20; ++tick) {
        next_tick();
        ASSERT_TRUE(watcher.tick());
    }
    fake.main_thread.run_until_idle();
    EXPECT_EQ(emits(), (std::vector<std::string> { "emit * state_changed null" }));
}

TEST_F(PeriodicTicksTest, TicksEndOnceQuitting)
{
    ShellTicker ticker(*shell);
    SessionWatcher watcher(*shell);
    // After quitting, both tick() calls return false and nothing is posted to the main thread.
    quit_application(*shell);
    next_tick();
    EXPECT_FALSE(ticker.tick());
    EXPECT_FALSE(watcher.tick());
    EXPECT_EQ(fake.main_thread.queued(), 0U);
}

// The periodic work as timers of the main loop, over the fake clock.
class ShellTimersTest : public ShellTest { };

TEST_F(ShellTimersTest, TheTimersRunWithTheClockAndEndOnceQuitting)
{
    start(true, true); // the session watcher, the shell ticker and the motion ticker
    EXPECT_EQ(fake.main_thread.timers(), 3U);
    // One millisecond short of a full tick, no timer has run and nothing has been evaluated.
    fake.clock.advance(kWorkerTick - 1ms);
    fake.main_thread.run_until_idle();
    EXPECT_EQ(evaluation_count(), 0U);
    fake.clock.advance(1ms);
    fake.main_thread.run_until_idle();
    EXPECT_EQ(evaluation_count(), 1U);
    // Each has set up its next run, the motion ticker at the resting pet's pace.
    EXPECT_EQ(fake.main_thread.timers(), 3U);
    EXPECT_EQ(fake.main_thread.next_timer_due(), fake.clock.now_monotonic() + kRestTick);

    // Quitting is pumped first, and then a whole tick passes. No timer remains, nothing is queued,
    // and the evaluation count stays at its earlier value.
    quit_application(*shell);
    fake.main_thread.run_until_idle();
    fake.clock.advance(kWorkerTick);
    fake.main_thread.run_until_idle();
    EXPECT_EQ(fake.main_thread.timers(), 0U);
    EXPECT_EQ(fake.main_thread.queued(), 0U);
    EXPECT_EQ(evaluation_count(), 1U);
}

TEST_F(ShellTimersTest, ARepeatReadsItsPaceAfterEachRunAndStoppedTimersNeverRun)
{
    start();
    std::chrono::milliseconds pace = 500ms;
    int runs = 0;
    // The pace function is read when the repeat is scheduled, giving the first 500 ms. After each
    // run it is read again, which is where the 33 ms takes effect. The tick's bool decides whether
    // another run is scheduled.
    shell->repeat([&] { return pace; }, [&] { return ++runs < 3; });
    fake.clock.advance(499ms);
    fake.main_thread.run_until_idle();
    EXPECT_EQ(runs, 0);
    pace = 33ms;
    fake.clock.advance(1ms);
    fake.main_thread.run_until_idle();
    EXPECT_EQ(runs, 1);
    fake.clock.advance(33ms);
    fake.main_thread.run_until_idle();
    EXPECT_EQ(runs, 2);
    fake.clock.advance(33ms);
    fake.main_thread.run_until_idle();
    EXPECT_EQ(runs, 3); // its tick said no more
    EXPECT_EQ(fake.main_thread.timers(), 0U);

    bool ran = false;
    shell->run_after(100ms, [&] { ran = true; });
    // stop_timers drops the pending run_after, and a run_after made after the stop never fires
    // either, so ran stays false.
    shell->stop_timers();
    EXPECT_EQ(fake.main_thread.timers(), 0U);
    shell->run_after(100ms, [&] { ran = true; });
    fake.clock.advance(200ms);
    fake.main_thread.run_until_idle();
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace app::shell::testing
