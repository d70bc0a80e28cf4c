#pragma once

#include <atomic>
#include <optional>
#include <thread>

#include "platform/main_queue.hpp"
#include "platform/main_thread.hpp"

namespace app::platform::gtk {

// The GTK main loop as the program's main thread. Posted closures wait in one FIFO that an idle
// source drains, so closures from every thread keep their order, and a closure posted from the main
// thread itself runs after everything queued before it (the bridge relies on this to keep an event
// ahead of a later reply).
class GtkMainThread final : public MainThread {
public:
    // Construct on the thread that will run the loop, after gtk_init.
    GtkMainThread();
    ~GtkMainThread() override;

    [[nodiscard]] Result<void> post(MainClosure closure) override;
    [[nodiscard]] bool is_main_thread() const override;
    void request_exit(int code) override;

    // Runs the loop until request_exit and returns the code asked for. Closes the queue when it ends,
    // so later posts are refused instead of waiting forever.
    int run();

    // Runs the loop's pending work once without blocking (tests pump with it).
    void iterate();

private:
    static int drain(void* self);

    MainQueue m_queue;
    std::thread::id m_thread;
    std::atomic<bool> m_drain_scheduled { false };
    std::optional<int> m_exit_code;
    bool m_running = false;
};

} // namespace app::platform::gtk
