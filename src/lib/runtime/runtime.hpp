#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>

#include <tl/expected.hpp>

#include "base/result.hpp"
#include "lib/runtime/asio.hpp"
#include "lib/runtime/channel.hpp"
#include "lib/runtime/co_await_safety.hpp"

namespace app::runtime {

// A blocking job that ended without a value: it threw, or the runtime dropped it unrun while
// shutting down. Callers turn it into their own fixed text; nothing of the job's failure itself
// reaches the user.
struct NotCompleted { };

template<typename T> using Completion = tl::expected<T, NotCompleted>;

// The value of a completed job that returned Result<T>, or `not_completed_text`.
template<typename T>
[[nodiscard]] Result<T> completed_or(Completion<Result<T>> completion, std::string_view not_completed_text)
{
    if (!completion)
        return fail(std::string(not_completed_text));
    return std::move(*completion);
}

// The async runtime of the command layer: tasks on a small worker pool, where they only await and
// never block, and a separate pool for work that does block (password hashing, file dialogs,
// writing and restoring backups).
//
// The blocking pool has a fixed size, so at most that many blocking jobs run at once and later ones
// queue; a job that waits on the user (a dialog) holds a thread the whole time. Destroying the
// runtime stops both pools: queued jobs and waiting tasks are destroyed without running further.
// Destroy it after the main thread's queue, whose closures may hold channel senders that resume
// tasks here when they are dropped (the program itself keeps the runtime until it exits).
class Runtime {
public:
    struct Options {
        std::size_t worker_threads = 2;
        std::size_t blocking_threads = 8;
    };

    Runtime();
    explicit Runtime(Options options);
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;
    ~Runtime();

    [[nodiscard]] asio::any_io_executor executor() { return m_workers.get_executor(); }

    // Starts a task on the worker pool. An exception escaping the task ends only that task.
    void spawn(asio::awaitable<void> task);
    // NOLINTBEGIN(bugprone-move-forwarding-reference): run_blocking takes the job over, whatever it is.
    // Runs `job` once on the blocking pool and awaits its value without blocking the task's thread.
    // A job that throws, or that the runtime drops unrun, completes as NotCompleted. The job is
    // taken over; see HandedOverSafely for why a capturing closure must be named first.
    template<typename Fn>
    requires HandedOverSafely<Fn> asio::awaitable < Completion < std::invoke_result_t < std::remove_cvref_t<Fn>
    & >>> run_blocking(Fn&& job) { return run_blocking_owned(std::remove_cvref_t<Fn>(std::move(job))); }
    // NOLINTEND(bugprone-move-forwarding-reference)
private:
    template<typename Job> asio::awaitable<Completion<std::invoke_result_t<Job&>>> run_blocking_owned(Job job)
    {
        using Value = std::invoke_result_t<Job&>;
        static_assert(!std::is_void_v<Value>, "a blocking job returns a value, such as Result<void>");
        auto [sender, receiver] = make_channel<Value>();
        asio::post(m_blocking, [sender = std::move(sender), job = std::move(job)]() mutable {
            try {
                sender.try_send(job());
            } catch (...) {
                // The job ended abnormally: closing the channel without a value reports it.
            }
            sender.close();
        });
        std::optional<Value> value = co_await receiver.receive();
        if (!value)
            co_return tl::unexpected(NotCompleted {});
        co_return std::move(*value);
    }

    asio::thread_pool m_workers;
    asio::thread_pool m_blocking;
};

} // namespace app::runtime
