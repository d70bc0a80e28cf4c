/*
 * Shares one State among all copies of a Responder so the call's sink gets exactly one Reply.
 * resolve, reject and answer all funnel into deliver, and the first to arrive wins. If the last
 * copy goes away with no answer, the destructor sends kUnansweredCallText instead.
 */
#include "platform/web_bridge.hpp"

#include <utility>

#include "base/unicode.hpp"

namespace app::platform {

struct Responder::State {
    explicit State(Sink s)
        : sink(std::move(s))
    {
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    ~State()
    {
        if (!done.exchange(true) && sink)
            sink(ReplyError { std::string(kUnansweredCallText) });
    }

    void deliver(Reply reply)
    {
        // exchange tests and claims the flag in one atomic step, so two threads answering at once
        // still deliver only once.
        if (!done.exchange(true) && sink)
            sink(std::move(reply));
    }

    Sink sink;
    std::atomic<bool> done { false };
};

Responder::Responder(Sink sink)
    : m_state(std::make_shared<State>(std::move(sink)))
{
}

void Responder::resolve(std::string json) const
{
    m_state->deliver(ReplyOk { std::move(json) });
}

void Responder::reject(std::string text) const
{
    m_state->deliver(ReplyError { std::move(text) });
}

void Responder::answer(Result<std::string> reply) const
{
    if (reply)
        resolve(std::move(*reply));
    else
        reject(std::move(reply.error()));
}

bool Responder::answered() const
{
    return m_state->done.load();
}

std::string command_not_found_text(std::string_view command)
{
    return "Command " + echo_prefix(command) + " not found";
}

} // namespace app::platform
