#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/autostart_store.hpp"
#include "platform/file_dialogs.hpp"
#include "platform/input_state.hpp"
#include "platform/main_thread.hpp"
#include "platform/secure_random.hpp"
#include "platform/session_monitor.hpp"
#include "platform/single_instance.hpp"
#include "platform/system_paths.hpp"
#include "platform/tray.hpp"

namespace app::platform::gtk {

class GtkWebWindows;

// Ayatana AppIndicator: a StatusNotifier item, or an XEmbed icon where only such a tray runs. It
// reports no icon clicks (its hosts open the menu instead), and with no tray at all it simply shows
// nothing: every action stays reachable from the windows.
class IndicatorTray final : public Tray {
public:
    IndicatorTray();
    ~IndicatorTray() override;
    [[nodiscard]] Result<void> create(
        const TrayOptions& options, TrayIconHandler on_icon, TrayMenuHandler on_menu) override;
    [[nodiscard]] Result<void> set_item_text(std::string_view item_id, std::string_view text) override;

    // Activates a menu item as a click on it would (the test control uses it, since a virtual
    // display has no tray host to click in). False when there is no such item.
    bool activate_item(std::string_view item_id);
    // The icon's name and the folder it is looked up in (empty before create).
    [[nodiscard]] std::pair<std::string, std::string> icon() const;

    struct State;

private:
    std::unique_ptr<State> m_state;
};

// One running copy per user and desktop session. With a session bus, GApplication's uniqueness
// carries a later launch's arguments to the running copy; without one (GApplication then silently
// lets every copy run), an abstract UNIX socket takes its place. That socket is seen machine-wide,
// so it is named after the id, the user and the X display: a copy on another display belongs to
// another session of the user (or to a virtual display of a test) and must not hand its launch to a
// copy whose windows it cannot show. It accepts only peers of the same user.
class GtkSingleInstance final : public SingleInstance {
public:
    // The most a later launch may hand over; more is cut off rather than read without bound.
    static constexpr std::size_t kMaxHandover = std::size_t { 64 } * 1024;

    // `display` names the session for the socket; by default the X display GTK opened.
    explicit GtkSingleInstance(MainThread& main_thread, std::string display = opened_display_name());
    ~GtkSingleInstance() override;
    [[nodiscard]] Result<InstanceRole> acquire(
        std::string_view app_id, std::vector<std::string> args, SecondLaunchHandler on_second_launch) override;

    // Whether the session bus or the socket guards this copy (tests check the fallback).
    [[nodiscard]] bool uses_socket() const { return m_socket >= 0; }

    struct Hooks;

    // The name of the display GTK opened, or of $DISPLAY before GTK has opened one.
    [[nodiscard]] static std::string opened_display_name();

private:
    MainThread& m_main_thread;
    std::string m_display;
    void* m_application = nullptr; // GApplication*
    int m_socket = -1;
    unsigned m_watch = 0;
    SecondLaunchHandler m_handler;
    std::unique_ptr<Hooks> m_hooks;
};

// GtkFileChooserNative, run on the main thread while the calling pool thread waits.
class GtkFileDialogs final : public FileDialogs {
public:
    GtkFileDialogs(MainThread& main_thread, GtkWebWindows& windows);
    [[nodiscard]] DialogAnswer save_file(const DialogOptions& options) override;
    [[nodiscard]] DialogAnswer open_file(const DialogOptions& options) override;

private:
    DialogAnswer run(const DialogOptions& options, bool save);
    MainThread& m_main_thread;
    GtkWebWindows& m_windows;
};

// Pointer buttons and idle time from the X server, over a connection of its own so that worker
// threads never share GDK's.
class X11Input final : public InputState {
public:
    X11Input();
    ~X11Input() override;
    [[nodiscard]] bool left_button_down() const override;
    [[nodiscard]] std::optional<std::uint32_t> idle_ms() const override;

    // Adds `ms` to every idle time read from the server, so the desktop program's tests reach the
    // wandering threshold in seconds while real input still resets the count (test control only).
    void set_idle_offset(std::uint32_t ms) { m_idle_offset.store(ms); }

private:
    std::atomic<std::uint32_t> m_idle_offset { 0 };
    mutable std::mutex m_mutex;
    void* m_display = nullptr; // Display*
    bool m_screensaver = false;
};

// logind over the system bus: the session's Lock/Unlock and the manager's PrepareForSleep. Without
// a system bus or logind the user counts as present and start-up goes on (noted once on stderr).
class LogindSession final : public SessionMonitor {
public:
    LogindSession();
    ~LogindSession() override;
    [[nodiscard]] bool is_interactive() const override;
    [[nodiscard]] Result<void> install(SessionEventHandler handler) override;
    void uninstall() override;

    struct Hooks;

private:
    // Reaches logind once, when the shell first asks to follow the session.
    void connect();

    bool m_connected = false;
    void* m_bus = nullptr; // GDBusConnection*
    std::string m_session_path;
    std::vector<unsigned> m_subscriptions;
    std::unique_ptr<Hooks> m_hooks;
};

// XDG paths: $XDG_DATA_HOME (default ~/.local/share) for the application data.
class XdgPaths final : public SystemPaths {
public:
    [[nodiscard]] Result<std::filesystem::path> app_data_root() const override;
    [[nodiscard]] tl::expected<std::filesystem::path, OsError> executable_path() const override;
};

// Start at log-in as $XDG_CONFIG_HOME/autostart/<name>.desktop. The command is the file's Exec line;
// a file with Hidden=true or X-GNOME-Autostart-enabled=false reads as an approval the user withdrew
// (the four bytes 03 00 00 00), so the checks above see the same values on every system.
class XdgAutostart final : public AutostartStore {
public:
    explicit XdgAutostart(std::string file_name);
    [[nodiscard]] tl::expected<std::optional<StoredValue>, OsError> read(AutostartPlace place) const override;
    [[nodiscard]] tl::expected<void, OsError> write_command(const std::vector<std::uint8_t>& utf16le) override;
    [[nodiscard]] tl::expected<void, OsError> remove(AutostartPlace place) override;

    [[nodiscard]] std::filesystem::path file() const;

private:
    std::string m_file_name;
};

// getrandom(2).
class OsRandom final : public SecureRandom {
public:
    [[nodiscard]] bool fill(std::span<std::uint8_t> out) override;
};

} // namespace app::platform::gtk
