// static_page_view: the baseline of the desktop idle benchmark (bench/desktop_idle.sh). One bare
// WebKitGTK view in one window, loading a static page with no script, and nothing else: what any
// program that shows a web page costs at rest. It runs until it is ended; it prints "loaded" once the
// page has loaded, so the benchmark knows when to start counting.

#include <cstdio>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

constexpr const char* kPage = "<!doctype html><html lang=\"zh-CN\"><meta charset=\"utf-8\"><title>static</title>"
                              "<body style=\"margin:0;font:14px sans-serif\"><p>小禾在休息。</p></body></html>";

} // namespace

int main(int argc, char** argv)
{
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 180, 210);
    GtkWidget* view = webkit_web_view_new();
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent event, gpointer) {
        if (event == WEBKIT_LOAD_FINISHED) {
            std::printf("loaded\n");
            std::fflush(stdout);
        }
    }),
        nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_container_add(GTK_CONTAINER(window), view);
    gtk_widget_show_all(window);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), kPage, "about:blank");
    gtk_main();
    return 0;
}
