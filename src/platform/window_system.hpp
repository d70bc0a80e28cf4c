#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.hpp"
#include "platform/geometry.hpp"

namespace app::platform {

// What a window is made with. Sizes here are logical; the window system scales them by the
// monitor the window opens on.
struct WindowOptions {
    std::string label; // "main", "pet", "hover", "reminder": the name every other call uses.
    std::string page; // The embedded page, e.g. "index.html?window=pet".
    std::string title;
    double width = 0; // Logical inner size.
    double height = 0;
    std::optional<double> min_width;
    std::optional<double> min_height;
    std::optional<std::uint32_t> background_rgba; // 0xRRGGBBAA; none = the toolkit's default.
    bool visible = false;
    bool centered = false;
    bool transparent = false;
    bool decorations = true;
    bool shadow = true;
    bool skip_taskbar = false;
    bool always_on_top = false;
    bool resizable = true;
    bool minimizable = true;
    bool maximizable = true;
    bool closable = true;
    bool focused = true; // Takes the focus when first shown.
    bool focusable = true;
    bool file_drop = true;
    // The page loads when the window is first shown rather than when it is made, so a window the
    // user may never open costs no page process until then. Events sent to it before its page
    // listens are held, the latest of each kind, and handed over as the page starts listening.
    bool page_when_shown = false;
    // The label of a window made earlier whose page process this window's page joins. The small
    // windows share one, which costs far less memory than a process each; a window that is not there
    // leaves this one with a process of its own.
    std::optional<std::string> shares_process_with;
};

namespace window_event {
struct CloseRequested { };
struct Moved {
    PhysPoint position;
};
struct Resized {
    PhysSize size;
};
struct ScaleFactorChanged {
    double scale = 1.0;
};
struct Focused {
    bool gained = false;
};
struct Destroyed { };
} // namespace window_event

using WindowEvent = std::variant<window_event::CloseRequested, window_event::Moved, window_event::Resized,
    window_event::ScaleFactorChanged, window_event::Focused, window_event::Destroyed>;

// What the handler asks of the window system after an event. Only CloseRequested reads it.
struct WindowEventDecision {
    bool prevent_close = false;
};

// Called on the main thread with the window's label.
using WindowEventHandler = std::function<WindowEventDecision(const std::string& label, const WindowEvent& event)>;

// The desktop's windows and monitors. Every member runs on the main thread only; worker threads
// post closures. A failure carries the window system's own text, which command paths pass on
// unchanged. An unknown label is such a failure.
class WindowSystem {
public:
    virtual ~WindowSystem() = default;

    [[nodiscard]] virtual Result<void> create_window(const WindowOptions& options) = 0;
    [[nodiscard]] virtual bool has_window(std::string_view label) const = 0;

    [[nodiscard]] virtual Result<void> show(std::string_view label) = 0;
    [[nodiscard]] virtual Result<void> hide(std::string_view label) = 0;
    [[nodiscard]] virtual Result<void> unminimize(std::string_view label) = 0;
    [[nodiscard]] virtual Result<void> set_focus(std::string_view label) = 0;
    [[nodiscard]] virtual Result<void> set_focusable(std::string_view label, bool focusable) = 0;
    [[nodiscard]] virtual Result<void> set_always_on_top(std::string_view label, bool on_top) = 0;
    [[nodiscard]] virtual Result<bool> is_visible(std::string_view label) const = 0;
    [[nodiscard]] virtual Result<bool> is_minimized(std::string_view label) const = 0;

    // Moves are asynchronous on some systems: a position set may not read back at once.
    [[nodiscard]] virtual Result<PhysPoint> outer_position(std::string_view label) const = 0;
    [[nodiscard]] virtual Result<PhysSize> outer_size(std::string_view label) const = 0;
    [[nodiscard]] virtual Result<void> set_outer_position(std::string_view label, PhysPoint position) = 0;
    [[nodiscard]] virtual Result<void> set_outer_size(std::string_view label, PhysSize size) = 0;
    [[nodiscard]] virtual Result<double> scale_factor(std::string_view label) const = 0;

    // Lets the user move the window with the pointer while the left button stays down.
    [[nodiscard]] virtual Result<void> start_system_move(std::string_view label) = 0;

    // The monitor holding the window, none when it is off every monitor.
    [[nodiscard]] virtual Result<std::optional<Monitor>> current_monitor(std::string_view label) const = 0;
    [[nodiscard]] virtual Result<std::optional<Monitor>> primary_monitor() const = 0;
    // In the system's order.
    [[nodiscard]] virtual Result<std::vector<Monitor>> monitors() const = 0;

    // One handler for the events of every window; a later call replaces it.
    virtual void set_event_handler(WindowEventHandler handler) = 0;

    // Whether windows that set no icon of their own get the program's default icon.
    [[nodiscard]] virtual bool has_default_icon() const = 0;
    // Whether transparent windows show what lies behind them (a compositor runs); without one their
    // transparent pixels are drawn black, and the shell should fall back to opaque art.
    [[nodiscard]] virtual bool transparency_available() const = 0;
};

} // namespace app::platform
