#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <pthread.h>

#include "base/result.hpp"
#include "platform/clock.hpp"

namespace app::runtime {

// One step of a background loop: does its work and says how long to sleep before the next.
using TickFn = std::function<std::chrono::milliseconds()>;

// The body of every periodic worker thread: sleep, stop if `quit` is raised, tick, repeat. The
// ticks themselves are plain functions that tests call directly with a fake clock; this loop is
// all that the thread adds. Returns once `quit` is seen after a sleep.
void run_periodic(
    platform::Clock& clock, const std::atomic<bool>& quit, std::chrono::milliseconds first_delay, const TickFn& tick);

// A thread started with a chosen stack size; joined or detached by its owner, detached if neither.
class Thread {
public:
    Thread() = default;
    Thread(Thread&& other) noexcept;
    Thread& operator=(Thread&& other) noexcept;
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;
    ~Thread();

    void join();
    void detach();
    [[nodiscard]] bool joinable() const { return m_started; }

private:
    friend Result<Thread> start_thread(std::size_t stack_bytes, std::function<void()> body);
    pthread_t m_handle {};
    bool m_started = false;
};

// Starts `body` on a new thread with a stack of `stack_bytes`; fails with the system's reason when
// the thread cannot be created. An exception escaping `body` ends only that thread.
[[nodiscard]] Result<Thread> start_thread(std::size_t stack_bytes, std::function<void()> body);

} // namespace app::runtime
