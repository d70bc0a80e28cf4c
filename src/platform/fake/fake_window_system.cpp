/*
 * Simulates windows and monitors for tests: windows live in a map keyed by label, and monitors in
 * a scripted list with an optional primary index. Every operation first passes check(), which
 * fails off the main thread or when the failure plan holds a failure for that op and label.
 * Changes then go through change(), which finds the window, journals the op and returns a pointer
 * the caller edits; queries repeat the lookup but journal nothing. fire() lets tests deliver
 * window events, applying moves and resizes first and erasing a window whose close is not
 * prevented.
 */
#include "platform/fake/fake_window_system.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

namespace app::platform::fake {

namespace {

std::string not_found_text(std::string_view label)
{
    return "找不到窗口：" + std::string(label);
}

std::string point_text(PhysPoint p)
{
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

std::string size_text(PhysSize s)
{
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

// Rounds to the nearest pixel and clamps zero or negative results to 0; e.g. 180 logical pixels at
// scale 1.25 give 225, and at 1.5 give 270.
std::uint32_t scaled(double logical, double scale)
{
    const double physical = std::round(logical * scale);
    return physical <= 0 ? 0u : static_cast<std::uint32_t>(physical);
}

// Length of the intersection of the half-open spans [a0,a1) and [b0,b1), or 0 when they are
// disjoint or only touch; e.g. [1800,2100) with [0,1920) gives 120.
std::int64_t overlap(std::int64_t a0, std::int64_t a1, std::int64_t b0, std::int64_t b1)
{
    return std::max<std::int64_t>(0, std::min(a1, b1) - std::max(a0, b0));
}

} // namespace

FakeWindowSystem::FakeWindowSystem(Journal& journal, Failures& failures, const MainThread& main_thread)
    : m_journal(journal)
    , m_failures(failures)
    , m_main_thread(main_thread)
{
    // Starts with one primary 1920x1080 monitor at scale 1 with a 40-pixel panel, giving a work
    // area of 1920x1040 at 0,0.
    set_monitors({ make_monitor("FAKE-1", { 0, 0, 1920, 1080 }, 1.0, 40) }, 0);
}

Monitor FakeWindowSystem::make_monitor(std::string name, PhysRect bounds, double scale, std::uint32_t panel)
{
    Monitor m;
    m.name = std::move(name);
    m.position = { bounds.x, bounds.y };
    m.size = { bounds.width, bounds.height };
    m.work_area = bounds;
    // Only the bottom loses the panel: x, y and width stay. A panel as tall as the monitor, or
    // taller, leaves a height of 0 instead of wrapping the unsigned subtraction.
    m.work_area.height = bounds.height > panel ? bounds.height - panel : 0;
    m.scale = scale;
    return m;
}

void FakeWindowSystem::set_monitors(std::vector<Monitor> monitors, std::optional<std::size_t> primary)
{
    m_monitors = std::move(monitors);
    // An out-of-range primary, including any index into an empty list, becomes no primary, so
    // every later m_monitors[*m_primary] lookup stays in range.
    m_primary = primary && *primary < m_monitors.size() ? primary : std::nullopt;
}

Result<void> FakeWindowSystem::check(std::string_view op, std::string_view label) const
{
    // The thread check runs before the failure plan and is journaled even for queries, so a call
    // from a worker thread always shows up.
    if (!m_main_thread.is_main_thread()) {
        m_journal.record("off_main_thread", std::string(op), std::string(label));
        return fail("窗口操作必须在主线程上执行。");
    }
    if (auto text = m_failures.take(op, label))
        return fail(std::move(*text));
    return {};
}

Result<FakeWindow*> FakeWindowSystem::change(std::string_view op, std::string_view label, std::string detail)
{
    // The checks run before the lookup, so a planned failure applies even to an unknown label. A
    // change is journaled only once its window is found, and before the caller edits it.
    APP_TRY(check(op, label));
    auto it = m_windows.find(label);
    if (it == m_windows.end())
        return fail(not_found_text(label));
    m_journal.record(std::string(op), std::string(label), std::move(detail));
    return &it->second;
}

std::optional<Monitor> FakeWindowSystem::monitor_of(const FakeWindow& w) const
{
    std::optional<Monitor> found;
    // Starting from 0 means a window that overlaps no monitor, or has zero size, gets none.
    std::int64_t best_area = 0;
    for (const Monitor& m : m_monitors) {
        const std::int64_t wx = w.position.x, wy = w.position.y;
        // 64-bit arithmetic keeps the width × height product from overflowing. E.g. a 300x200
        // window at 1800,0 next to monitors at x 0 and x 1920, each 1920 wide: the overlaps are
        // 120×200=24000 and 180×200=36000, so the second monitor wins.
        const std::int64_t area
            = overlap(wx, wx + w.size.width, m.position.x, std::int64_t { m.position.x } + m.size.width)
            * overlap(wy, wy + w.size.height, m.position.y, std::int64_t { m.position.y } + m.size.height);
        // The first monitor wins a tie, as the system's order decides elsewhere too.
        if (area > best_area) {
            best_area = area;
            found = m;
        }
    }
    return found;
}

double FakeWindowSystem::scale_of(const FakeWindow& w) const
{
    if (auto m = monitor_of(w))
        return m->scale;
    // A window on no monitor takes the primary's scale, or 1 when there is no primary.
    return m_primary ? m_monitors[*m_primary].scale : 1.0;
}

Result<void> FakeWindowSystem::create_window(const WindowOptions& options)
{
    APP_TRY(check("create", options.label));
    // A duplicate label is refused before anything is journaled, and the existing window is left
    // untouched.
    if (m_windows.contains(options.label))
        return fail("窗口已存在：" + options.label);

    FakeWindow w;
    w.options = options;
    w.visible = options.visible;
    // A window created hidden is never focused, whatever options.focused says.
    w.focused = options.visible && options.focused;
    w.focusable = options.focusable;
    w.always_on_top = options.always_on_top;
    // New windows take the primary monitor's scale and work area. With no primary they stay at 0,0
    // at scale 1, and centering is skipped.
    const Monitor* home = m_primary ? &m_monitors[*m_primary] : nullptr;
    const double scale = home ? home->scale : 1.0;
    w.size = { scaled(options.width, scale), scaled(options.height, scale) };
    if (home) {
        const PhysRect& area = home->work_area;
        w.position = { area.x, area.y };
        if (options.centered) {
            // Centering is done in 64 bits, so a window larger than the work area gets a negative
            // offset; e.g. a 1920-wide area and a 180-wide window give x = (1920-180)/2 = 870.
            w.position.x += static_cast<std::int32_t>((std::int64_t { area.width } - w.size.width) / 2);
            w.position.y += static_cast<std::int32_t>((std::int64_t { area.height } - w.size.height) / 2);
        }
    }
    m_journal.record("create", options.label, options.page);
    m_windows.emplace(options.label, std::move(w));
    return {};
}

bool FakeWindowSystem::has_window(std::string_view label) const
{
    return m_windows.find(label) != m_windows.end();
}

Result<void> FakeWindowSystem::show(std::string_view label)
{
    APP_ASSIGN_OR_RETURN(FakeWindow * w, change("show", label, {}));
    w->visible = true;
    return {};
}

Result<void> FakeWindowSystem::hide(std::string_view label)
{
    APP_ASSIGN_OR_RETURN(FakeWindow * w, change("hide", label, {}));
    // The window stays visible only if it was visible and ignores_hide is set. It loses focus
    // either way.
    w->visible = w->visible && w->ignores_hide;
    w->focused = false;
    return {};
}

Result<void> FakeWindowSystem::unminimize(std::string_view label)
{
    APP_ASSIGN_OR_RETURN(FakeWindow * w, change("unminimize", label, {}));
    w->minimized = false;
    return {};
}

Result<void> FakeWindowSystem::set_focus(std::string_view label)
{
    APP_ASSIGN_OR_RETURN(FakeWindow * w, change("focus", label, {}));
    // Focus is exclusive: every window is cleared first, so focusing a non-focusable window leaves
    // no window focused.
    for (auto& [name, other] : m_windows)
        other.focused = false;
    w->focused = w->focusable;
    return {};
}

Result<void> FakeWindowSystem::set_focusable(std::string_view label, bool focusable)
{
    APP_ASSIGN_OR_RETURN(FakeWindow * w, change("set_focusable", label, focusable ? "true" : "false"));
    w->focusable = focusable;
    return {};
}

Result<void> FakeWindowSystem::set_always_on_top(std::string_view label, bool on_top)
{
    APP_ASSIGN_OR_RETURN(FakeWindow * w, change("set_always_on_top", label, on_top ? "true" : "false"));
    w->always_on_top = on_top;
    return {};
}

Result<void> FakeWindowSystem::set_outer_position(std::string_view label, PhysPoint position)
{
    APP_ASSIGN_OR_RETURN(FakeWindow * w, change("set_position", label, point_text(position)));
    w->position = position;
    return {};
}

Result<void> FakeWindowSystem::set_outer_size(std::string_view label, PhysSize size)
{
    APP_ASSIGN_OR_RETURN(FakeWindow * w, change("set_size", label, size_text(size)));
    w->size = size;
    return {};
}

Result<void> FakeWindowSystem::start_system_move(std::string_view label)
{
    // Only the journal entry and the checks are simulated; no window state changes.
    APP_TRY(change("start_move", label, {}));
    return {};
}

Result<bool> FakeWindowSystem::is_visible(std::string_view label) const
{
    APP_TRY(check("is_visible", label));
    auto it = m_windows.find(label);
    if (it == m_windows.end())
        return fail(not_found_text(label));
    return it->second.visible;
}

Result<bool> FakeWindowSystem::is_minimized(std::string_view label) const
{
    APP_TRY(check("is_minimized", label));
    auto it = m_windows.find(label);
    if (it == m_windows.end())
        return fail(not_found_text(label));
    return it->second.minimized;
}

Result<PhysPoint> FakeWindowSystem::outer_position(std::string_view label) const
{
    APP_TRY(check("outer_position", label));
    auto it = m_windows.find(label);
    if (it == m_windows.end())
        return fail(not_found_text(label));
    return it->second.position;
}

Result<PhysSize> FakeWindowSystem::outer_size(std::string_view label) const
{
    APP_TRY(check("outer_size", label));
    auto it = m_windows.find(label);
    if (it == m_windows.end())
        return fail(not_found_text(label));
    return it->second.size;
}

Result<double> FakeWindowSystem::scale_factor(std::string_view label) const
{
    APP_TRY(check("scale_factor", label));
    auto it = m_windows.find(label);
    if (it == m_windows.end())
        return fail(not_found_text(label));
    return scale_of(it->second);
}

Result<std::optional<Monitor>> FakeWindowSystem::current_monitor(std::string_view label) const
{
    APP_TRY(check("current_monitor", label));
    auto it = m_windows.find(label);
    if (it == m_windows.end())
        return fail(not_found_text(label));
    return monitor_of(it->second);
}

Result<std::optional<Monitor>> FakeWindowSystem::primary_monitor() const
{
    // Monitor queries have no window, so their failures and off-thread entries use an empty label.
    APP_TRY(check("primary_monitor", {}));
    if (!m_primary)
        return std::optional<Monitor> {};
    return std::optional<Monitor> { m_monitors[*m_primary] };
}

Result<std::vector<Monitor>> FakeWindowSystem::monitors() const
{
    APP_TRY(check("monitors", {}));
    return m_monitors;
}

void FakeWindowSystem::set_event_handler(WindowEventHandler handler)
{
    m_handler = std::move(handler);
}

std::optional<FakeWindow> FakeWindowSystem::window(std::string_view label) const
{
    auto it = m_windows.find(label);
    if (it == m_windows.end())
        return std::nullopt;
    return it->second;
}

// Bypasses the thread check, the failure plan and the journal; an unknown label is ignored
// silently.
void FakeWindowSystem::update(std::string_view label, const std::function<void(FakeWindow&)>& change_fn)
{
    auto it = m_windows.find(label);
    if (it != m_windows.end())
        change_fn(it->second);
}

WindowEventDecision FakeWindowSystem::fire(std::string_view label, const WindowEvent& event)
{
    const std::string name(label);
    // A move or resize the user made is already true of the window when its event arrives.
    if (auto it = m_windows.find(name); it != m_windows.end()) {
        if (const auto* moved = std::get_if<window_event::Moved>(&event))
            it->second.position = moved->position;
        else if (const auto* resized = std::get_if<window_event::Resized>(&event))
            it->second.size = resized->size;
    }
    WindowEventDecision decision;
    if (m_handler)
        decision = m_handler(name, event);
    if (std::holds_alternative<window_event::CloseRequested>(event) && !decision.prevent_close) {
        // erase() returns 0 when the label is unknown or the handler already closed the window, so
        // "closed" is journaled only for a window that actually went away.
        if (m_windows.erase(name) > 0)
            m_journal.record("closed", name);
    }
    return decision;
}

} // namespace app::platform::fake
