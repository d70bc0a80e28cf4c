#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/clock.hpp"
#include "platform/fake/failures.hpp"
#include "platform/fake/journal.hpp"
#include "platform/main_queue.hpp"
#include "platform/main_thread.hpp"

namespace app::platform::fake {

// A main thread whose event loop is the test: closures wait in a queue until the test drains it.
// The thread that constructs it is the main thread (rebind_main_thread() moves that role).
// request_exit() journals "exit <code>" and ends the loop: later posts are refused and closures
// still queued are dropped unrun, as when a real loop ends. A post can also be failed through the
// failure plan under the op "post".
//
// Timers wait on `clock`'s monotonic time: a drain first queues, in the order of their times, the
// timers whose time has come, so a test advances the clock and drains to run them.
class FakeMainThread final : public MainThread {
public:
    FakeMainThread(Journal& journal, Failures& failures, const Clock& clock);

    [[nodiscard]] Result<void> post(MainClosure closure) override;
    [[nodiscard]] Result<TimerId> post_after(std::chrono::milliseconds delay, MainClosure closure) override;
    void cancel(TimerId timer) override;
    [[nodiscard]] bool is_main_thread() const override;
    void request_exit(int code) override;

    // Runs what is queued, due timers included (see MainQueue::run_pending).
    std::size_t run_pending();
    // Runs until nothing is queued and no timer is due.
    std::size_t run_until_idle();
    // Closures queued to run, not counting timers.
    [[nodiscard]] std::size_t queued() const { return m_queue.size(); }
    // Timers waiting for their time, and the earliest of their times.
    [[nodiscard]] std::size_t timers() const;
    [[nodiscard]] std::optional<MonoTime> next_timer_due() const;
    void end_loop();
    [[nodiscard]] bool loop_ended() const { return m_queue.closed(); }
    [[nodiscard]] std::optional<int> exit_code() const;
    void rebind_main_thread() { m_main_id = std::this_thread::get_id(); }

private:
    struct Timer {
        TimerId id = 0;
        MainClosure closure;
    };
    // Moves the timers whose time has come into the queue; returns how many.
    std::size_t queue_due_timers();
    void drop_timers();

    Journal& m_journal;
    Failures& m_failures;
    const Clock& m_clock;
    MainQueue m_queue;
    mutable std::mutex m_timers_mutex;
    std::multimap<MonoTime, Timer> m_timers; // equal times keep the order of their posts
    TimerId m_last_timer = 0;
    std::thread::id m_main_id;
    std::optional<int> m_exit_code;
};

} // namespace app::platform::fake
