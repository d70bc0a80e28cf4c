#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/fake/failures.hpp"
#include "platform/fake/journal.hpp"
#include "platform/input_state.hpp"
#include "platform/session_monitor.hpp"

namespace app::platform::fake {

// Pointer and idle state the test sets; read from any thread.
class FakeInput final : public InputState {
public:
    [[nodiscard]] bool left_button_down() const override { return m_left_down.load(); }
    [[nodiscard]] std::optional<std::uint32_t> idle_ms() const override;

    void set_left_button(bool down) { m_left_down.store(down); }
    void set_idle_ms(std::optional<std::uint32_t> idle);

private:
    std::atomic<bool> m_left_down { false };
    mutable std::mutex m_mutex;
    std::optional<std::uint32_t> m_idle_ms { 0 };
};

// A session the test locks and unlocks. install() can be failed under the op "session_install";
// fire() delivers an event as the system would (the test being the main thread).
class FakeSession final : public SessionMonitor {
public:
    FakeSession(Journal& journal, Failures& failures);

    [[nodiscard]] bool is_interactive() const override { return m_interactive.load(); }
    [[nodiscard]] Result<void> install(SessionEventHandler handler) override;
    void uninstall() override;

    void set_interactive(bool interactive) { m_interactive.store(interactive); }
    [[nodiscard]] bool installed() const { return static_cast<bool>(m_handler); }
    void fire(SessionEvent event);

private:
    Journal& m_journal;
    Failures& m_failures;
    std::atomic<bool> m_interactive { true };
    SessionEventHandler m_handler;
};

} // namespace app::platform::fake
