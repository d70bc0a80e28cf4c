/*
 * Tests Runtime's two pools. Coroutine tasks run on worker threads, started by spawn or by
 * co_spawn on executor(). Blocking jobs go to run_blocking, whose awaited result says whether the
 * job completed and, if it did, holds the job's own Result. completed_or folds those two levels
 * into one Result, using the caller's text when the job did not complete.
 */
#include <chrono>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>

#include <asio/use_future.hpp>
#include <gtest/gtest.h>

#include "lib/runtime/runtime.hpp"

namespace app::runtime {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kUnlockNotCompleted = "密码验证未完成，请重试。";

asio::awaitable<Result<std::string>> unlock_job(Runtime& rt, int outcome)
{
    // The outcome picks the path. 0 returns a value, 1 returns the job's own error, and 2 throws,
    // which run_blocking reports as not completed.
    auto done = co_await rt.run_blocking([outcome]() -> Result<std::string> {
        if (outcome == 1)
            return fail("privacy_cooldown: 请在30秒后再试。");
        if (outcome == 2)
            throw std::bad_alloc();
        return std::string("{\"unlocked\":true}");
    });
    co_return completed_or(std::move(done), kUnlockNotCompleted);
}

TEST(Runtime, ABlockingJobReportsItsValueItsErrorOrThatItDidNotComplete)
{
    struct Case {
        const char* name;
        int outcome;
        Result<std::string> expected;
    };
    // Traced through completed_or: the value and the job's own error pass through unchanged, and
    // only the throwing case becomes kUnlockNotCompleted.
    const Case cases[] = {
        { "value", 0, std::string("{\"unlocked\":true}") },
        { "job's own error passes unchanged", 1, fail("privacy_cooldown: 请在30秒后再试。") },
        { "a throwing job did not complete", 2, fail(std::string(kUnlockNotCompleted)) },
    };
    Runtime rt;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto result = asio::co_spawn(rt.executor(), unlock_job(rt, c.outcome), asio::use_future);
        ASSERT_EQ(result.wait_for(5s), std::future_status::ready);
        EXPECT_EQ(result.get(), c.expected);
    }
}

asio::awaitable<void> wait_for_release(Runtime& rt, std::shared_future<void> release, std::promise<bool>& done)
{
    // The job blocks its pool thread; the task awaiting it must leave its worker free.
    auto job = [release]() -> Result<void> {
        release.wait();
        return {};
    };
    auto ok = co_await rt.run_blocking(job);
    // The outer has_value says the job completed; the inner one says its Result<void> holds no
    // error.
    done.set_value(ok.has_value() && ok->has_value());
}

asio::awaitable<void> note_worker(std::promise<std::thread::id>& where)
{
    where.set_value(std::this_thread::get_id());
    co_return;
}

TEST(Runtime, TasksKeepRunningWhileBlockingJobsWait)
{
    Runtime rt({ .worker_threads = 1, .blocking_threads = 2 });
    std::promise<void> release;
    std::promise<bool> first_done;
    rt.spawn(wait_for_release(rt, release.get_future().share(), first_done));

    // With one worker, this task runs only if the first task is not blocking it.
    std::promise<std::thread::id> where;
    // There is only one worker, so note_worker can run and fulfil where only if the first task
    // gave that worker up while its job blocks a blocking thread. The release comes after this
    // wait, so a blocked worker would make the wait time out.
    rt.spawn(note_worker(where));
    auto worker = where.get_future();
    ASSERT_EQ(worker.wait_for(5s), std::future_status::ready);
    // The task runs on a runtime thread, not on the test's own thread.
    EXPECT_NE(worker.get(), std::this_thread::get_id());

    release.set_value();
    auto done = first_done.get_future();
    ASSERT_EQ(done.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(done.get());
}

// A closure that owns something must be named before it is handed over: written in place inside a
// co_await expression, g++ 12 would destroy it twice.
template<typename Fn>
concept BlockingJobAccepted = requires(Runtime& rt, Fn&& job)
{
    rt.run_blocking(std::forward<Fn>(job));
};
using OwningJob = decltype([text = std::string("secret")]() -> Result<std::string> { return text; });
using PlainJob = decltype([n = 1]() -> Result<int> { return n; });
// A temporary owning closure is rejected and a named lvalue of the same type is accepted. A
// closure that captures only an int is accepted even by value.
static_assert(!BlockingJobAccepted<OwningJob>);
static_assert(BlockingJobAccepted<OwningJob&>);
static_assert(BlockingJobAccepted<PlainJob>);

asio::awaitable<void> throws_out()
{
    throw std::runtime_error("escaped");
    co_return;
}

TEST(Runtime, AnExceptionEscapingATaskEndsOnlyThatTask)
{
    // With one worker, note_worker can run only if the exception from throws_out left that worker
    // alive.
    Runtime rt({ .worker_threads = 1, .blocking_threads = 1 });
    rt.spawn(throws_out());
    std::promise<std::thread::id> where;
    rt.spawn(note_worker(where));
    auto worker = where.get_future();
    EXPECT_EQ(worker.wait_for(5s), std::future_status::ready);
}

} // namespace
} // namespace app::runtime
