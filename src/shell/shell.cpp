/*
 * Brings up the desktop shell and routes its window, tray and session events. ShellState holds
 * atomics and locked records that the event handlers, the main thread and the timers share. Timers
 * go through run_after, which keeps their ids in a set under a mutex so that stop_timers can
 * cancel whatever is still pending; repeat posts a tick again for as long as it answers true.
 * setup_desktop_shell creates the windows and the tray, installs handlers that hold the state by
 * reference, and only then starts the timers. sync_pet_visibility keeps the placement record, the
 * hover state and the tray text in step with the pet window.
 */
#include "shell/shell.hpp"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <utility>

#include <nlohmann/json.hpp>

#include "domain/snapshot_json.hpp"
#include "platform/app_name.hpp"
#include "shell/activity.hpp"
#include "shell/hover.hpp"
#include "shell/main_sections.hpp"
#include "shell/periodic_ticks.hpp"
#include "shell/placement.hpp"
#include "shell/reminder_cards.hpp"

namespace app::shell {

namespace {

// Options shared by the pet, hover and reminder windows: created hidden, transparent, undecorated
// and kept on top, off the taskbar and never taking focus. The page is the same for all three, and
// the label passed as its `window` query tells them apart.
platform::WindowOptions shell_window(std::string_view label, std::string_view title, double width, double height)
{
    platform::WindowOptions options;
    options.label = std::string(label);
    options.page = "index.html?window=" + std::string(label);
    options.title = std::string(title);
    options.width = width;
    options.height = height;
    options.visible = false;
    options.transparent = true;
    options.decorations = false;
    options.shadow = false;
    options.skip_taskbar = true;
    options.always_on_top = true;
    options.resizable = false;
    options.minimizable = false;
    options.maximizable = false;
    options.closable = true;
    options.focused = false;
    options.focusable = false;
    options.file_drop = false;
    return options;
}

// A square of kTrayIconSide pixels in one colour. Each pixel takes four bytes from kTrayIconRgba,
// highest byte first, so the buffer ends up side × side × 4 bytes long.
platform::RgbaIcon plain_tray_icon()
{
    platform::RgbaIcon icon;
    icon.width = kTrayIconSide;
    icon.height = kTrayIconSide;
    icon.rgba.reserve(std::size_t { kTrayIconSide } * kTrayIconSide * 4);
    for (std::uint32_t i = 0; i < kTrayIconSide * kTrayIconSide; ++i)
        for (int shift : { 24, 16, 8, 0 })
            icon.rgba.push_back(static_cast<std::uint8_t>((kTrayIconRgba >> shift) & 0xFFu));
    return icon;
}

// Calms the pet later on the main thread, after the current operation has returned.
Result<void> post_activity_reset(ShellState& shell)
{
    // The task holds the shell by reference, so the shell must still exist when the main thread
    // runs it.
    return shell.platform.main_thread.post([&shell] { reset_pet_activity(shell, true, true); });
}

// Rounds logical × scale to whole physical pixels; for example 360 at scale 1.25 gives 450. A
// result that is zero, negative or NaN (the negated comparison catches NaN) becomes 0, and
// anything past the uint32 range is clamped to its maximum.
std::uint32_t scaled_side(double logical, double scale)
{
    const double value = std::round(logical * scale);
    if (!(value > 0))
        return 0;
    if (value >= static_cast<double>(std::numeric_limits<std::uint32_t>::max()))
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(value);
}

// The pet is resized only when its current size differs from its logical size at the new monitor's
// scale. It is then pulled back on screen and, during a drag, its placement is recorded before the
// state change is announced.
void on_pet_scale_changed(ShellState& shell)
{
    platform::WindowSystem& windows = shell.platform.windows;
    reset_pet_activity(shell, true, true);
    if (Result<std::optional<platform::Monitor>> monitor = windows.current_monitor(kPetWindow); monitor && *monitor) {
        const platform::PhysSize wanted { scaled_side(kPetWidth, (*monitor)->scale),
            scaled_side(kPetHeight, (*monitor)->scale) };
        if (Result<platform::PhysSize> size = windows.outer_size(kPetWindow); size && *size != wanted)
            (void)windows.set_outer_size(kPetWindow, wanted);
    }
    (void)keep_pet_on_screen(shell);
    if (shell.dragging.load())
        (void)record_pet_placement(shell);
    shell.emit(event::kStateChanged, "null");
}

// Clears every reason the hover panel has to show and marks it dismissed, raising the generation
// as well. When the hover record cannot be locked, nothing is hidden and no event is sent.
void on_hover_close(ShellState& shell)
{
    if (auto hover = shell.hover.lock()) {
        HoverRecord& h = **hover;
        ++h.generation;
        h.pet = h.pet_focus = h.panel = h.pinned = false;
        h.dismissed = true;
    } else {
        return;
    }
    hide_hover_window(shell);
    shell.emit(event::kHoverPinnedChanged, "false");
}

} // namespace

ShellState::ShellState(platform::Platform platform_, std::filesystem::path preferences_path_, Placement placement_,
    bool idle_activity_enabled_, ShellSteps steps_)
    : platform(platform_)
    , preferences_path(std::move(preferences_path_))
    , created_at(platform_.clock.now_monotonic())
    , steps(std::move(steps_))
    , placement(poison_text::kShell, std::move(placement_))
{
    // The session's interactivity is read once here; after that, session events and the watcher
    // change it.
    session_interactive.store(platform.session.is_interactive());
    idle_activity_enabled.store(idle_activity_enabled_);
}

ShellState::~ShellState()
{
    stop_timers();
}

// Milliseconds since the shell was constructed, held at zero if the monotonic clock reads earlier
// than created_at.
std::uint64_t ShellState::shell_ms() const
{
    const auto elapsed = platform.clock.now_monotonic() - created_at;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
}

// Failures of emit_all are dropped here; open_main calls the bridge itself so that it can report a
// failure.
void ShellState::emit(std::string_view event_name, std::string_view payload_json)
{
    (void)platform.bridge.emit_all(event_name, payload_json);
}

void ShellState::start_timers()
{
    // The ticker and the watcher take their start values now, so their first runs compare against the
    // moment the shell came up.
    auto ticker = std::make_shared<ShellTicker>(*this);
    auto watcher = std::make_shared<SessionWatcher>(*this);
    repeat([] { return kWorkerTick; }, [watcher] { return watcher->tick(); });
    repeat([] { return kWorkerTick; }, [ticker] { return ticker->tick(); });
    // The motion ticker's interval is chosen again before each round: kActiveTick while the pet is
    // active, kRestTick otherwise.
    repeat([this] { return activity_active.load() ? kActiveTick : kRestTick; },
        [this] { return motion_ticker_pass(*this); });
}

// quitting is set first, so close requests arriving from now on let windows close. Once
// m_timers_stopped is set under the lock, run_after posts nothing new; the set is swapped out
// empty so each pending id is cancelled once, after the lock is released.
void ShellState::stop_timers()
{
    quitting.store(true);
    std::set<platform::TimerId> timers;
    {
        std::lock_guard lock(m_timers_mutex);
        m_timers_stopped = true;
        timers.swap(m_timers);
    }
    for (platform::TimerId timer : timers)
        platform.main_thread.cancel(timer);
}

// After stop_timers this does nothing, so a repeat chain that is still running ends at its next
// round.
void ShellState::run_after(std::chrono::milliseconds delay, std::function<void()> body)
{
    std::lock_guard lock(m_timers_mutex);
    if (m_timers_stopped)
        return;
    // The timer learns its id only once posted; it reads it under the same lock, so a timer that runs
    // at once still finds it.
    auto id = std::make_shared<platform::TimerId>(0);
    // The body first removes its own id from the set, then runs without holding the lock, which
    // lets it call run_after again.
    Result<platform::TimerId> posted = platform.main_thread.post_after(delay, [this, id, body = std::move(body)] {
        {
            std::lock_guard timers_lock(m_timers_mutex);
            m_timers.erase(*id);
        }
        body();
    });
    // When posting fails the body never runs and nothing is tracked, so a repeat chain ends here.
    if (posted) {
        *id = *posted;
        m_timers.insert(*posted);
    }
}

// The chain stops when tick answers false, when a post fails or once the timers are stopped.
void ShellState::repeat(std::function<std::chrono::milliseconds()> interval, std::function<bool()> tick)
{
    const std::chrono::milliseconds next = interval();
    run_after(next, [this, interval = std::move(interval), tick = std::move(tick)]() mutable {
        if (tick())
            repeat(std::move(interval), std::move(tick));
    });
}

Result<std::shared_ptr<ShellState>> setup_desktop_shell(
    platform::Platform platform, const std::filesystem::path& data_dir, ShellSteps steps, bool start_timers)
{
    // The data directory must exist before the placement and idle-activity files inside it are
    // read.
    std::error_code error;
    std::filesystem::create_directories(data_dir, error);
    if (error)
        return fail(error.message());

    const std::filesystem::path preferences_path = data_dir / kPlacementFile;
    Placement placement = read_placement_file(preferences_path);
    const bool idle_enabled = read_idle_activity_enabled(data_dir / kIdleActivityFile);
    auto shell = std::make_shared<ShellState>(platform, preferences_path, placement, idle_enabled, std::move(steps));
    ShellState& s = *shell;
    platform::WindowSystem& windows = platform.windows;

    APP_TRY(windows.create_window(shell_window(kPetWindow, platform::kAppName, kPetWidth, kPetHeight)));
    // The hover panel and the reminder cards join the pet's page process. The panel's page is loaded
    // now: it must show 130 ms after the pointer rests on the pet, sooner than a page loads. The
    // cards' page loads when the first card comes up, which it reads as it starts; many days see no
    // card at all, and until then the page's script heap costs nothing.
    platform::WindowOptions hover = shell_window(kHoverWindow, "禾朔桌宠 · 活跃概览", 360, 548);
    platform::WindowOptions reminder = shell_window(kReminderWindow, "禾朔桌宠 · 日常陪伴", 360, 290);
    // Both windows join the pet window's page process.
    hover.shares_process_with = reminder.shares_process_with = std::string(kPetWindow);
    reminder.page_when_shown = true;
    APP_TRY(windows.create_window(hover));
    APP_TRY(windows.create_window(reminder));

    // One handler serves the four windows; it routes by label and leaves unknown windows alone.
    windows.set_event_handler([&s](const std::string& label, const platform::WindowEvent& event) {
        return handle_window_event(s, label, event);
    });
    // Session events are installed only when the main window exists.
    if (windows.has_window(kMainWindow))
        APP_TRY(platform.session.install([&s](platform::SessionEvent event) { handle_session_event(s, event); }));

    APP_TRY(place_pet_window(s, placement));
    if (placement.visible)
        APP_TRY(windows.show(kPetWindow));
    // The visibility is read back from the window rather than taken from the placement, and it
    // picks the tray item's first text.
    APP_ASSIGN_OR_RETURN(bool pet_visible, windows.is_visible(kPetWindow));

    platform::TrayOptions tray;
    tray.id = std::string(kTrayId);
    tray.tooltip = std::string(kTrayTooltip);
    // The tray shows the application's own icon; only a build without one gets the plain square.
    if (!windows.has_default_icon())
        tray.icon = plain_tray_icon();
    tray.items = {
        { std::string(kTogglePetItem), std::string(pet_visible ? kHidePetText : kShowPetText), true },
        { std::string(kControlPanelItem), std::string(kControlPanelText), true },
        { std::string(kQuitItem), std::string(kQuitText), true },
    };
    tray.menu_on_left_click = false;
    APP_TRY(platform.tray.create(
        tray, [&s](const platform::TrayIconEvent& event) { handle_tray_icon_event(s, event); },
        [&s](const std::string& item) { handle_tray_menu_event(s, item); }));

    // Always announces the pet's visibility once at start-up and stores the actual value in the
    // placement record.
    APP_TRY(sync_pet_visibility(s, true));
    if (start_timers)
        s.start_timers();
    return shell;
}

// The main window is created hidden and centered, with its page loaded only when it is first
// shown.
platform::WindowOptions main_window_options()
{
    platform::WindowOptions options;
    options.label = std::string(kMainWindow);
    options.page = "index.html";
    options.title = platform::kAppName;
    options.width = 1120;
    options.height = 820;
    options.min_width = 720;
    options.min_height = 620;
    options.visible = false;
    options.centered = true;
    options.page_when_shown = true;
    return options;
}

// Records the placement of a drag still under way and saves the window preferences before setting
// quitting; the caller requests the exit itself, as the tray's quit item does.
void quit_application(ShellState& shell)
{
    if (shell.dragging.load())
        (void)record_pet_placement(shell);
    (void)save_window_preferences(shell);
    shell.quitting.store(true);
}

// The section is checked before any window is touched, so an unknown section fails without showing
// the main window. The target is sent as a JSON string in the navigate event, and a failed send
// fails the call.
Result<void> open_main(ShellState& shell, const std::optional<std::string>& section)
{
    (void)post_activity_reset(shell);
    const std::string_view target = section ? std::string_view(*section) : kDefaultSection;
    if (!is_main_section(target))
        return fail(std::string(kUnknownSectionText));
    platform::WindowSystem& windows = shell.platform.windows;
    if (!windows.has_window(kMainWindow))
        return fail(std::string(poison_text::kShell));
    APP_TRY(windows.unminimize(kMainWindow));
    APP_TRY(windows.show(kMainWindow));
    APP_TRY(windows.set_focus(kMainWindow));

    std::string payload;
    {
        json::JsonWriter writer;
        writer.value(target);
        payload = std::move(writer).take();
    }
    APP_TRY(shell.platform.bridge.emit_all(event::kNavigate, payload));
    shell.emit(event::kStateChanged, "null");
    return {};
}

// Keeps the pet on screen before showing it. When show or hide fails, the record is synced without
// a forced event and the platform's error is returned; otherwise the new state is announced and
// saved, and the call still fails if the window did not end up in the requested state.
Result<void> set_pet_visible(ShellState& shell, bool visible)
{
    APP_TRY(post_activity_reset(shell));
    platform::WindowSystem& windows = shell.platform.windows;
    if (!windows.has_window(kPetWindow))
        return fail(std::string(poison_text::kShell));
    Result<void> changed;
    if (visible) {
        APP_TRY(keep_pet_on_screen(shell));
        changed = windows.show(kPetWindow);
    } else {
        changed = windows.hide(kPetWindow);
    }
    if (!changed) {
        (void)sync_pet_visibility(shell, false);
        return changed;
    }
    APP_ASSIGN_OR_RETURN(bool now_visible, sync_pet_visibility(shell, true));
    APP_TRY(save_window_preferences(shell));
    if (now_visible != visible)
        return fail(std::string(kPetToggleFailedText));
    return {};
}

// The window's actual visibility is the source of truth, and it is copied into the placement
// record. Answers that visibility.
Result<bool> sync_pet_visibility(ShellState& shell, bool always_emit)
{
    platform::WindowSystem& windows = shell.platform.windows;
    if (!windows.has_window(kPetWindow))
        return fail(std::string(poison_text::kShell));
    APP_ASSIGN_OR_RETURN(bool visible, windows.is_visible(kPetWindow));

    bool visibility_changed = false;
    {
        APP_ASSIGN_OR_RETURN(auto placement, shell.placement.lock());
        visibility_changed = placement->visible != visible;
        placement->visible = visible;
    }

    // Hiding the pet ends the hover panel too: its flags are cleared and its generation raised
    // whenever the visibility changed or any flag was set.
    if (!visible) {
        bool changed = false;
        bool was_pinned = false;
        {
            APP_ASSIGN_OR_RETURN(auto hover, shell.hover.lock());
            HoverRecord& h = *hover;
            was_pinned = h.pinned;
            changed = visibility_changed || h.pinned || h.pet || h.pet_focus || h.panel;
            if (changed) {
                ++h.generation;
                h.pinned = h.pet = h.pet_focus = h.panel = h.dismissed = false;
            }
        }
        bool hover_showing = false;
        // With nothing to clear, the hover window is still hidden if it happens to be showing.
        if (!changed && windows.has_window(kHoverWindow))
            hover_showing = windows.is_visible(kHoverWindow).value_or(false);
        if (changed || hover_showing)
            hide_hover_window(shell);
        // The pinned event goes out only when the pet has just been hidden or the panel was
        // pinned.
        if (visibility_changed || was_pinned)
            shell.emit(event::kHoverPinnedChanged, "false");
    }

    // A failure to set the tray text is only logged, after the events, and never fails the sync.
    Result<void> tray_text = shell.platform.tray.set_item_text(kTogglePetItem, visible ? kHidePetText : kShowPetText);

    if (always_emit || visibility_changed) {
        shell.emit(event::kPetVisibilityChanged, visible ? "true" : "false");
        // Only a real change of visibility marks the placement for saving.
        if (visibility_changed)
            mark_placement_dirty(shell);
    }
    if (!tray_text)
        std::cerr << kTrayTextFailedPrefix << tray_text.error() << '\n';
    return visible;
}

// Swaps in the new flags and compares each with its old value, so repeating the same flags changes
// nothing.
void apply_pet_window_state(ShellState& shell, const PetWindowFlags& flags)
{
    const bool old_3d = shell.character_3d.exchange(flags.character_3d);
    const bool old_reduce = shell.reduce_motion.exchange(flags.reduce_motion);
    const bool old_adopted = shell.adopted.exchange(flags.adopted);

    // Switching between 2D and 3D makes the presenter register and prepare again.
    if (old_3d != flags.character_3d) {
        if (auto presenter = shell.presenter.lock()) {
            (**presenter).registered = false;
            (**presenter).ready = false;
            (**presenter).prepare_pending.reset();
        }
        (void)post_activity_reset(shell);
    } else if ((flags.reduce_motion || !flags.adopted)
        && (old_reduce != flags.reduce_motion || old_adopted != flags.adopted)) {
        (void)post_activity_reset(shell);
    }

    if (shell.always_on_top.exchange(flags.always_on_top) != flags.always_on_top) {
        // Applies to the pet and hover windows only, and to each only if it exists.
        auto apply = [&shell, on_top = flags.always_on_top] {
            platform::WindowSystem& windows = shell.platform.windows;
            for (std::string_view label : { kPetWindow, kHoverWindow })
                if (windows.has_window(label))
                    (void)windows.set_always_on_top(label, on_top);
        };
        // A deferred command that saved new settings announces them from its task; the windows
        // themselves are changed on the main thread.
        if (shell.platform.main_thread.is_main_thread())
            apply();
        else
            (void)shell.platform.main_thread.post(std::move(apply));
    }
}

// Windows with other labels get the default decision.
platform::WindowEventDecision handle_window_event(
    ShellState& shell, const std::string& label, const platform::WindowEvent& event)
{
    const bool known = label == kMainWindow || label == kPetWindow || label == kHoverWindow || label == kReminderWindow;
    if (!known)
        return {};

    // While quitting, closes go through. Otherwise the main window is hidden, the pet hidden
    // through set_pet_visible, the hover panel dismissed and the reminder window closed, and the
    // close itself is prevented.
    if (std::holds_alternative<platform::window_event::CloseRequested>(event)) {
        if (shell.quitting.load())
            return {};
        if (label == kMainWindow)
            (void)shell.platform.windows.hide(kMainWindow);
        else if (label == kPetWindow)
            (void)set_pet_visible(shell, false);
        else if (label == kHoverWindow)
            on_hover_close(shell);
        else
            close_reminder_window(shell);
        return { .prevent_close = true };
    }
    if (std::holds_alternative<platform::window_event::Moved>(event)) {
        // Moves made while the pet is active are ignored, so the reminder and hover windows follow
        // only moves made outside an activity.
        if (label == kPetWindow && !shell.activity_active.load()) {
            if (shell.dragging.load())
                (void)record_pet_placement(shell);
            (void)place_reminder_window(shell);
            (void)place_hover_window(shell);
        }
        return {};
    }
    if (std::holds_alternative<platform::window_event::ScaleFactorChanged>(event)) {
        if (label == kPetWindow)
            on_pet_scale_changed(shell);
        return {};
    }
    // Gaining focus, in any of the four windows, triggers a state refresh.
    if (const auto* focus = std::get_if<platform::window_event::Focused>(&event); focus && focus->gained)
        shell.emit(event::kStateChanged, "null");
    return {};
}

void handle_second_launch(ShellState& shell, const std::vector<std::string>& args)
{
    // A second launch started with --autostart opens nothing; any other launch opens the main
    // window at the default section.
    if (std::find(args.begin(), args.end(), "--autostart") != args.end())
        return;
    (void)open_main(shell, std::string(kDefaultSection));
}

void handle_tray_icon_event(ShellState& shell, const platform::TrayIconEvent& event)
{
    // Only a left double-click opens the main window; every other click is ignored.
    if (event.kind == platform::TrayIconEvent::Kind::DoubleClick && event.button == platform::MouseButton::Left)
        (void)open_main(shell, std::string(kDefaultSection));
}

void handle_tray_menu_event(ShellState& shell, std::string_view item_id)
{
    if (item_id == kTogglePetItem) {
        // The toggle reads the window's actual visibility first, so it flips the real state even
        // when the record differs from it.
        if (Result<bool> visible = sync_pet_visibility(shell, false))
            (void)set_pet_visible(shell, !*visible);
    } else if (item_id == kControlPanelItem) {
        (void)open_main(shell, std::string(kDefaultSection));
    } else if (item_id == kQuitItem) {
        quit_application(shell);
        // The exit is requested only after quit_application has saved and set quitting, so the
        // close requests that follow are let through.
        shell.platform.main_thread.request_exit(0);
    }
}

void handle_session_event(ShellState& shell, platform::SessionEvent event)
{
    // Every one of these ends what the user unlocked, an unlock included: the protection locks
    // again and the watcher sets the session back to interactive at its next tick.
    (void)event;
    shell.session_interactive.store(false);
    reset_pet_activity(shell, true, true);
    if (shell.steps.lock_privacy)
        shell.steps.lock_privacy();
    if (shell.steps.reset_work_reminder_clock)
        shell.steps.reset_work_reminder_clock(shell.platform.clock.now_utc());
    // The work reminders already queued go too, and the reminder window closes with them.
    clear_work_reminder_queue(shell);
}

} // namespace app::shell
