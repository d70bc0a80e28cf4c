/*
 * Stores the idle time under a mutex and holds the session's event handler. install records the
 * handler unless a failure is planned, and fire calls whatever handler is installed.
 */
#include "platform/fake/fake_input_session.hpp"

#include <utility>

namespace app::platform::fake {

std::optional<std::uint32_t> FakeInput::idle_ms() const
{
    std::lock_guard lock(m_mutex);
    return m_idle_ms;
}

void FakeInput::set_idle_ms(std::optional<std::uint32_t> idle)
{
    std::lock_guard lock(m_mutex);
    m_idle_ms = idle;
}

FakeSession::FakeSession(Journal& journal, Failures& failures)
    : m_journal(journal)
    , m_failures(failures)
{
}

Result<void> FakeSession::install(SessionEventHandler handler)
{
    // On a planned failure the previous handler stays in place and nothing is journaled.
    if (auto text = m_failures.take("session_install", {}))
        return fail(std::move(*text));
    m_handler = std::move(handler);
    m_journal.record("session_install", {});
    return {};
}

void FakeSession::uninstall()
{
    m_handler = nullptr;
}

void FakeSession::fire(SessionEvent event)
{
    // Before install or after uninstall there is no handler, so fire does nothing.
    if (m_handler)
        m_handler(event);
}

} // namespace app::platform::fake
