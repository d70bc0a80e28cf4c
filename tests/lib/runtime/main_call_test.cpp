/*
 * Tests call_on_main, which runs a body on the platform's main thread and resumes the awaiting
 * coroutine on a Runtime worker with the body's Result. The FakePlatform's main queue runs only
 * when the test drains it, so the tests decide when bodies run. Each call passes its own failure
 * text, which the caller gets when the closure is dropped unrun or its body throws. A post made
 * after request_exit fails with the platform's kMainLoopEndedText instead.
 */
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <asio/use_future.hpp>
#include <gtest/gtest.h>

#include "lib/runtime/main_call.hpp"
#include "lib/runtime/runtime.hpp"
#include "platform/fake/fake_platform.hpp"

namespace app::runtime {
namespace {

using namespace std::chrono_literals;
using platform::fake::FakePlatform;

constexpr std::string_view kShellText = "桌面窗口状态暂不可用，请重启应用。";

// The runtime is declared first so that it is destroyed last: closures still queued on the fake
// main thread hold channel senders, and closing one resumes a task on the runtime's executor.
class MainCallTest : public ::testing::Test {
protected:
    // Drains the main queue, as the event loop would, until `result` is ready.
    template<typename T> T drain_until_ready(std::future<T>& result)
    {
        const auto give_up = std::chrono::steady_clock::now() + 5s;
        // Polls every millisecond and runs whatever the main queue holds between polls. Bodies
        // posted by worker tasks wait in that queue until it is drained.
        while (result.wait_for(1ms) != std::future_status::ready) {
            fake.main_thread.run_pending();
            if (std::chrono::steady_clock::now() > give_up) {
                ADD_FAILURE() << "no answer";
                break;
            }
        }
        return result.get();
    }

    Runtime rt { { .worker_threads = 2, .blocking_threads = 1 } };
    FakePlatform fake;
};

// The body records its id and reports whether it ran on the main thread, so the test sees both the
// order and where the body ran.
asio::awaitable<Result<bool>> ask_main(platform::MainThread& main, std::vector<int>& order, int id)
{
    co_return co_await call_on_main(
        main,
        [&main, &order, id]() -> Result<bool> {
            order.push_back(id);
            return main.is_main_thread();
        },
        std::string(kShellText));
}

TEST_F(MainCallTest, BodiesRunOnTheMainThreadInPostOrderWhileTasksAwaitOnWorkers)
{
    std::vector<int> order;
    std::vector<std::future<Result<bool>>> answers;
    for (int id = 0; id < 3; ++id) {
        // Posted in sequence so that the post order is known.
        answers.push_back(asio::co_spawn(rt.executor(), ask_main(fake.main_thread, order, id), asio::use_future));
        // Before the next task is spawned, this waits until the queue holds id + 1 closures. Post
        // order then equals id order, which the final order check relies on.
        while (fake.main_thread.queued() < static_cast<std::size_t>(id + 1))
            std::this_thread::yield();
    }
    for (auto& answer : answers)
        EXPECT_EQ(drain_until_ready(answer), Result<bool>(true));
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 2 }));
}

TEST_F(MainCallTest, APostAfterTheLoopEndedIsRefusedAtOnce)
{
    // The main queue is never drained here, so the refusal must come back without any main-thread
    // work running.
    fake.main_thread.request_exit(0);
    std::vector<int> order;
    auto answer = asio::co_spawn(rt.executor(), ask_main(fake.main_thread, order, 1), asio::use_future);
    ASSERT_EQ(answer.wait_for(5s), std::future_status::ready) << "a refused post must never hang";
    EXPECT_EQ(answer.get(), Result<bool>(fail(std::string(platform::kMainLoopEndedText))));
    EXPECT_TRUE(order.empty());
}

TEST_F(MainCallTest, AClosureDroppedUnrunGivesTheCallersOwnText)
{
    std::vector<int> order;
    auto answer = asio::co_spawn(rt.executor(), ask_main(fake.main_thread, order, 1), asio::use_future);
    while (fake.main_thread.queued() == 0)
        std::this_thread::yield();
    // The closure is already queued, so ending the loop drops it unrun. The caller then gets its
    // own text, not the loop-ended text.
    fake.main_thread.end_loop();

    ASSERT_EQ(answer.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(answer.get(), Result<bool>(fail(std::string(kShellText))));
    EXPECT_TRUE(order.empty());
}

asio::awaitable<Result<int>> throwing_body(platform::MainThread& main)
{
    co_return co_await call_on_main(
        main, []() -> Result<int> { throw std::runtime_error("window gone"); }, std::string(kShellText));
}

TEST_F(MainCallTest, ABodyThatThrowsGivesTheCallersOwnText)
{
    auto answer = asio::co_spawn(rt.executor(), throwing_body(fake.main_thread), asio::use_future);
    EXPECT_EQ(drain_until_ready(answer), Result<int>(fail(std::string(kShellText))));
}

} // namespace
} // namespace app::runtime
