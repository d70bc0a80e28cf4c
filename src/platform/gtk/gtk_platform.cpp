#include "platform/gtk/gtk_platform.hpp"

#include <gtk/gtk.h>

#include "app_context/asset_provider.hpp"
#include "platform/gtk/software_rendering.hpp"

extern const app::context::EmbeddedAssetTable kAppIcons;

namespace app::platform::gtk {

namespace {

// The program's icon in the sizes it ships, embedded like the pages: window managers and task
// switchers pick the size they draw at, and the tray takes the one nearest its own.
void install_app_icons()
{
    const context::AssetProvider icons(kAppIcons);
    GList* list = nullptr;
    for (const char* path : { "/32x32.png", "/128x128.png" }) {
        std::optional<context::ServedAsset> png = icons.find(path);
        if (!png)
            continue;
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
        if (loader == nullptr)
            continue;
        const bool read = gdk_pixbuf_loader_write(
                              loader, reinterpret_cast<const guchar*>(png->bytes.data()), png->bytes.size(), nullptr)
                == TRUE
            && gdk_pixbuf_loader_close(loader, nullptr) == TRUE;
        if (GdkPixbuf* pixbuf = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr; pixbuf != nullptr)
            list = g_list_append(list, g_object_ref(pixbuf));
        g_object_unref(loader);
    }
    if (list != nullptr)
        gtk_window_set_default_icon_list(list);
    g_list_free_full(list, g_object_unref);
}

} // namespace

GtkPlatform::GtkPlatform()
    : windows(main_thread)
    , dialogs(main_thread, windows)
    , instance(main_thread)
    , autostart("tolvane-desktop-assistant.desktop")
{
    install_app_icons();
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
    prefer_cpu_painting_without_gpu();
    return gtk_init_check(&argc, &argv) == TRUE;
}

} // namespace app::platform::gtk
