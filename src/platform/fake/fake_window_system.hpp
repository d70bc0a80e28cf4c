#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fake/failures.hpp"
#include "platform/fake/journal.hpp"
#include "platform/main_thread.hpp"
#include "platform/window_system.hpp"

namespace app::platform::fake {

// What the fake knows of one window. Tests read it and may change it (a user minimising the main
// window, say) through FakeWindowSystem::update().
struct FakeWindow {
    WindowOptions options;
    bool visible = false;
    bool minimized = false;
    bool focused = false;
    bool focusable = true;
    bool always_on_top = false;
    // A window the system does not take down: hide() succeeds, yet it still reports itself visible.
    bool ignores_hide = false;
    PhysPoint position;
    PhysSize size;
};

// Scripted windows and monitors.
//
// Every change is journaled in order ("create pet", "show pet", "set_position pet 10,20",
// "set_size pet 180x210", ...); queries are not. A call made off the main thread fails and is
// journaled as "off_main_thread <op> <label>", which catches worker threads touching windows. Any
// operation can be failed through the failure plan under its journal name; queries use their
// member name ("is_visible", "monitors", ...). Monitors are a scripted list with an optional
// primary; a window's current monitor is the one its outer rectangle overlaps most, and its scale
// is that monitor's (the primary's, or 1, when it is on none). Moving a window fires no event by
// itself: tests fire the events they mean with fire().
class FakeWindowSystem final : public WindowSystem {
public:
    FakeWindowSystem(Journal& journal, Failures& failures, const MainThread& main_thread);

    [[nodiscard]] Result<void> create_window(const WindowOptions& options) override;
    [[nodiscard]] bool has_window(std::string_view label) const override;
    [[nodiscard]] Result<void> show(std::string_view label) override;
    [[nodiscard]] Result<void> hide(std::string_view label) override;
    [[nodiscard]] Result<void> unminimize(std::string_view label) override;
    [[nodiscard]] Result<void> set_focus(std::string_view label) override;
    [[nodiscard]] Result<void> set_focusable(std::string_view label, bool focusable) override;
    [[nodiscard]] Result<void> set_always_on_top(std::string_view label, bool on_top) override;
    [[nodiscard]] Result<bool> is_visible(std::string_view label) const override;
    [[nodiscard]] Result<bool> is_minimized(std::string_view label) const override;
    [[nodiscard]] Result<PhysPoint> outer_position(std::string_view label) const override;
    [[nodiscard]] Result<PhysSize> outer_size(std::string_view label) const override;
    [[nodiscard]] Result<void> set_outer_position(std::string_view label, PhysPoint position) override;
    [[nodiscard]] Result<void> set_outer_size(std::string_view label, PhysSize size) override;
    [[nodiscard]] Result<double> scale_factor(std::string_view label) const override;
    [[nodiscard]] Result<void> start_system_move(std::string_view label) override;
    [[nodiscard]] Result<std::optional<Monitor>> current_monitor(std::string_view label) const override;
    [[nodiscard]] Result<std::optional<Monitor>> primary_monitor() const override;
    [[nodiscard]] Result<std::vector<Monitor>> monitors() const override;
    void set_event_handler(WindowEventHandler handler) override;
    [[nodiscard]] bool has_default_icon() const override { return default_icon; }
    [[nodiscard]] bool transparency_available() const override { return transparency; }

    // What the two queries above answer; tests change them.
    bool default_icon = true;
    bool transparency = true;

    // Scripting.
    void set_monitors(std::vector<Monitor> monitors, std::optional<std::size_t> primary = 0);
    [[nodiscard]] std::optional<FakeWindow> window(std::string_view label) const;
    void update(std::string_view label, const std::function<void(FakeWindow&)>& change);
    // Delivers `event` to the handler as the window system would: a Moved or Resized event first
    // updates the window, and a close request that the handler does not prevent closes it ("closed
    // <label>" in the journal).
    WindowEventDecision fire(std::string_view label, const WindowEvent& event);

    // A monitor with its work area equal to its bounds less a bottom panel of `panel` pixels.
    [[nodiscard]] static Monitor make_monitor(
        std::string name, PhysRect bounds, double scale = 1.0, std::uint32_t panel = 0);

private:
    [[nodiscard]] Result<void> check(std::string_view op, std::string_view label) const;
    [[nodiscard]] Result<FakeWindow*> change(std::string_view op, std::string_view label, std::string detail);
    [[nodiscard]] std::optional<Monitor> monitor_of(const FakeWindow& w) const;
    [[nodiscard]] double scale_of(const FakeWindow& w) const;

    Journal& m_journal;
    Failures& m_failures;
    const MainThread& m_main_thread;
    std::map<std::string, FakeWindow, std::less<>> m_windows;
    std::vector<Monitor> m_monitors;
    std::optional<std::size_t> m_primary;
    WindowEventHandler m_handler;
};

} // namespace app::platform::fake
