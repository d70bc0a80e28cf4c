/*
 * Keeps the work area of each monitor and the frame extents of a window, and clears each from GDK
 * callbacks. A filter on the root window and the display's monitor signals clear WorkAreas.
 * Signals of the watched window clear FrameExtents. Each callback gets its object as user data, so
 * the object must outlive what it registered. WorkAreas removes its filter and signals in its
 * destructor. monitor_at picks a monitor for a rectangle by the area it shares with each.
 */
#include "platform/gtk/x11_geometry.hpp"

#include <gdk/gdkx.h>

namespace app::platform::gtk {

namespace {

GdkFilterReturn on_root_event(GdkXEvent* xevent, GdkEvent*, gpointer data)
{
    // Any property change on the root window clears the areas of every monitor, not only a change
    // of the work area.
    if (static_cast<XEvent*>(xevent)->type == PropertyNotify)
        static_cast<WorkAreas*>(data)->forget();
    return GDK_FILTER_CONTINUE;
}

void forget_work_areas(GdkDisplay*, GdkMonitor*, gpointer data)
{
    static_cast<WorkAreas*>(data)->forget();
}

gboolean forget_frame(GtkWidget*, GdkEvent*, gpointer data)
{
    static_cast<FrameExtents*>(data)->forget();
    // Returning FALSE lets the window's other handlers of the event run as well.
    return FALSE;
}

} // namespace

WorkAreas::WorkAreas()
    : m_display(gdk_display_get_default())
    , m_root(gdk_get_default_root_window())
{
    if (m_root != nullptr) {
        // The mask is added to the events already selected, so other listeners keep theirs.
        // Without it X sends the root window no PropertyNotify.
        gdk_window_set_events(
            m_root, static_cast<GdkEventMask>(gdk_window_get_events(m_root) | GDK_PROPERTY_CHANGE_MASK));
        gdk_window_add_filter(m_root, on_root_event, this);
    }
    if (m_display != nullptr) {
        m_added = g_signal_connect(m_display, "monitor-added", G_CALLBACK(forget_work_areas), this);
        m_removed = g_signal_connect(m_display, "monitor-removed", G_CALLBACK(forget_work_areas), this);
    }
}

WorkAreas::~WorkAreas()
{
    if (m_root != nullptr)
        gdk_window_remove_filter(m_root, on_root_event, this);
    if (m_display != nullptr) {
        g_signal_handler_disconnect(m_display, m_added);
        g_signal_handler_disconnect(m_display, m_removed);
    }
}

GdkRectangle WorkAreas::of(GdkMonitor* monitor)
{
    // A monitor whose geometry changed may keep its object: its work area is read again as well.
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    // A kept area is used only while the monitor's geometry is unchanged. For example, if a
    // monitor goes from 1920x1080 to 2560x1440, its area is read again and replaces the old entry.
    if (auto found = m_areas.find(monitor);
        found != m_areas.end() && gdk_rectangle_equal(&found->second.geometry, &geometry))
        return found->second.area;
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    m_areas[monitor] = Kept { geometry, area };
    return area;
}

void FrameExtents::watch(GtkWidget* window)
{
    for (const char* signal : { "configure-event", "map-event", "unmap-event", "property-notify-event" })
        g_signal_connect(window, signal, G_CALLBACK(forget_frame), this);
}

GdkRectangle FrameExtents::of(GdkWindow* window)
{
    if (!m_frame) {
        GdkRectangle frame;
        gdk_window_get_frame_extents(window, &frame);
        // While the user moves the window, nothing is kept, so every call asks X until
        // moved_by_program.
        if (m_user_moving)
            return frame;
        m_frame = frame;
    }
    return *m_frame;
}

GdkMonitor* monitor_at(GdkDisplay* display, const GdkRectangle& rect)
{
    GdkMonitor* best = nullptr;
    long best_area = 0;
    const int count = gdk_display_get_n_monitors(display);
    for (int i = 0; i < count; ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        GdkRectangle geometry;
        GdkRectangle overlap;
        gdk_monitor_get_geometry(monitor, &geometry);
        if (gdk_rectangle_intersect(&rect, &geometry, &overlap) == TRUE) {
            // For example, a 200x100 rectangle at x=1800 over monitors spanning 0–1920 and
            // 1920–3840 overlaps the first by 120x100=12000 and the second by 80x100=8000, so the
            // first wins. With strict ">", a tie keeps the earlier monitor.
            const long area = static_cast<long>(overlap.width) * overlap.height;
            if (area > best_area) {
                best = monitor;
                best_area = area;
            }
        }
    }
    if (best != nullptr)
        return best;
    // Reached when the rectangle overlaps no monitor. Its centre is found with integer halving.
    return gdk_display_get_monitor_at_point(display, rect.x + rect.width / 2, rect.y + rect.height / 2);
}

} // namespace app::platform::gtk
