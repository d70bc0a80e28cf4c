#include "platform/gtk/gtk_main_thread.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include <gtk/gtk.h>

namespace app::platform::gtk {

// A timer's closure with what it needs to remove itself from its owner's list when it fires.
struct GtkMainThread::Timer {
    GtkMainThread* owner;
    TimerId id;
    MainClosure closure;
};

GtkMainThread::GtkMainThread()
    : m_thread(std::this_thread::get_id())
{
}

GtkMainThread::~GtkMainThread()
{
    m_queue.close();
    // A drain still scheduled would otherwise run on the next loop iteration with a dangling pointer.
    while (g_source_remove_by_user_data(this)) { }
    std::map<TimerId, unsigned> timers;
    {
        std::lock_guard lock(m_timers_mutex);
        timers.swap(m_timers);
    }
    for (const auto& [id, source] : timers)
        g_source_remove(source);
}

Result<void> GtkMainThread::post(MainClosure closure)
{
    APP_TRY(m_queue.post(std::move(closure)));
    // One idle source at a time is enough: it drains everything queued when it runs.
    if (!m_drain_scheduled.exchange(true))
        g_idle_add_full(G_PRIORITY_DEFAULT, &GtkMainThread::drain, this, nullptr);
    return {};
}

Result<TimerId> GtkMainThread::post_after(std::chrono::milliseconds delay, MainClosure closure)
{
    if (m_queue.closed()) {
        closure = nullptr;
        return fail(std::string(kMainLoopEndedText));
    }
    const auto interval = static_cast<guint>(std::max<std::chrono::milliseconds::rep>(delay.count(), 0));
    // The lock spans the source's creation, so a timer that fires at once on the main thread finds
    // itself in the list before it removes itself.
    std::lock_guard lock(m_timers_mutex);
    const TimerId id = ++m_last_timer;
    auto* timer = new Timer { this, id, std::move(closure) };
    m_timers.emplace(id,
        g_timeout_add_full(G_PRIORITY_DEFAULT, interval, &GtkMainThread::fire, timer, &GtkMainThread::destroy_timer));
    return id;
}

void GtkMainThread::cancel(TimerId timer)
{
    unsigned source = 0;
    {
        std::lock_guard lock(m_timers_mutex);
        auto found = m_timers.find(timer);
        if (found == m_timers.end())
            return;
        source = found->second;
        m_timers.erase(found);
    }
    // Outside the lock: removing the source destroys the closure, which may post or cancel again.
    g_source_remove(source);
}

int GtkMainThread::fire(void* data)
{
    auto* timer = static_cast<Timer*>(data);
    {
        std::lock_guard lock(timer->owner->m_timers_mutex);
        timer->owner->m_timers.erase(timer->id);
    }
    if (!timer->owner->m_queue.closed())
        timer->closure();
    return G_SOURCE_REMOVE;
}

void GtkMainThread::destroy_timer(void* data)
{
    delete static_cast<Timer*>(data);
}

int GtkMainThread::drain(void* self)
{
    auto* me = static_cast<GtkMainThread*>(self);
    me->m_drain_scheduled.store(false);
    me->m_queue.run_pending();
    // Whatever the closures posted meanwhile scheduled its own drain.
    return G_SOURCE_REMOVE;
}

bool GtkMainThread::is_main_thread() const
{
    return std::this_thread::get_id() == m_thread;
}

void GtkMainThread::request_exit(int code)
{
    m_exit_code = code;
    if (m_running)
        gtk_main_quit();
}

int GtkMainThread::run()
{
    if (!m_exit_code) {
        m_running = true;
        gtk_main();
        m_running = false;
    }
    m_queue.close();
    return m_exit_code.value_or(0);
}

void GtkMainThread::iterate()
{
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}

} // namespace app::platform::gtk
