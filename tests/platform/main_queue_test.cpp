/*
 * Tests `MainQueue`, which any thread posts closures to and the loop's thread drains.
 * `run_pending` runs only the batch that was queued when it started and returns how many it ran;
 * `run_until_idle` drains until nothing is left. `close` refuses later posts with
 * `kMainLoopEndedText`, destroys the queued closures unrun, and also cuts short the batch being
 * run.
 */
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/main_queue.hpp"

namespace app::platform {
namespace {

TEST(MainQueue, RunsClosuresInPostOrderAndLeavesLaterPostsForTheNextDrain)
{
    MainQueue queue;
    std::vector<int> ran;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(queue.post([&ran, &queue, i] {
            ran.push_back(i);
            // Closure 0 posts 99 during the drain. Because the batch is fixed when it starts, 99
            // waits for the next `run_pending`, which returns 1.
            if (i == 0)
                (void)queue.post([&ran] { ran.push_back(99); });
        }));

    EXPECT_EQ(queue.run_pending(), 3u);
    EXPECT_EQ(ran, (std::vector<int> { 0, 1, 2 }));
    EXPECT_EQ(queue.run_pending(), 1u);
    EXPECT_EQ(ran.back(), 99);
}

TEST(MainQueue, KeepsEachThreadsOrderUnderConcurrentPosts)
{
    MainQueue queue;
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t) {
        posters.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                ASSERT_TRUE(queue.post([&seen, t, i] { seen[static_cast<std::size_t>(t)].push_back(i); }));
        });
    }
    // Drain while the posters are still running, as the event loop would.
    std::size_t total = 0;
    // Keeps draining until all 4x500 = 2000 closures have run. Each drain returns the count it
    // ran.
    while (total < kThreads * kEach)
        total += queue.run_pending();
    for (auto& poster : posters)
        poster.join();

    // Closures from different threads may interleave in any way, but each thread's closures run in
    // the order that thread posted them.
    for (const auto& per_thread : seen) {
        ASSERT_EQ(per_thread.size(), static_cast<std::size_t>(kEach));
        for (int i = 0; i < kEach; ++i)
            EXPECT_EQ(per_thread[static_cast<std::size_t>(i)], i);
    }
}

TEST(MainQueue, RefusesPostsOnceClosedAndDropsWhatWasQueuedUnrun)
{
    MainQueue queue;
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    bool ran = false;
    ASSERT_TRUE(queue.post([token = std::move(token), &ran] { ran = true; }));

    queue.close();
    // The lambda held the only owner of `token`, so destroying it on close leaves the weak pointer
    // expired.
    EXPECT_TRUE(watch.expired()) << "a queued closure must be destroyed, releasing what it owns";

    auto refused = queue.post([&ran] { ran = true; });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), std::string(kMainLoopEndedText));
    EXPECT_EQ(queue.run_until_idle(), 0u);
    EXPECT_FALSE(ran);
}

TEST(MainQueue, StopsABatchWhenAClosureEndsTheLoop)
{
    MainQueue queue;
    std::vector<int> ran;
    ASSERT_TRUE(queue.post([&] {
        ran.push_back(1);
        // Closing from inside a closure stops the current batch, so closure 2 never runs.
        queue.close();
    }));
    ASSERT_TRUE(queue.post([&] { ran.push_back(2); }));

    queue.run_until_idle();
    EXPECT_EQ(ran, (std::vector<int> { 1 }));
}

} // namespace
} // namespace app::platform
