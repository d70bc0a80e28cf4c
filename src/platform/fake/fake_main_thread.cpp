/*
 * Drives a MainQueue from the test. post forwards to the queue, and post_after files closures in a
 * multimap keyed by monotonic due time. Each drain first moves the due timers into the queue and
 * then runs it. Timers and queue have separate locks: timer closures are moved out under the
 * timers' lock and posted once it is released. end_loop closes the queue and drops every timer,
 * and request_exit records the exit code and journals it before doing the same.
 */
#include "platform/fake/fake_main_thread.hpp"

#include <string>
#include <utility>
#include <vector>

namespace app::platform::fake {

FakeMainThread::FakeMainThread(Journal& journal, Failures& failures, const Clock& clock)
    : m_journal(journal)
    , m_failures(failures)
    , m_clock(clock)
    , m_main_id(std::this_thread::get_id())
{
}

Result<void> FakeMainThread::post(MainClosure closure)
{
    if (auto text = m_failures.take("post", {}))
        return fail(std::move(*text));
    return m_queue.post(std::move(closure));
}

Result<TimerId> FakeMainThread::post_after(std::chrono::milliseconds delay, MainClosure closure)
{
    // Once the loop has ended, timers are refused. The closure is destroyed here, before
    // returning.
    if (m_queue.closed()) {
        closure = nullptr;
        return fail(std::string(kMainLoopEndedText));
    }
    // Due time is now plus delay. With the monotonic clock at 0 and a 500 ms delay, the timer is
    // due at 500 ms and is queued by the first drain after the clock reaches 500 ms.
    const MonoTime due = m_clock.now_monotonic() + delay;
    std::lock_guard lock(m_timers_mutex);
    // Ids start at 1 and only grow, so 0 never names a timer.
    const TimerId id = ++m_last_timer;
    m_timers.emplace(due, Timer { id, std::move(closure) });
    return id;
}

void FakeMainThread::cancel(TimerId timer)
{
    MainClosure dropped;
    std::lock_guard lock(m_timers_mutex);
    // The map is keyed by time, not id, so cancelling searches it linearly; an unknown or
    // already-run id does nothing.
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if (it->second.id == timer) {
            // Destroyed after the lock is released (declared before the guard), as the queue does.
            dropped = std::move(it->second.closure);
            m_timers.erase(it);
            return;
        }
    }
}

std::size_t FakeMainThread::queue_due_timers()
{
    std::vector<MainClosure> due;
    {
        std::lock_guard lock(m_timers_mutex);
        const MonoTime now = m_clock.now_monotonic();
        // upper_bound includes timers due exactly now, and the multimap keeps their order by time
        // and then by post.
        auto end = m_timers.upper_bound(now);
        for (auto it = m_timers.begin(); it != end; ++it)
            due.push_back(std::move(it->second.closure));
        m_timers.erase(m_timers.begin(), end);
    }
    for (MainClosure& closure : due)
        (void)m_queue.post(std::move(closure));
    return due.size();
}

std::size_t FakeMainThread::run_pending()
{
    queue_due_timers();
    return m_queue.run_pending();
}

std::size_t FakeMainThread::run_until_idle()
{
    std::size_t total = 0;
    // Repeats because a closure that runs may post more closures or a zero-delay timer. The loop
    // stops only after a pass that runs nothing, and timers still in the future are left waiting.
    while (true) {
        queue_due_timers();
        const std::size_t ran = m_queue.run_pending();
        if (ran == 0)
            return total;
        total += ran;
    }
}

std::size_t FakeMainThread::timers() const
{
    std::lock_guard lock(m_timers_mutex);
    return m_timers.size();
}

std::optional<MonoTime> FakeMainThread::next_timer_due() const
{
    std::lock_guard lock(m_timers_mutex);
    if (m_timers.empty())
        return std::nullopt;
    return m_timers.begin()->first;
}

void FakeMainThread::drop_timers()
{
    // Declared before the guard, so the dropped closures are destroyed after the lock is released.
    std::multimap<MonoTime, Timer> dropped;
    std::lock_guard lock(m_timers_mutex);
    dropped.swap(m_timers);
}

void FakeMainThread::end_loop()
{
    m_queue.close();
    drop_timers();
}

bool FakeMainThread::is_main_thread() const
{
    return std::this_thread::get_id() == m_main_id;
}

void FakeMainThread::request_exit(int code)
{
    m_exit_code = code;
    m_journal.record("exit", {}, std::to_string(code));
    end_loop();
}

std::optional<int> FakeMainThread::exit_code() const
{
    return m_exit_code;
}

} // namespace app::platform::fake
