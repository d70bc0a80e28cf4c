/*
 * Stands in for the page bridge. Emits are journaled instead of delivered. invoke() plays a page
 * calling a command: it gives the registered handler a responder whose answer is journaled as a
 * reply and stored in a FakeCall, which the test can poll or wait on from any thread.
 */
#include "platform/fake/fake_web_bridge.hpp"

#include <utility>

namespace app::platform::fake {

std::optional<Reply> FakeCall::reply() const
{
    std::lock_guard lock(m_mutex);
    return m_reply;
}

std::optional<Reply> FakeCall::wait(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    // The predicate returns at once if the answer already came and ignores spurious wakeups; on
    // timeout the result is still empty.
    m_answered.wait_for(lock, timeout, [&] { return m_reply.has_value(); });
    return m_reply;
}

void FakeCall::set(Reply reply)
{
    {
        std::lock_guard lock(m_mutex);
        m_reply = std::move(reply);
    }
    // Notifying after the lock is released lets woken waiters take the mutex at once.
    m_answered.notify_all();
}

FakeWebBridge::FakeWebBridge(Journal& journal, Failures& failures)
    : m_journal(journal)
    , m_failures(failures)
{
}

void FakeWebBridge::set_invoke_handler(InvokeHandler handler)
{
    m_handler = std::move(handler);
}

Result<void> FakeWebBridge::emit(std::string target, std::string_view event, std::string_view payload_json)
{
    if (auto text = m_failures.take("emit", target))
        return fail(std::move(*text));
    m_journal.record("emit", std::move(target), std::string(event) + " " + std::string(payload_json));
    return {};
}

Result<void> FakeWebBridge::emit_all(std::string_view event, std::string_view payload_json)
{
    return emit("*", event, payload_json);
}

Result<void> FakeWebBridge::emit_to(std::string_view window, std::string_view event, std::string_view payload_json)
{
    return emit(std::string(window), event, payload_json);
}

std::shared_ptr<FakeCall> FakeWebBridge::invoke(std::string window, const std::string& command, std::string args_json)
{
    auto call = std::make_shared<FakeCall>();
    // The responder owns a shared_ptr to the call, so it can still answer after invoke() returns
    // or after the test drops its pointer. `window` is copied into the lambda here, before the
    // move into the Invocation below empties it.
    Responder responder([call, window, &journal = m_journal](Reply reply) {
        if (const auto* ok = std::get_if<ReplyOk>(&reply))
            journal.record("reply", window, "ok " + ok->json);
        else
            journal.record("reply", window, "err " + std::get<ReplyError>(reply).text);
        call->set(std::move(reply));
    });
    const bool handled
        = m_handler && m_handler(Invocation { command, std::move(args_json), std::move(window), responder });
    // With no handler, or a handler that declines, the same responder rejects, so the refusal is
    // journaled as a "reply <window> err" line like any other answer.
    if (!handled)
        responder.reject(command_not_found_text(command));
    return call;
}

} // namespace app::platform::fake
