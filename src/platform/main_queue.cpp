#include "platform/main_queue.hpp"

#include <string>
#include <utility>

namespace app::platform {

MainQueue::~MainQueue()
{
    close();
}

Result<void> MainQueue::post(MainClosure closure)
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_closed) {
            m_queue.push_back(std::move(closure));
            return {};
        }
    }
    // The refused closure is destroyed here, outside the lock, since destroying it may release
    // state whose destructor posts or locks again.
    closure = nullptr;
    return fail(std::string(kMainLoopEndedText));
}

std::size_t MainQueue::run_pending()
{
    std::deque<MainClosure> batch;
    {
        std::lock_guard lock(m_mutex);
        batch.swap(m_queue);
    }
    std::size_t ran = 0;
    while (!batch.empty()) {
        MainClosure closure = std::move(batch.front());
        batch.pop_front();
        if (closed()) {
            // The loop ended while this batch ran: the rest is dropped, as the loop would.
            break;
        }
        closure();
        ++ran;
    }
    return ran;
}

std::size_t MainQueue::run_until_idle()
{
    std::size_t total = 0;
    while (std::size_t ran = run_pending())
        total += ran;
    return total;
}

void MainQueue::close()
{
    std::deque<MainClosure> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_closed = true;
        dropped.swap(m_queue);
    }
    // Destroyed outside the lock for the same reason as in post().
}

bool MainQueue::closed() const
{
    std::lock_guard lock(m_mutex);
    return m_closed;
}

std::size_t MainQueue::size() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

} // namespace app::platform
