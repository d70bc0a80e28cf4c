#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "base/result.hpp"

namespace app::platform {

// A closure run once on the main thread. Worker threads reach windows only through these.
using MainClosure = std::function<void()>;

// Names a closure waiting for its delay (`post_after`), so that it can be cancelled.
using TimerId = std::uint64_t;

// The text of a post the event loop refused because it has ended.
inline constexpr char kMainLoopEndedText[] = "窗口事件循环已结束，无法执行窗口操作。";

// The windowing event loop on the main thread: its closures and its timers.
class MainThread {
public:
    virtual ~MainThread() = default;

    // Queues `closure` to run on the main thread after every closure posted before it (FIFO across
    // all threads). Callable from any thread, the main one included. Once the loop has ended the
    // post is refused with kMainLoopEndedText and the closure is destroyed unrun; a post never waits.
    [[nodiscard]] virtual Result<void> post(MainClosure closure) = 0;

    // Queues `closure` to run on the main thread once `delay` has passed on the monotonic clock: a
    // timer of the event loop, so that delays and periodic work need no thread of their own. Callable
    // from any thread. Once the loop has ended the post is refused with kMainLoopEndedText and the
    // closure destroyed unrun.
    [[nodiscard]] virtual Result<TimerId> post_after(std::chrono::milliseconds delay, MainClosure closure) = 0;
    // Destroys the closure of `timer` unrun, unless it has run or been cancelled already. From any
    // thread; on the main thread the closure is then certain never to run.
    virtual void cancel(TimerId timer) = 0;

    [[nodiscard]] virtual bool is_main_thread() const = 0;

    // Asks the loop to end and the process to exit with `code` once it has. Main thread only.
    virtual void request_exit(int code) = 0;

    // Runs `closure` on the main thread and blocks the calling thread until it has run; on the main
    // thread itself it runs at once. For plain threads that need a window answer before going on.
    // Fails with kMainLoopEndedText when the loop ended before the closure ran.
    [[nodiscard]] Result<void> run_and_wait(MainClosure closure);
};

} // namespace app::platform
