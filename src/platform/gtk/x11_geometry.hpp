#pragma once

#include <map>
#include <optional>

#include <gtk/gtk.h>

namespace app::platform::gtk {

// Window and monitor geometry read without asking the X server each time. Each reading costs
// several round trips (GDK reads the frame of a window and the work area of a monitor from the
// server on every call), and the wandering pet reads both thirty times a second. Each reading is
// kept until X says it may have changed.

// The work areas of the display's monitors (gdk_monitor_get_workarea), read again after any
// property of the root window changes (window managers publish the work area there) or a monitor
// is added, removed or changed. Main thread.
class WorkAreas {
public:
    WorkAreas();
    ~WorkAreas();
    WorkAreas(const WorkAreas&) = delete;
    WorkAreas& operator=(const WorkAreas&) = delete;

    [[nodiscard]] GdkRectangle of(GdkMonitor* monitor);
    void forget() { m_areas.clear(); }

private:
    GdkDisplay* m_display = nullptr;
    GdkWindow* m_root = nullptr;
    gulong m_added = 0;
    gulong m_removed = 0;
    struct Kept {
        GdkRectangle geometry;
        GdkRectangle area;
    };
    std::map<GdkMonitor*, Kept> m_areas;
};

// The frame extents of one toplevel (gdk_window_get_frame_extents), read again after the window is
// configured, mapped, unmapped or has a property changed (a window manager publishes the size of
// its frame in one), and after the program moves or resizes it (`moved_by_program`).
class FrameExtents {
public:
    // Watches `window` (a GtkWindow) for as long as it lives. Handlers connected to those signals
    // after this call read the new frame; those connected before it may read the one kept.
    void watch(GtkWidget* window);
    [[nodiscard]] GdkRectangle of(GdkWindow* window);
    void forget() { m_frame.reset(); }
    // The user moves the window (the window manager runs the move): until the program next moves
    // or resizes it, each reading asks X. When the button comes up, the window manager's last step
    // may not have reached the program yet, and the frame kept would be the step before.
    void follow_user_move()
    {
        m_frame.reset();
        m_user_moving = true;
    }
    void moved_by_program()
    {
        m_frame.reset();
        m_user_moving = false;
    }

private:
    std::optional<GdkRectangle> m_frame;
    bool m_user_moving = false;
};

// The monitor a window rectangle lies on the most (GDK's own rule for a window), nearest its centre
// when it lies on none; null without monitors.
[[nodiscard]] GdkMonitor* monitor_at(GdkDisplay* display, const GdkRectangle& rect);

} // namespace app::platform::gtk
