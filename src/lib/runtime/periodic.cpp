/*
 * Runs background loops and starts pthread threads with a chosen stack size. run_periodic sleeps,
 * checks the quit flag, then ticks, and each tick's return sets the next sleep. start_thread hands
 * a heap body to thread_entry, which deletes it, and Thread records whether its handle still needs
 * joining or detaching.
 */
#include "lib/runtime/periodic.hpp"

#include <string>
#include <utility>

#include "base/errno_message.hpp"

namespace app::runtime {

void run_periodic(
    platform::Clock& clock, const std::atomic<bool>& quit, std::chrono::milliseconds first_delay, const TickFn& tick)
{
    std::chrono::milliseconds delay = first_delay;
    for (;;) {
        clock.sleep_for(delay);
        // Quit is seen only after a sleep, so stopping can take up to one full delay.
        if (quit.load(std::memory_order_acquire))
            return;
        delay = tick();
    }
}

namespace {

void* thread_entry(void* raw)
{
    // Owns the body released by start_thread, so it is freed even when the body throws.
    std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(raw));
    try {
        (*body)();
    } catch (...) {
        // A background thread that fails ends alone; the program keeps serving its pages.
    }
    return nullptr;
}

} // namespace

Thread::Thread(Thread&& other) noexcept
    : m_handle(other.m_handle)
    , m_started(std::exchange(other.m_started, false))
{
}

Thread& Thread::operator=(Thread&& other) noexcept
{
    if (this != &other) {
        // A thread this object already held is detached, not joined.
        detach();
        m_handle = other.m_handle;
        m_started = std::exchange(other.m_started, false);
    }
    return *this;
}

Thread::~Thread()
{
    detach();
}

void Thread::join()
{
    if (m_started) {
        // Clearing m_started makes a second join, or the destructor's detach, do nothing.
        pthread_join(m_handle, nullptr);
        m_started = false;
    }
}

void Thread::detach()
{
    if (m_started) {
        pthread_detach(m_handle);
        m_started = false;
    }
}

Result<Thread> start_thread(std::size_t stack_bytes, std::function<void()> body)
{
    pthread_attr_t attr;
    if (int rc = pthread_attr_init(&attr); rc != 0)
        return fail(errno_message(rc));
    auto owned = std::make_unique<std::function<void()>>(std::move(body));
    int rc = pthread_attr_setstacksize(&attr, stack_bytes);
    Thread thread;
    // When setstacksize fails, no thread is created and `owned` frees the body on the failure
    // return.
    if (rc == 0)
        rc = pthread_create(&thread.m_handle, &attr, &thread_entry, owned.get());
    pthread_attr_destroy(&attr);
    if (rc != 0)
        return fail(errno_message(rc));
    (void)owned.release(); // The new thread owns the body now (thread_entry deletes it).
    thread.m_started = true;
    return thread;
}

} // namespace app::runtime
