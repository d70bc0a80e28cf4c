#pragma once

#include <cassert>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "lib/runtime/asio.hpp"

namespace app::runtime {

// A channel of capacity one between any thread and one awaiting task.
//
// The sender never waits: try_send() puts the value in the one slot and fails (returning false,
// the value dropped) while an earlier value is still unreceived. The receiver awaits the next
// value without blocking its thread; it learns "closed without a value" (an empty optional) once
// the sender is closed or destroyed with the slot empty, so a closure that is dropped unrun
// cannot leave a task waiting forever. A value sent before closing is still delivered.
//
// Senders must not outlive the runtime whose task awaits the receiver: delivering the value
// resumes that task on the runtime's executor.
template<typename T> class Channel {
    struct State {
        std::mutex mutex;
        std::optional<T> slot;
        bool sender_open = true;
        std::function<void(std::optional<T>)> waiter;
    };

public:
    class Sender {
    public:
        explicit Sender(std::shared_ptr<State> state)
            : m_state(std::move(state))
        {
        }
        Sender(Sender&&) noexcept = default;
        Sender& operator=(Sender&& other) noexcept
        {
            if (this != &other) {
                close();
                m_state = std::move(other.m_state);
            }
            return *this;
        }
        Sender(const Sender&) = delete;
        Sender& operator=(const Sender&) = delete;
        ~Sender() { close(); }

        // Refused while the slot is full or after close().
        bool try_send(T value)
        {
            if (!m_state)
                return false;
            std::function<void(std::optional<T>)> waiter;
            {
                std::lock_guard lock(m_state->mutex);
                if (!m_state->sender_open || m_state->slot)
                    return false;
                if (!m_state->waiter) {
                    m_state->slot = std::move(value);
                    return true;
                }
                waiter = std::exchange(m_state->waiter, nullptr);
            }
            waiter(std::optional<T>(std::move(value)));
            return true;
        }

        void close()
        {
            if (!m_state)
                return;
            std::function<void(std::optional<T>)> waiter;
            {
                std::lock_guard lock(m_state->mutex);
                m_state->sender_open = false;
                if (!m_state->slot)
                    waiter = std::exchange(m_state->waiter, nullptr);
            }
            m_state.reset();
            if (waiter)
                waiter(std::nullopt);
        }

    private:
        std::shared_ptr<State> m_state;
    };

    class Receiver {
    public:
        explicit Receiver(std::shared_ptr<State> state)
            : m_state(std::move(state))
        {
        }

        // The next value, or none once the sender has closed with nothing left. One receive at
        // a time. The task resumes on its own executor, never inside the sender's call.
        asio::awaitable<std::optional<T>> receive()
        {
            // Built as named locals: g++ 12 destroys temporaries with captures inside a co_await
            // expression twice, which would release the shared state early.
            auto initiation = [state = m_state](auto handler) { arm(*state, std::move(handler)); };
            auto operation = asio::async_initiate<decltype(asio::use_awaitable), void(std::optional<T>)>(
                std::move(initiation), asio::use_awaitable);
            std::optional<T> value = co_await std::move(operation);
            co_return value;
        }

    private:
        template<typename Handler> static void arm(State& state, Handler handler)
        {
            std::function<void(std::optional<T>)> waiter = make_waiter(std::move(handler));
            std::optional<T> ready;
            {
                std::lock_guard lock(state.mutex);
                assert(!state.waiter && "one receive at a time");
                if (!state.slot && state.sender_open) {
                    // Nothing yet: the sender delivers (or closes) later.
                    state.waiter = std::move(waiter);
                    return;
                }
                // The waiting value, or none when the sender has closed with the slot empty.
                ready = std::exchange(state.slot, std::nullopt);
            }
            waiter(std::move(ready));
        }

        // The handler resumes the awaiting task; it is posted to the task's executor, with the
        // executor told that work is outstanding while the task waits.
        template<typename Handler> static std::function<void(std::optional<T>)> make_waiter(Handler handler)
        {
            auto work = asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked);
            auto shared = std::make_shared<Handler>(std::move(handler));
            return [shared, work](std::optional<T> value) {
                asio::post(work, [shared, v = std::move(value)]() mutable { (*shared)(std::move(v)); });
            };
        }

        std::shared_ptr<State> m_state;
    };

    // A new channel; its two ends may go to different threads.
    static std::pair<Sender, Receiver> make()
    {
        auto state = std::make_shared<State>();
        return { Sender(state), Receiver(state) };
    }
};

template<typename T> using Sender = typename Channel<T>::Sender;
template<typename T> using Receiver = typename Channel<T>::Receiver;

template<typename T> std::pair<Sender<T>, Receiver<T>> make_channel()
{
    return Channel<T>::make();
}

} // namespace app::runtime
