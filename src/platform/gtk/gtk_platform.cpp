#include "platform/gtk/gtk_platform.hpp"

#include <gtk/gtk.h>

namespace app::platform::gtk {

GtkPlatform::GtkPlatform()
    : windows(main_thread)
    , dialogs(main_thread, windows)
    , instance(main_thread)
    , autostart("tolvane-desktop-assistant.desktop")
{
}

Platform GtkPlatform::platform()
{
    return Platform { main_thread, clock, windows, windows, tray, dialogs, instance, input, session, autostart, paths,
        random };
}

bool init_toolkit(int& argc, char**& argv)
{
    // The windows are X11 windows: idle time, pointer state and window properties are read there.
    gdk_set_allowed_backends("x11");
    return gtk_init_check(&argc, &argv) == TRUE;
}

} // namespace app::platform::gtk
