#include "platform/gtk/gtk_main_thread.hpp"

#include <utility>

#include <gtk/gtk.h>

namespace app::platform::gtk {

GtkMainThread::GtkMainThread()
    : m_thread(std::this_thread::get_id())
{
}

GtkMainThread::~GtkMainThread()
{
    m_queue.close();
    // A drain still scheduled would otherwise run on the next loop iteration with a dangling pointer.
    while (g_source_remove_by_user_data(this)) { }
}

Result<void> GtkMainThread::post(MainClosure closure)
{
    APP_TRY(m_queue.post(std::move(closure)));
    // One idle source at a time is enough: it drains everything queued when it runs.
    if (!m_drain_scheduled.exchange(true))
        g_idle_add_full(G_PRIORITY_DEFAULT, &GtkMainThread::drain, this, nullptr);
    return {};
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
