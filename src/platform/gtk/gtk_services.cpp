/*
 * Implements the Linux desktop services that sit beside the windows and the main loop: an
 * AppIndicator tray icon, single-instance detection with hand-over of a second launch, native file
 * dialogs, X11 pointer and idle queries, logind lock and sleep signals, and XDG data-path and
 * autostart entries. Services that receive C callbacks keep a heap State or Hooks struct and pass
 * its address as the callback data, so callbacks reach the handlers through it. GtkFileDialogs
 * posts the dialog to the main thread and blocks its caller on a future until the response handler
 * answers. LogindSession::install runs connect first, and connect only runs once.
 */
#include "platform/gtk/gtk_services.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <gio/gio.h>
#include <glib-unix.h>
#include <iostream>
#include <libayatana-appindicator/app-indicator.h>
#include <map>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

#include <gtk/gtk.h>

#include "base/errno_message.hpp"
#include "base/random.hpp"
#include "platform/app_name.hpp"
#include "platform/gtk/gtk_web_windows.hpp"

namespace app::platform::gtk {

namespace {

// Appends the raw code to the readable message, so code 13 gives "<message> (os error 13)".
std::string errno_text(int code)
{
    return errno_message(code) + " (os error " + std::to_string(code) + ")";
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Tray

struct IndicatorTray::State {
    // Owned by the tray and released in its destructor.
    AppIndicator* indicator = nullptr;
    // Handed to the indicator by app_indicator_set_menu in create.
    GtkWidget* menu = nullptr;
    // Item id to widget, for relabelling; std::less<> lets a string_view be looked up without
    // building a std::string.
    std::map<std::string, GtkWidget*, std::less<>> items;
    TrayMenuHandler on_menu;
    TrayIconHandler on_icon;
    // The reverse of items, used by the activate callback and activate_item to turn a widget back
    // into its id.
    std::map<GtkWidget*, std::string> ids;
    // Folder the icon was written to and given to the indicator as its theme path; empty when no
    // icon was written.
    std::string icon_dir;
};

namespace {

// Serves both as the indicator's icon name and as the file name "<name>.png", so the host finds
// the file in the theme path.
constexpr const char* kTrayIconName = "tolvane-desktop-assistant";

// The window icon closest to the size trays draw at, or null when the program has none.
GdkPixbuf* default_icon_for_tray()
{
    // The list must be freed, but it holds no references for the caller, which is why the chosen
    // pixbuf is referenced before the list is freed.
    GList* icons = gtk_window_get_default_icon_list();
    GdkPixbuf* best = nullptr;
    for (GList* item = icons; item != nullptr; item = item->next) {
        auto* pixbuf = static_cast<GdkPixbuf*>(item->data);
        // Picks the width nearest 32; ties keep the earlier icon. With the 32 and 128 pixel icons
        // installed, 32 wins at distance 0 against 96.
        if (best == nullptr || std::abs(gdk_pixbuf_get_width(pixbuf) - 32) < std::abs(gdk_pixbuf_get_width(best) - 32))
            best = pixbuf;
    }
    // The caller owns this reference and unrefs it after writing the file.
    if (best != nullptr)
        g_object_ref(best);
    g_list_free(icons);
    return best;
}

GdkPixbuf* pixbuf_of(const RgbaIcon& icon)
{
    // Only a tightly packed 8-bit RGBA buffer is accepted: a 16×16 icon needs exactly 16 × 16 × 4
    // = 1024 bytes; any other size, or a zero dimension, yields null.
    if (icon.width == 0 || icon.height == 0 || icon.rgba.size() != std::size_t { icon.width } * icon.height * 4)
        return nullptr;
    // g_bytes_new copies the pixels, so the icon's vector need not outlive the pixbuf.
    GBytes* bytes = g_bytes_new(icon.rgba.data(), icon.rgba.size());
    // Alpha on, 8 bits per channel, and a row stride of width × 4 with no padding, matching the
    // size checked above.
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
        static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
    // The pixbuf keeps its own reference to the bytes, so dropping this one leaves the pixels
    // alive.
    g_bytes_unref(bytes);
    return pixbuf;
}

// Tray hosts load an indicator's icon by name from a folder, not from memory: the icon is written
// as "<name>.png" into a private folder of the user's runtime (or cache) directory, replaced whole
// by a rename so a host never reads half a file. Returns the folder, empty when it cannot be written.
std::string write_tray_icon(GdkPixbuf* pixbuf)
{
    gchar* dir = g_build_filename(g_get_user_runtime_dir(), "tolvane-desktop-assistant", "icons", nullptr);
    std::string folder = dir;
    g_free(dir);
    // Owner-only permissions on any folder created here; a failure leaves the tray with no icon
    // path.
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
        return {};
    const std::string final_path = folder + "/" + kTrayIconName + ".png";
    const std::string temp_path = final_path + ".tmp";
    // Saving to a temporary name and renaming it over the final one replaces the icon in one step;
    // on either failure the temporary file is removed, which does nothing if it was never written.
    if (gdk_pixbuf_save(pixbuf, temp_path.c_str(), "png", nullptr, nullptr) != TRUE
        || std::rename(temp_path.c_str(), final_path.c_str()) != 0) {
        std::remove(temp_path.c_str());
        return {};
    }
    return folder;
}

} // namespace

IndicatorTray::IndicatorTray() = default;

IndicatorTray::~IndicatorTray()
{
    if (m_state && m_state->indicator != nullptr)
        g_object_unref(m_state->indicator);
}

// Builds the indicator, its icon and its menu once. m_state is set before the indicator is
// created, so after any attempt a later create returns the "exists already" failure.
Result<void> IndicatorTray::create(const TrayOptions& options, TrayIconHandler on_icon, TrayMenuHandler on_menu)
{
    if (m_state)
        return fail("the tray icon exists already");
    m_state = std::make_unique<State>();
    m_state->on_menu = std::move(on_menu);
    m_state->on_icon = std::move(on_icon);
    m_state->indicator
        = app_indicator_new(options.id.c_str(), kTrayIconName, APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    if (m_state->indicator == nullptr)
        return fail("无法创建托盘图标。");
    app_indicator_set_title(m_state->indicator, options.tooltip.c_str());
    // The given pixels, or else the program's own icon; with neither the host shows its default.
    GdkPixbuf* pixbuf = options.icon ? pixbuf_of(*options.icon) : default_icon_for_tray();
    if (pixbuf != nullptr) {
        m_state->icon_dir = write_tray_icon(pixbuf);
        g_object_unref(pixbuf);
        // The theme path and icon name are set only when the file was written; otherwise the
        // indicator keeps the name given at creation.
        if (!m_state->icon_dir.empty()) {
            app_indicator_set_icon_theme_path(m_state->indicator, m_state->icon_dir.c_str());
            app_indicator_set_icon_full(m_state->indicator, kTrayIconName, options.tooltip.c_str());
        }
    }
    m_state->menu = gtk_menu_new();
    for (const TrayMenuItem& item : options.items) {
        GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
        gtk_widget_set_sensitive(widget, item.enabled ? TRUE : FALSE);
        // emplace keeps the first widget for a repeated id in items, while ids maps every widget
        // to its id, so set_item_text reaches only the first of duplicate items.
        m_state->items.emplace(item.id, widget);
        m_state->ids.emplace(widget, item.id);
        // The captureless lambda is turned into a plain function pointer by the unary plus, as
        // G_CALLBACK needs; its data is the State, which lives as long as m_state.
        g_signal_connect(widget, "activate", G_CALLBACK(+[](GtkMenuItem* activated, gpointer data) {
            auto* state = static_cast<State*>(data);
            auto found = state->ids.find(GTK_WIDGET(activated));
            if (found != state->ids.end() && state->on_menu)
                state->on_menu(found->second);
        }),
            m_state.get());
        gtk_menu_shell_append(GTK_MENU_SHELL(m_state->menu), widget);
        gtk_widget_show(widget);
    }
    app_indicator_set_menu(m_state->indicator, GTK_MENU(m_state->menu));
    // An indicator is shown only once its status is active.
    app_indicator_set_status(m_state->indicator, APP_INDICATOR_STATUS_ACTIVE);
    return {};
}

// Relabels an item by id; fails when create has not run or the id is unknown.
Result<void> IndicatorTray::set_item_text(std::string_view item_id, std::string_view text)
{
    if (!m_state)
        return fail("the tray icon does not exist");
    auto found = m_state->items.find(item_id);
    if (found == m_state->items.end())
        return fail("no tray menu item " + std::string(item_id));
    // The copy gives GTK a NUL-terminated label, which a string_view does not guarantee.
    gtk_menu_item_set_label(GTK_MENU_ITEM(found->second), std::string(text).c_str());
    return {};
}

// Returns false when there is no tray, no menu on the indicator, or no child with that id; with
// repeated ids the last matching child is activated.
bool IndicatorTray::activate_item(std::string_view item_id)
{
    if (!m_state)
        return false;
    // Through the menu the indicator holds, so the test reaches what a tray host would show.
    GtkMenu* menu = app_indicator_get_menu(m_state->indicator);
    if (menu == nullptr)
        return false;
    // The children list must be freed, but its widgets stay owned by the menu.
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    GtkWidget* target = nullptr;
    for (GList* child = children; child != nullptr; child = child->next) {
        auto found = m_state->ids.find(GTK_WIDGET(child->data));
        if (found != m_state->ids.end() && found->second == item_id)
            target = found->first;
    }
    g_list_free(children);
    if (target == nullptr)
        return false;
    gtk_menu_item_activate(GTK_MENU_ITEM(target));
    return true;
}

// The indicator's current icon name and theme path; empty strings when the tray was never created
// or a value is unset.
std::pair<std::string, std::string> IndicatorTray::icon() const
{
    if (!m_state)
        return {};
    const char* name = app_indicator_get_icon(m_state->indicator);
    const char* path = app_indicator_get_icon_theme_path(m_state->indicator);
    return { name != nullptr ? name : "", path != nullptr ? path : "" };
}

// ---------------------------------------------------------------------------------------------
// Single instance

struct GtkSingleInstance::Hooks {
    // Set in the constructor so callbacks can reach the handler of the instance that registered
    // them.
    GtkSingleInstance* owner = nullptr;
};

namespace {

// The hand-over on the socket: the working directory, then each argument, each ended by a NUL.
std::string encode_handover(const std::string& cwd, const std::vector<std::string>& args)
{
    // For cwd "/w" and args {"a", "b"} this yields "/w\0a\0b\0", 7 bytes; a longer message is cut
    // at kMaxHandover, which may split the last part.
    std::string out = cwd + '\0';
    for (const std::string& arg : args)
        out += arg + '\0';
    if (out.size() > GtkSingleInstance::kMaxHandover)
        out.resize(GtkSingleInstance::kMaxHandover);
    return out;
}

// Splits at each NUL: "/w\0a\0b\0" gives {"/w", "a", "b"}; an empty input gives no parts.
std::vector<std::string> decode_handover(const std::string& bytes)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\0') {
            parts.push_back(bytes.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts; // A part cut off by the size bound has no NUL and is dropped.
}

std::string current_dir()
{
    char* dir = g_get_current_dir();
    std::string result = dir;
    g_free(dir);
    return result;
}

// The name joins the id, the user id and the display, so each user on each display gets its own
// primary instance.
sockaddr_un socket_address(std::string_view app_id, std::string_view display, socklen_t& length)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const std::string name = std::string(app_id) + "-" + std::to_string(getuid()) + "-" + std::string(display);
    // sun_path loses one byte to the leading NUL that marks an abstract name and one spare, so
    // longer names are cut to fit.
    const std::size_t size = std::min(name.size(), sizeof address.sun_path - 2);
    address.sun_path[0] = '\0'; // Abstract: no file to leave behind, freed when the process ends.
    std::memcpy(address.sun_path + 1, name.data(), size);
    // Abstract names are delimited by the length, not a terminator, so the length counts the path
    // offset, the leading NUL and the name bytes only.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + size);
    return address;
}

} // namespace

// The open GDK display's name when there is one, else $DISPLAY, else an empty string.
std::string GtkSingleInstance::opened_display_name()
{
    if (GdkDisplay* display = gdk_display_get_default(); display != nullptr)
        return gdk_display_get_name(display);
    const char* named = g_getenv("DISPLAY");
    return named != nullptr ? named : "";
}

GtkSingleInstance::GtkSingleInstance(MainThread& main_thread, std::string display)
    : m_main_thread(main_thread)
    , m_display(std::move(display))
    , m_hooks(std::make_unique<Hooks>())
{
    m_hooks->owner = this;
}

// The watch is removed before the socket closes, so the main loop never polls a closed descriptor.
GtkSingleInstance::~GtkSingleInstance()
{
    if (m_watch != 0)
        g_source_remove(m_watch);
    if (m_socket >= 0)
        ::close(m_socket);
    if (m_application != nullptr)
        g_object_unref(static_cast<GApplication*>(m_application));
}

// Decides whether this process is the primary or hands its launch to one. A D-Bus GApplication is
// tried first when a session bus is known; failing that, an abstract Unix socket decides: whoever
// binds the name first is primary.
Result<InstanceRole> GtkSingleInstance::acquire(
    std::string_view app_id, std::vector<std::string> args, SecondLaunchHandler on_second_launch)
{
    // Stored before either path so a primary reached by either D-Bus or the socket calls the same
    // handler.
    m_handler = std::move(on_second_launch);

    // Only a bus that is already there: with none, GLib may try to start one, which outlives us.
    if (g_getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) {
        // G_APPLICATION_HANDLES_COMMAND_LINE makes a remote launch's arguments and cwd arrive in
        // the primary through the command-line signal below.
        GApplication* application = g_application_new(std::string(app_id).c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
        g_signal_connect(application, "command-line",
            G_CALLBACK(+[](GApplication*, GApplicationCommandLine* line, gpointer data) -> int {
                auto* hooks = static_cast<Hooks*>(data);
                int argc = 0;
                gchar** argv = g_application_command_line_get_arguments(line, &argc);
                std::vector<std::string> later;
                std::size_t total = 0;
                // argv[0] is skipped; copying stops once the total reaches kMaxHandover, so the
                // argument that crosses the bound is still kept whole.
                for (int i = 1; i < argc && total < kMaxHandover; ++i) {
                    later.emplace_back(argv[i]);
                    total += later.back().size() + 1;
                }
                g_strfreev(argv);
                const char* cwd = g_application_command_line_get_cwd(line);
                if (hooks->owner->m_handler)
                    hooks->owner->m_handler(std::move(later), cwd != nullptr ? cwd : "");
                return 0;
            }),
            m_hooks.get());
        GError* error = nullptr;
        // Both a registration and a live connection are needed; otherwise the application is
        // dropped and the socket path decides.
        if (g_application_register(application, nullptr, &error) == TRUE
            && g_application_get_dbus_connection(application) != nullptr) {
            // Another process already owns the name: g_application_run forwards this command line
            // to it, and this process reports itself secondary.
            if (g_application_get_is_remote(application)) {
                std::vector<char*> argv;
                // A leading program name, since the primary's handler skips argv[0].
                std::string program = "tolvane-desktop-assistant";
                argv.push_back(program.data());
                for (std::string& arg : args)
                    argv.push_back(arg.data());
                argv.push_back(nullptr);
                (void)g_application_run(application, static_cast<int>(argv.size() - 1), argv.data());
                g_object_unref(application);
                return InstanceRole::Secondary;
            }
            // The held application is kept in m_application and unreffed in the destructor,
            // keeping this process registered under the id.
            g_application_hold(application);
            m_application = application;
            return InstanceRole::Primary;
        }
        if (error != nullptr)
            g_error_free(error);
        g_object_unref(application);
    }

    // Socket path: a successful bind makes this the primary; EADDRINUSE means another process
    // holds the name, and any other error is returned.
    socklen_t length = 0;
    const sockaddr_un address = socket_address(app_id, m_display, length);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return fail(errno_text(errno));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        if (::listen(fd, 8) != 0) {
            const int code = errno;
            ::close(fd);
            return fail(errno_text(code));
        }
        m_socket = fd;
        // The listening socket is watched on the main loop; each readable event accepts one
        // connection and the source stays installed.
        m_watch = g_unix_fd_add(
            fd, G_IO_IN,
            +[](int listening, GIOCondition, gpointer data) -> gboolean {
                auto* hooks = static_cast<Hooks*>(data);
                // A failed accept is skipped and the watch continues.
                const int peer = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
                if (peer < 0)
                    return G_SOURCE_CONTINUE;
                // The abstract namespace has no file permissions: check that the peer is this user.
                ucred credentials {};
                socklen_t size = sizeof credentials;
                if (::getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
                    || credentials.uid != getuid()) {
                    ::close(peer);
                    return G_SOURCE_CONTINUE;
                }
                timeval timeout { 1, 0 }; // A peer that stalls cannot hold the window loop for long.
                ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
                std::string bytes;
                char buffer[4096];
                // Reads until end of stream, an error, the one-second timeout or the size bound;
                // the sender shuts down its write side to signal the end.
                while (bytes.size() < kMaxHandover) {
                    const ssize_t got = ::read(peer, buffer, sizeof buffer);
                    if (got <= 0)
                        break;
                    bytes.append(buffer, static_cast<std::size_t>(got));
                }
                // Chunks of 4096 can overshoot the bound, so the excess is dropped here.
                bytes.resize(std::min(bytes.size(), kMaxHandover));
                // The single byte tells the sender its message arrived; the sender waits for it
                // before exiting.
                const char ack = 1;
                (void)!::write(peer, &ack, 1);
                ::close(peer);
                // The first part is the sender's working directory and the rest are its arguments;
                // a connection that sent nothing calls no handler.
                std::vector<std::string> parts = decode_handover(bytes);
                if (!parts.empty() && hooks->owner->m_handler) {
                    std::string cwd = std::move(parts.front());
                    parts.erase(parts.begin());
                    hooks->owner->m_handler(std::move(parts), std::move(cwd));
                }
                return G_SOURCE_CONTINUE;
            },
            m_hooks.get());
        return InstanceRole::Primary;
    }
    if (errno != EADDRINUSE) {
        const int code = errno;
        ::close(fd);
        return fail(errno_text(code));
    }
    // Connecting reaches the primary that owns the name.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
        const int code = errno;
        ::close(fd);
        return fail(errno_text(code));
    }
    const std::string message = encode_handover(current_dir(), args);
    std::size_t sent = 0;
    // Stops early when a write fails or makes no progress; whatever was sent is still ended below.
    while (sent < message.size()) {
        const ssize_t wrote = ::write(fd, message.data() + sent, message.size() - sent);
        if (wrote <= 0)
            break;
        sent += static_cast<std::size_t>(wrote);
    }
    ::shutdown(fd, SHUT_WR);
    // Waits up to five seconds for the acknowledgement; its result is ignored and the process
    // reports itself secondary either way.
    timeval timeout { 5, 0 };
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    char ack = 0;
    (void)!::read(fd, &ack, 1);
    ::close(fd);
    return InstanceRole::Secondary;
}

// ---------------------------------------------------------------------------------------------
// File dialogs

GtkFileDialogs::GtkFileDialogs(MainThread& main_thread, GtkWebWindows& windows)
    : m_main_thread(main_thread)
    , m_windows(windows)
{
}

DialogAnswer GtkFileDialogs::save_file(const DialogOptions& options)
{
    return run(options, true);
}

DialogAnswer GtkFileDialogs::open_file(const DialogOptions& options)
{
    return run(options, false);
}

// Blocks the caller until the dialog answers, so it must be called from a thread other than the
// main one: the dialog is built by a closure posted there.
DialogAnswer GtkFileDialogs::run(const DialogOptions& options, bool save)
{
    // Shared so the posted closure and the copy held by the response handler each keep the promise
    // alive.
    auto answer = std::make_shared<std::promise<DialogAnswer>>();
    std::future<DialogAnswer> result = answer->get_future();
    // options is captured by value, so the closure does not depend on the caller's copy.
    const Result<void> posted = m_main_thread.post([this, options, save, answer] {
        // The owning window, when it exists, keeps the dialog in front of it.
        GtkWindow* parent = nullptr;
        if (options.parent_window)
            parent = static_cast<GtkWindow*>(m_windows.toolkit_window(*options.parent_window));
        // Null button labels leave GTK's default accept and cancel labels.
        GtkFileChooserNative* chooser = gtk_file_chooser_native_new(options.title.c_str(), parent,
            save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
        GtkFileChooser* as_chooser = GTK_FILE_CHOOSER(chooser);
        if (save) {
            gtk_file_chooser_set_do_overwrite_confirmation(as_chooser, TRUE);
            if (!options.default_name.empty())
                gtk_file_chooser_set_current_name(as_chooser, options.default_name.c_str());
        }
        for (const FileFilter& spec : options.filters) {
            GtkFileFilter* filter = gtk_file_filter_new();
            gtk_file_filter_set_name(filter, spec.name.c_str());
            for (const std::string& extension : spec.extensions)
                gtk_file_filter_add_pattern(filter, ("*." + extension).c_str());
            gtk_file_chooser_add_filter(as_chooser, filter);
        }
        // A heap copy survives the closure's return and is deleted by the response handler after
        // it answers.
        auto* held = new std::shared_ptr<std::promise<DialogAnswer>>(answer);
        g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, int response, gpointer data) {
            auto* promise = static_cast<std::shared_ptr<std::promise<DialogAnswer>>*>(data);
            DialogAnswer reply;
            // Any response other than accept leaves the default-constructed answer.
            if (response == GTK_RESPONSE_ACCEPT) {
                GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog));
                char* path = file != nullptr ? g_file_get_path(file) : nullptr;
                if (path != nullptr) {
                    reply.kind = DialogAnswer::Kind::Path;
                    reply.path = path;
                    g_free(path);
                } else {
                    // The accepted item has no local path, such as a location with no file behind
                    // it.
                    reply.kind = DialogAnswer::Kind::NotAFile;
                }
                if (file != nullptr)
                    g_object_unref(file);
            }
            (*promise)->set_value(std::move(reply));
            delete promise;
            // Drops the reference made by gtk_file_chooser_native_new, ending the dialog's life
            // after the answer is set.
            g_object_unref(dialog);
        }),
            held);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
    });
    if (!posted)
        return {}; // The loop has ended: nobody can answer, which reads as cancelled.
    return result.get();
}

// ---------------------------------------------------------------------------------------------
// Input

X11Input::X11Input()
    : m_display(XOpenDisplay(nullptr))
{
    // A separate Xlib connection from GTK's; with no display both queries report nothing.
    if (m_display != nullptr) {
        int event_base = 0;
        int error_base = 0;
        // Idle time needs the screen-saver extension, checked once here.
        m_screensaver = XScreenSaverQueryExtension(static_cast<Display*>(m_display), &event_base, &error_base) != 0;
    }
}

X11Input::~X11Input()
{
    if (m_display != nullptr)
        XCloseDisplay(static_cast<Display*>(m_display));
}

bool X11Input::left_button_down() const
{
    // The mutex keeps calls from different threads from using this one Xlib connection at the same
    // time.
    std::lock_guard lock(m_mutex);
    if (m_display == nullptr)
        return false;
    auto* display = static_cast<Display*>(m_display);
    Window root_return = 0;
    Window child = 0;
    int root_x = 0;
    int root_y = 0;
    int x = 0;
    int y = 0;
    unsigned mask = 0;
    XQueryPointer(display, DefaultRootWindow(display), &root_return, &child, &root_x, &root_y, &x, &y, &mask);
    // Button1Mask is the primary (usually left) button.
    return (mask & Button1Mask) != 0;
}

std::optional<std::uint32_t> X11Input::idle_ms() const
{
    std::lock_guard lock(m_mutex);
    if (m_display == nullptr || !m_screensaver)
        return std::nullopt;
    auto* display = static_cast<Display*>(m_display);
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (info == nullptr)
        return std::nullopt;
    std::optional<std::uint32_t> idle;
    if (XScreenSaverQueryInfo(display, DefaultRootWindow(display), info) != 0) {
        // Held below 2^31, where the shell starts to read an idle time as unknown.
        const std::uint64_t shifted = std::uint64_t { info->idle } + m_idle_offset.load();
        idle = static_cast<std::uint32_t>(std::min<std::uint64_t>(shifted, 0x7FFFFFFFu));
    }
    XFree(info);
    return idle;
}

// ---------------------------------------------------------------------------------------------
// Session

struct LogindSession::Hooks {
    // Replaced by each install and cleared by uninstall; signal callbacks read it through the
    // Hooks pointer.
    SessionEventHandler handler;
};

namespace {
constexpr const char* kLogind = "org.freedesktop.login1";
constexpr const char* kManagerPath = "/org/freedesktop/login1";
} // namespace

LogindSession::LogindSession()
    : m_hooks(std::make_unique<Hooks>())
{
}

// Runs once: m_connected is set before any attempt, so a missing bus or unreachable logind is not
// retried and the session is left unfollowed.
void LogindSession::connect()
{
    if (m_connected)
        return;
    m_connected = true;
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
    if (bus == nullptr) {
        std::cerr << "tolvane-desktop-assistant: no system bus, session lock is not followed: "
                  << (error != nullptr ? error->message : "unknown") << '\n';
        if (error != nullptr)
            g_error_free(error);
        return;
    }
    // Asks logind which session this process belongs to, waiting at most 2000 ms and never
    // starting the service.
    GVariant* reply = g_dbus_connection_call_sync(bus, kLogind, kManagerPath, "org.freedesktop.login1.Manager",
        "GetSessionByPID", g_variant_new("(u)", static_cast<guint32>(getpid())), G_VARIANT_TYPE("(o)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 2000, nullptr, &error);
    if (reply == nullptr) {
        std::cerr << "tolvane-desktop-assistant: logind is not reachable, session lock is not followed: "
                  << (error != nullptr ? error->message : "unknown") << '\n';
        if (error != nullptr)
            g_error_free(error);
        g_object_unref(bus);
        return;
    }
    const char* path = nullptr;
    // "&o" borrows the string from the reply, so it is copied into m_session_path before the reply
    // is released.
    g_variant_get(reply, "(&o)", &path);
    m_session_path = path;
    g_variant_unref(reply);
    // m_bus is set only on full success, so a non-null bus always comes with a session path.
    m_bus = bus;
}

LogindSession::~LogindSession()
{
    uninstall();
    if (m_bus != nullptr)
        g_object_unref(static_cast<GDBusConnection*>(m_bus));
}

// Reports false only when logind says this session is locked; no bus, a failed call or a
// non-boolean value all read as interactive.
bool LogindSession::is_interactive() const
{
    if (m_bus == nullptr)
        return true;
    // A synchronous call that can hold the caller for up to 1000 ms.
    GVariant* reply = g_dbus_connection_call_sync(static_cast<GDBusConnection*>(m_bus), kLogind, m_session_path.c_str(),
        "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", "org.freedesktop.login1.Session", "LockedHint"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, 1000, nullptr, nullptr);
    if (reply == nullptr)
        return true;
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    const bool locked = g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value);
    g_variant_unref(value);
    g_variant_unref(reply);
    return !locked;
}

// Each call replaces the handler and appends subscriptions, so installing twice without uninstall
// subscribes twice.
Result<void> LogindSession::install(SessionEventHandler handler)
{
    m_hooks->handler = std::move(handler);
    connect();
    if (m_bus == nullptr)
        return {}; // Nothing to follow; the user counts as present.
    auto* bus = static_cast<GDBusConnection*>(m_bus);
    const auto on_session = +[](GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* member,
                                 GVariant* parameters, gpointer data) {
        auto* hooks = static_cast<Hooks*>(data);
        if (!hooks->handler)
            return;
        if (std::strcmp(member, "Lock") == 0)
            hooks->handler(SessionEvent::Lock);
        else if (std::strcmp(member, "Unlock") == 0)
            hooks->handler(SessionEvent::Unlock);
        else if (std::strcmp(member, "PrepareForSleep") == 0
            && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) {
            gboolean sleeping = FALSE;
            g_variant_get(parameters, "(b)", &sleeping);
            // PrepareForSleep carries true before sleeping and false after waking, which map to
            // Suspend and Resume.
            hooks->handler(sleeping ? SessionEvent::Suspend : SessionEvent::Resume);
        }
    };
    // Lock and Unlock are taken only from this session's object path, sleep from the manager.
    for (const char* member : { "Lock", "Unlock" })
        m_subscriptions.push_back(g_dbus_connection_signal_subscribe(bus, kLogind, "org.freedesktop.login1.Session",
            member, m_session_path.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_session, m_hooks.get(), nullptr));
    m_subscriptions.push_back(g_dbus_connection_signal_subscribe(bus, kLogind, "org.freedesktop.login1.Manager",
        "PrepareForSleep", kManagerPath, nullptr, G_DBUS_SIGNAL_FLAGS_NONE, on_session, m_hooks.get(), nullptr));
    // A zero id means that subscription failed; the others remain recorded so uninstall still
    // removes them.
    for (unsigned id : m_subscriptions)
        if (id == 0)
            return fail(std::string(kSessionSubscribeFailedText));
    return {};
}

// Clearing the handler makes the callback return early for any signal delivered after this.
void LogindSession::uninstall()
{
    if (m_bus != nullptr)
        for (unsigned id : m_subscriptions)
            if (id != 0)
                g_dbus_connection_signal_unsubscribe(static_cast<GDBusConnection*>(m_bus), id);
    m_subscriptions.clear();
    m_hooks->handler = nullptr;
}

// ---------------------------------------------------------------------------------------------
// Paths and autostart

Result<std::filesystem::path> XdgPaths::app_data_root() const
{
    const char* data = g_get_user_data_dir(); // $XDG_DATA_HOME, else ~/.local/share
    // Only a non-empty absolute path is accepted.
    if (data == nullptr || *data == '\0' || data[0] != '/')
        return fail(std::string(kUnknownPathText));
    return std::filesystem::path(data);
}

tl::expected<std::filesystem::path, OsError> XdgPaths::executable_path() const
{
    std::error_code error;
    // The target of the /proc/self/exe link is the running binary's path.
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return tl::unexpected(OsError { error.value(), error.message() });
    return path;
}

namespace {

// Pairs bytes little-endian and drops trailing zero units: {0x41, 0, 0, 0} gives "A". An odd last
// byte is ignored, and invalid UTF-16 gives an empty string.
std::string utf8_of_utf16le(const std::vector<std::uint8_t>& bytes)
{
    std::vector<gunichar2> units;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        units.push_back(static_cast<gunichar2>(bytes[i] | (bytes[i + 1] << 8)));
    while (!units.empty() && units.back() == 0)
        units.pop_back();
    glong written = 0;
    gchar* text = g_utf16_to_utf8(units.data(), static_cast<glong>(units.size()), nullptr, &written, nullptr);
    std::string result = text != nullptr ? std::string(text, static_cast<std::size_t>(written)) : std::string();
    g_free(text);
    return result;
}

// The inverse, with a zero unit appended: "A" gives {0x41, 0, 0, 0}; invalid UTF-8 gives only the
// two zero bytes.
std::vector<std::uint8_t> utf16le_of_utf8(const std::string& text)
{
    glong written = 0;
    gunichar2* units = g_utf8_to_utf16(text.c_str(), static_cast<glong>(text.size()), nullptr, &written, nullptr);
    std::vector<std::uint8_t> bytes;
    for (glong i = 0; units != nullptr && i < written; ++i) {
        bytes.push_back(static_cast<std::uint8_t>(units[i] & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(units[i] >> 8));
    }
    g_free(units);
    bytes.push_back(0);
    bytes.push_back(0);
    return bytes;
}

constexpr const char* kEntry = "Desktop Entry";

// Takes ownership of the error and frees it; a null error becomes code 0 with a generic message.
OsError os_error_of(GError* error)
{
    OsError result { error != nullptr ? error->code : 0, error != nullptr ? error->message : "unknown error" };
    if (error != nullptr)
        g_error_free(error);
    return result;
}

} // namespace

XdgAutostart::XdgAutostart(std::string file_name)
    : m_file_name(std::move(file_name))
{
}

// The entry lives under the user's config directory in "autostart".
std::filesystem::path XdgAutostart::file() const
{
    return std::filesystem::path(g_get_user_config_dir()) / "autostart" / m_file_name;
}

// A missing file is not an error and yields an empty value; other load failures become OsError.
tl::expected<std::optional<StoredValue>, OsError> XdgAutostart::read(AutostartPlace place) const
{
    GKeyFile* keys = g_key_file_new();
    GError* error = nullptr;
    if (!g_key_file_load_from_file(keys, file().c_str(), G_KEY_FILE_NONE, &error)) {
        g_key_file_free(keys);
        if (error != nullptr && error->domain == G_FILE_ERROR && error->code == G_FILE_ERROR_NOENT) {
            g_error_free(error);
            return std::optional<StoredValue>();
        }
        return tl::unexpected(os_error_of(error));
    }
    std::optional<StoredValue> value;
    // The command is returned as UTF-16LE text, the form write_command takes.
    if (place == AutostartPlace::Command) {
        gchar* exec = g_key_file_get_string(keys, kEntry, "Exec", nullptr);
        if (exec != nullptr) {
            value = StoredValue { StoredValue::Kind::Text, utf16le_of_utf8(exec) };
            g_free(exec);
        }
    } else {
        // The entry counts as switched off when Hidden is true or the desktop-specific enable key
        // is present and false; then a fixed four-byte binary value is returned, otherwise none.
        const bool hidden = g_key_file_get_boolean(keys, kEntry, "Hidden", nullptr) == TRUE;
        const bool gnome_off = g_key_file_has_key(keys, kEntry, "X-GNOME-Autostart-enabled", nullptr)
            && g_key_file_get_boolean(keys, kEntry, "X-GNOME-Autostart-enabled", nullptr) == FALSE;
        if (hidden || gnome_off)
            value = StoredValue { StoredValue::Kind::Binary, { 3, 0, 0, 0 } };
    }
    g_key_file_free(keys);
    return value;
}

// Builds a fresh key file rather than loading the old one, so any keys a previous entry held are
// replaced by exactly these.
tl::expected<void, OsError> XdgAutostart::write_command(const std::vector<std::uint8_t>& utf16le)
{
    std::error_code made;
    // Creates the autostart folder when it is missing.
    std::filesystem::create_directories(file().parent_path(), made);
    if (made)
        return tl::unexpected(OsError { made.value(), made.message() });
    GKeyFile* keys = g_key_file_new();
    g_key_file_set_string(keys, kEntry, "Type", "Application");
    g_key_file_set_string(keys, kEntry, "Name", kAppName);
    g_key_file_set_string(keys, kEntry, "Exec", utf8_of_utf16le(utf16le).c_str());
    g_key_file_set_boolean(keys, kEntry, "Terminal", FALSE);
    // Both enable flags are set so a fresh write is never left switched off.
    g_key_file_set_boolean(keys, kEntry, "X-GNOME-Autostart-enabled", TRUE);
    g_key_file_set_boolean(keys, kEntry, "Hidden", FALSE);
    GError* error = nullptr;
    // g_key_file_save_to_file replaces the file atomically.
    const bool saved = g_key_file_save_to_file(keys, file().c_str(), &error) == TRUE;
    g_key_file_free(keys);
    if (!saved)
        return tl::unexpected(os_error_of(error));
    return {};
}

// For the command, deleting the file removes the entry; a file already gone counts as success.
tl::expected<void, OsError> XdgAutostart::remove(AutostartPlace place)
{
    if (place == AutostartPlace::Command) {
        if (::unlink(file().c_str()) != 0 && errno != ENOENT)
            return tl::unexpected(OsError { errno, errno_message(errno) });
        return {};
    }
    // Withdrawing the withdrawal: the entry runs again.
    GKeyFile* keys = g_key_file_new();
    GError* error = nullptr;
    // Comments are kept so the rewrite changes only the two flags; a missing file has nothing to
    // re-enable and succeeds.
    if (!g_key_file_load_from_file(keys, file().c_str(), G_KEY_FILE_KEEP_COMMENTS, &error)) {
        g_key_file_free(keys);
        if (error != nullptr && error->domain == G_FILE_ERROR && error->code == G_FILE_ERROR_NOENT) {
            g_error_free(error);
            return {};
        }
        return tl::unexpected(os_error_of(error));
    }
    g_key_file_set_boolean(keys, kEntry, "Hidden", FALSE);
    g_key_file_set_boolean(keys, kEntry, "X-GNOME-Autostart-enabled", TRUE);
    const bool saved = g_key_file_save_to_file(keys, file().c_str(), &error) == TRUE;
    g_key_file_free(keys);
    if (!saved)
        return tl::unexpected(os_error_of(error));
    return {};
}

bool OsRandom::fill(std::span<std::uint8_t> out)
{
    return secure_random_bytes(out);
}

} // namespace app::platform::gtk
