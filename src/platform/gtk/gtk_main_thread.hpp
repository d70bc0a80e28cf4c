#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/main_queue.hpp"
#include "platform/main_thread.hpp"

namespace app::platform::gtk {

// The GTK main loop as the program's main thread. Posted closures wait in one FIFO that an idle
// source drains, so closures from every thread keep their order, and a closure posted from the main
// thread itself runs after everything queued before it (the bridge relies on this to keep an event
// ahead of a later reply). Timers are GLib timeout sources of the same loop.
class GtkMainThread final : public MainThread {
public:
    // Construct on the thread that will run the loop, after gtk_init.
    GtkMainThread();
    ~GtkMainThread() override;

    [[nodiscard]] Result<void> post(MainClosure closure) override;
    [[nodiscard]] Result<TimerId> post_after(std::chrono::milliseconds delay, MainClosure closure) override;
    void cancel(TimerId timer) override;
    [[nodiscard]] bool is_main_thread() const override;
    void request_exit(int code) override;

    // Runs the loop until request_exit and returns the code asked for. Closes the queue when it ends,
    // so later posts are refused instead of waiting forever.
    int run();

    // Runs the loop's pending work once without blocking (tests pump with it).
    void iterate();

private:
    struct Timer;
    static int drain(void* self);
    static int fire(void* timer);
    static void destroy_timer(void* timer);

    MainQueue m_queue;
    // The GLib source of every timer that has neither run nor been cancelled.
    std::mutex m_timers_mutex;
    std::map<TimerId, unsigned> m_timers;
    TimerId m_last_timer = 0;
    std::thread::id m_thread;
    std::atomic<bool> m_drain_scheduled { false };
    std::optional<int> m_exit_code;
    bool m_running = false;
};

} // namespace app::platform::gtk
