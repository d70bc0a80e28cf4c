#pragma once

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "base/result.hpp"
#include "lib/runtime/asio.hpp"
#include "lib/runtime/channel.hpp"
#include "lib/runtime/co_await_safety.hpp"
#include "platform/main_thread.hpp"

namespace app::runtime {

template<typename R>
concept ResultType = std::is_same_v<R, Result<typename R::value_type>>;

namespace detail {

template<typename Body>
asio::awaitable<std::invoke_result_t<Body&>> call_on_main_owned(
    platform::MainThread& main_thread, Body body, std::string no_answer_text)
{
    using Value = std::invoke_result_t<Body&>;
    auto [sender, receiver] = make_channel<Value>();
    // The main thread's closures must be copyable; the one sender and the body are shared.
    auto shared_sender = std::make_shared<Sender<Value>>(std::move(sender));
    auto shared_body = std::make_shared<Body>(std::move(body));
    Result<void> posted = main_thread.post([shared_sender, shared_body] {
        try {
            shared_sender->try_send((*shared_body)());
        } catch (...) {
            // Reported as no answer below, once the channel closes.
        }
        shared_sender->close();
    });
    shared_sender.reset();
    if (!posted)
        co_return fail(std::move(posted.error()));
    std::optional<Value> answer = co_await receiver.receive();
    if (!answer)
        co_return fail(std::move(no_answer_text));
    co_return std::move(*answer);
}

} // namespace detail

// Runs `body` on the main thread and awaits its Result from a task, without blocking the task's
// thread and holding no lock while waiting (the caller must not hold one either).
//
// The answer crosses a channel of capacity one that the posted closure alone sends on. A refused
// post fails with the main thread's own text. When the closure never answers (the loop ended and
// dropped it, or the body threw), the call fails with `no_answer_text`. There is no timeout: the
// task waits as long as the main thread takes. The body is taken over; see HandedOverSafely for
// why a capturing closure must be named first.
template<typename Fn>
requires HandedOverSafely<Fn> && ResultType < std::invoke_result_t < std::remove_cvref_t<Fn>
& >> asio::awaitable<std::invoke_result_t<std::remove_cvref_t<Fn>&>> call_on_main(
    platform::MainThread& main_thread, Fn&& body, std::string no_answer_text)
{
    // NOLINTNEXTLINE(bugprone-move-forwarding-reference): call_on_main takes the body over, whatever it is.
    return detail::call_on_main_owned(main_thread, std::remove_cvref_t<Fn>(std::move(body)), std::move(no_answer_text));
}

} // namespace app::runtime
