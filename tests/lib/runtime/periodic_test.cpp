/*
 * Drives run_periodic with a FakeClock, so ticks happen only when the test advances virtual time,
 * and checks how start_thread handles the requested stack size.
 */
#include <atomic>
#include <chrono>
#include <pthread.h>
#include <thread>

#include <gtest/gtest.h>

#include "lib/runtime/periodic.hpp"
#include "platform/fake/fake_clock.hpp"

namespace app::runtime {
namespace {

using namespace std::chrono_literals;

TEST(RunPeriodic, TicksAsVirtualTimePassesAndStopsAtTheNextTickAfterQuit)
{
    platform::fake::FakeClock clock;
    std::atomic<bool> quit { false };
    std::atomic<int> ticks { 0 };
    std::thread loop([&] {
        run_periodic(clock, quit, 500ms, [&] {
            ++ticks;
            return ticks == 1 ? 33ms : 500ms; // The next delay is the tick's choice.
        });
    });

    // Trace: the loop first sleeps 500ms. Advancing 500ms gives tick 1, which asks for 33ms.
    // Advancing 33ms gives tick 2, which asks for 500ms. quit is set during that sleep, so the
    // wake after 500ms ends the loop without a third tick.
    ASSERT_TRUE(clock.wait_for_sleepers(1, 5s));
    EXPECT_EQ(ticks, 0) << "the loop sleeps before its first tick";
    clock.advance(500ms);
    while (ticks < 1)
        std::this_thread::yield();
    ASSERT_TRUE(clock.wait_for_sleepers(1, 5s));
    clock.advance(33ms);
    while (ticks < 2)
        std::this_thread::yield();

    quit = true;
    ASSERT_TRUE(clock.wait_for_sleepers(1, 5s));
    clock.advance(500ms);
    loop.join();
    EXPECT_EQ(ticks, 2);
}

TEST(StartThread, RunsTheBodyOnAThreadWithTheRequestedStack)
{
    // 8u << 20 is 8 MiB. Only a lower bound is checked below.
    constexpr std::size_t kStack = 8u << 20;
    std::size_t seen = 0;
    auto thread = start_thread(kStack, [&] {
        pthread_attr_t attr;
        // A failed ASSERT inside the lambda returns only from the lambda, leaving seen at zero, so
        // the GE check below then fails.
        ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
        ASSERT_EQ(pthread_attr_getstacksize(&attr, &seen), 0);
        pthread_attr_destroy(&attr);
    });
    ASSERT_TRUE(thread);
    thread->join();
    EXPECT_GE(seen, kStack);

    auto refused = start_thread(1, [] {}); // Below the system's minimum stack.
    EXPECT_FALSE(refused);
}

} // namespace
} // namespace app::runtime
