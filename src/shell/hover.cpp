/*
 * Runs the hover panel that sits beside the pet. Pointer and focus reports set flags in the shared
 * hover record under its lock and step its generation, and a main-loop timer then calls
 * update_hover_window with that generation. That call drops itself if a newer report came in,
 * decides from the flags, the dismissal, the drag and the pet's visibility whether the panel
 * shows, and then places and shows it or hides it. Pinning and closing change the record directly,
 * act at once and broadcast the pin state to every page.
 */
#include "shell/hover.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "shell/activity.hpp"
#include "shell/reminder_cards.hpp"
#include "shell/window_math.hpp"

namespace app::shell {

namespace {

constexpr double kPanelWidth = 360;
constexpr double kPanelHeight = 548;
constexpr double kPanelGap = 8;

// Clamps a coordinate from above to the far end of the area less the panel, then from below to the
// area's start, so a panel larger than the area starts at the area's start.
std::int32_t clamp_panel(std::int32_t value, std::int32_t start, std::uint32_t area, std::uint32_t panel)
{
    // Example: start 0, area 1920, panel 540 gives far 1380, so 1500 becomes 1380 and -20 becomes
    // 0. With a panel of 2000 on that area, far equals start and every value becomes 0.
    const std::int32_t far = saturate(std::int64_t { start } + (area > panel ? area - panel : 0));
    return std::max(std::min(value, far), start);
}

} // namespace

Result<void> set_hover_active(ShellState& shell, bool active, std::string_view source)
{
    std::uint64_t generation = 0;
    {
        APP_ASSIGN_OR_RETURN(auto guard, shell.hover.lock());
        HoverRecord& h = *guard;
        if (source == "pet") {
            // Only a pet report clears a dismissal, so moving the pointer back onto the pet
            // reopens a closed panel.
            if (active)
                h.dismissed = false;
            h.pet = active;
        } else if (source == "pet-focus") {
            // An ignored report returns before the generation step, so an evaluation already
            // scheduled stays current.
            if (active && h.dismissed)
                return {};
            h.pet_focus = active;
        } else if (source == "hover") {
            if (active && h.dismissed)
                return {};
            h.panel = active;
        } else {
            return fail(std::string(kUnknownHoverSourceText));
        }
        // The generation is stepped under the lock, and the timer carries a copy of it, so any
        // later report makes that timer's call a no-op.
        generation = ++h.generation;
    }
    shell.run_after(active ? kHoverShowDelay : kHoverHideDelay,
        [&shell, generation] { (void)update_hover_window(shell, generation); });
    return {};
}

Result<void> update_hover_window(ShellState& shell, std::uint64_t generation)
{
    bool show = false;
    bool pinned = false;
    {
        APP_ASSIGN_OR_RETURN(auto guard, shell.hover.lock());
        const HoverRecord& h = *guard;
        bool pet_visible = false;
        {
            // The placement lock is taken while the hover lock is held, so the nesting order here
            // is hover, then placement.
            APP_ASSIGN_OR_RETURN(auto placement, shell.placement.lock());
            pet_visible = placement->visible;
        }
        // While the pet is dragged the panel stays away: the page can report the pointer on the pet
        // again as the window manager takes the pointer. The drag's end shows what is reported then.
        show = pet_visible && !h.dismissed && !shell.dragging.load() && (h.pinned || h.pet || h.pet_focus || h.panel);
        // A stale call returns here before touching any window, even though `show` was already
        // worked out.
        if (h.generation != generation)
            return {};
        pinned = h.pinned;
    }
    if (!show) {
        hide_hover_window(shell);
        return {};
    }
    // The pet stands still while its card is up.
    reset_pet_activity(shell, true, false);
    // A held reminder card takes precedence over every hover flag and keeps the panel hidden.
    APP_ASSIGN_OR_RETURN(bool card_held, reminder_card_held(shell));
    if (card_held) {
        hide_hover_window(shell);
        return {};
    }
    APP_TRY(place_hover_window(shell));
    platform::WindowSystem& windows = shell.platform.windows;
    if (windows.has_window(kHoverWindow)) {
        // Only a pinned panel is made focusable; an unpinned one shows without taking focus.
        APP_TRY(windows.set_focusable(kHoverWindow, pinned));
        APP_TRY(windows.show(kHoverWindow));
    }
    return {};
}

Result<void> place_hover_window(ShellState& shell)
{
    platform::WindowSystem& windows = shell.platform.windows;
    if (!windows.has_window(kPetWindow) || !windows.has_window(kHoverWindow))
        return {};
    // The pet's own monitor is used, else the primary one. With neither, the panel is left as it
    // is and the call succeeds.
    APP_ASSIGN_OR_RETURN(std::optional<platform::Monitor> monitor, windows.current_monitor(kPetWindow));
    if (!monitor) {
        APP_ASSIGN_OR_RETURN(monitor, windows.primary_monitor());
    }
    if (!monitor)
        return {};
    APP_ASSIGN_OR_RETURN(platform::PhysPoint pet, windows.outer_position(kPetWindow));
    APP_ASSIGN_OR_RETURN(platform::PhysSize pet_size, windows.outer_size(kPetWindow));
    const double s = monitor->scale;
    // Example: at scale 1.5 the panel is 540 by 822 and the gap is 12.
    const platform::PhysSize size { scaled_u32(kPanelWidth, s), scaled_u32(kPanelHeight, s) };
    const std::int32_t gap = scaled_i32(kPanelGap, s);
    const platform::PhysRect& area = monitor->work_area;

    APP_ASSIGN_OR_RETURN(platform::PhysSize current_size, windows.outer_size(kHoverWindow));
    // The size and position are only set when they differ, which avoids redundant window calls on
    // every re-placement.
    if (current_size != size)
        APP_TRY(windows.set_outer_size(kHoverWindow, size));

    // Example: pet at x 100 with a panel width of 540 and a gap of 12 gives -452, which is left of
    // an area starting at 0. The panel then goes to 100 plus the pet's width plus 12.
    std::int32_t x = saturate(std::int64_t { pet.x } - size.width - gap);
    if (x < area.x)
        x = saturate(std::int64_t { pet.x } + pet_size.width + gap);
    // This aligns the panel's bottom edge with the pet's bottom edge.
    std::int32_t y = saturate(std::int64_t { pet.y } + pet_size.height - size.height);
    x = clamp_panel(x, area.x, area.width, size.width);
    y = clamp_panel(y, area.y, area.height, size.height);

    APP_ASSIGN_OR_RETURN(platform::PhysPoint current, windows.outer_position(kHoverWindow));
    if (current != platform::PhysPoint { x, y })
        APP_TRY(windows.set_outer_position(kHoverWindow, { x, y }));
    return {};
}

void hide_hover_window(ShellState& shell)
{
    platform::WindowSystem& windows = shell.platform.windows;
    if (!windows.has_window(kHoverWindow))
        return;
    (void)windows.hide(kHoverWindow);
    (void)windows.set_focusable(kHoverWindow, false);
}

Result<void> hide_hover_window_checked(ShellState& shell)
{
    platform::WindowSystem& windows = shell.platform.windows;
    // Unlike hide_hover_window, a missing panel counts as failure here and is reported with the
    // shell's poison text.
    if (!windows.has_window(kHoverWindow))
        return fail(std::string(poison_text::kShell));
    APP_TRY(windows.hide(kHoverWindow));
    APP_TRY(windows.set_focusable(kHoverWindow, false));
    // The panel is read back after hiding, so a hide the window system has not yet applied is
    // reported too.
    APP_ASSIGN_OR_RETURN(bool still_visible, windows.is_visible(kHoverWindow));
    if (still_visible)
        return fail(std::string(kHoverStillShownText));
    return {};
}

Result<void> pin_hover_on_main_thread(ShellState& shell, bool pinned)
{
    std::uint64_t generation = 0;
    {
        APP_ASSIGN_OR_RETURN(auto hover, shell.hover.lock());
        hover->pinned = pinned;
        // Pinning lifts a dismissal, so a panel the user closed can be pinned open again.
        if (pinned)
            hover->dismissed = false;
        generation = ++hover->generation;
    }
    APP_TRY(update_hover_window(shell, generation));
    platform::WindowSystem& windows = shell.platform.windows;
    // Focus is only moved once the panel has been shown by the update above.
    if (pinned && windows.has_window(kHoverWindow))
        APP_TRY(windows.set_focus(kHoverWindow));
    APP_TRY(shell.platform.bridge.emit_all(event::kHoverPinnedChanged, pinned ? "true" : "false"));
    return {};
}

Result<void> close_hover_on_main_thread(ShellState& shell)
{
    {
        APP_ASSIGN_OR_RETURN(auto hover, shell.hover.lock());
        // Stepping the generation drops every pending timer. Setting dismissed then makes later
        // focus and panel reports be ignored until a pet report or a pin arrives.
        ++hover->generation;
        hover->pet = hover->pet_focus = hover->panel = hover->pinned = false;
        hover->dismissed = true;
    }
    APP_TRY(hide_hover_window_checked(shell));
    APP_TRY(shell.platform.bridge.emit_all(event::kHoverPinnedChanged, "false"));
    return {};
}

} // namespace app::shell
