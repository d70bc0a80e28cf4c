#pragma once

#include <cstddef>
#include <deque>
#include <mutex>

#include "base/result.hpp"
#include "platform/main_thread.hpp"

namespace app::platform {

// A thread-safe FIFO of main-thread closures that refuses posts once closed. Backends drain it
// from their event loop; the test fake lets the test drain it. Closing destroys the closures still
// queued without running them, which is what a caller waiting for an answer must learn to handle.
class MainQueue {
public:
    MainQueue() = default;
    MainQueue(const MainQueue&) = delete;
    MainQueue& operator=(const MainQueue&) = delete;
    ~MainQueue();

    [[nodiscard]] Result<void> post(MainClosure closure);

    // Runs the closures queued at the time of the call, in order, and returns how many ran.
    // Closures they post wait for the next call, so one drain cannot starve the event loop.
    std::size_t run_pending();

    // Runs closures until the queue is empty, those posted meanwhile included.
    std::size_t run_until_idle();

    // Refuses every later post and drops what is queued. Idempotent.
    void close();

    [[nodiscard]] bool closed() const;
    [[nodiscard]] std::size_t size() const;

private:
    mutable std::mutex m_mutex;
    std::deque<MainClosure> m_queue;
    bool m_closed = false;
};

} // namespace app::platform
