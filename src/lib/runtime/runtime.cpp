#include "lib/runtime/runtime.hpp"

#include <exception>

namespace app::runtime {

Runtime::Runtime()
    : Runtime(Options {})
{
}

Runtime::Runtime(Options options)
    : m_workers(options.worker_threads)
    , m_blocking(options.blocking_threads)
{
}

Runtime::~Runtime()
{
    // Blocking jobs may wait on the user; stopping rather than draining keeps shut-down prompt.
    m_blocking.stop();
    m_workers.stop();
    m_blocking.join();
    m_workers.join();
}

void Runtime::spawn(asio::awaitable<void> task)
{
    asio::co_spawn(m_workers, std::move(task), [](const std::exception_ptr&) {
        // No exception crosses out of a task: the task's own reply path answers its caller, and a
        // responder dropped unanswered rejects on its own.
    });
}

} // namespace app::runtime
