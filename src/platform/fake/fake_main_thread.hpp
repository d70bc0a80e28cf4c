#pragma once

#include <optional>
#include <thread>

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
class FakeMainThread final : public MainThread {
public:
    FakeMainThread(Journal& journal, Failures& failures);

    [[nodiscard]] Result<void> post(MainClosure closure) override;
    [[nodiscard]] bool is_main_thread() const override;
    void request_exit(int code) override;

    std::size_t run_pending() { return m_queue.run_pending(); }
    std::size_t run_until_idle() { return m_queue.run_until_idle(); }
    [[nodiscard]] std::size_t queued() const { return m_queue.size(); }
    void end_loop() { m_queue.close(); }
    [[nodiscard]] bool loop_ended() const { return m_queue.closed(); }
    [[nodiscard]] std::optional<int> exit_code() const;
    void rebind_main_thread() { m_main_id = std::this_thread::get_id(); }

private:
    Journal& m_journal;
    Failures& m_failures;
    MainQueue m_queue;
    std::thread::id m_main_id;
    std::optional<int> m_exit_code;
};

} // namespace app::platform::fake
