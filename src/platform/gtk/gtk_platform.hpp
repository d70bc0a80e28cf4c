#pragma once

#include "platform/clock.hpp"
#include "platform/gtk/gtk_main_thread.hpp"
#include "platform/gtk/gtk_services.hpp"
#include "platform/gtk/gtk_web_windows.hpp"
#include "platform/platform.hpp"

namespace app::platform::gtk {

// The whole Linux desktop backend: GTK 3, WebKitGTK 4.1, X11, logind, AppIndicator and XDG. Build it
// on the main thread after gtk_init; hand the windows the context before the first window.
class GtkPlatform {
public:
    GtkPlatform();
    GtkPlatform(const GtkPlatform&) = delete;
    GtkPlatform& operator=(const GtkPlatform&) = delete;

    [[nodiscard]] Platform platform();

    GtkMainThread main_thread;
    SystemClock clock;
    GtkWebWindows windows;
    IndicatorTray tray;
    GtkFileDialogs dialogs;
    GtkSingleInstance instance;
    X11Input input;
    LogindSession session;
    XdgAutostart autostart;
    XdgPaths paths;
    OsRandom random;
};

// gtk_init for the program: false when no display can be opened.
[[nodiscard]] bool init_toolkit(int& argc, char**& argv);

} // namespace app::platform::gtk
