/*
 * Drives the pet window's idle wandering. Each ticker pass runs tick_pet_activity, which first
 * finishes any pending position restore and then asks wandering_allowed whether anything blocks a
 * walk. For a registered 3D page it runs a ready handshake before step_idle_activity advances the
 * motion model and moves the window. The page registers for a generation, answers the ticket
 * issued by the tick with companion_ready and keeps its registration alive with heartbeats; calls
 * carrying an older generation never change the current registration. All state sits in
 * ShellState's locked members, and emit_pet_activity_changed sends a record only when it differs
 * from the last one sent.
 */
#include "shell/activity.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "shell/hover.hpp"
#include "shell/placement.hpp"
#include "shell/reminder_cards.hpp"
#include "shell/window_math.hpp"

namespace app::shell {

namespace {

using platform_activity::MotionBounds;
using platform_activity::MotionStage;
using platform_activity::PetActivity;
using platform_activity::PetMotion;

// Idle readings from this value up are taken as unknown rather than as idle time (see
// tick_pet_activity).
constexpr std::uint32_t kIdleUnknownFrom = 0x80000000u;

PetActivity rest_record()
{
    return PetActivity {};
}

// A shown window blocks wandering; a query that fails counts as shown, so an unknown state never
// lets the pet walk off under a window.
bool window_shown(const platform::WindowSystem& windows, std::string_view label)
{
    if (!windows.has_window(label))
        return false;
    Result<bool> visible = windows.is_visible(label);
    return !visible || *visible;
}

// Advances the motion model as inactive: this stops a walk, keeps the tick bookkeeping and, after a
// stalled gap, postpones the next walk.
void advance_inactive(ShellState& shell, std::uint64_t now, bool idle_valid, std::uint32_t idle)
{
    // The bounds are rebuilt from the model's own stored fields and the stored start point is
    // passed back, so no window query is needed. Moving is false, and a motion lock that cannot be
    // taken skips the step.
    if (auto motion = shell.motion.lock()) {
        PetMotion& m = **motion;
        const MotionBounds bounds { m.factor, m.left, m.right, m.top, m.bottom };
        (void)platform_activity::step_pet_motion(m, now, idle_valid, idle, false, m.start_x, m.start_y, bounds);
    }
}

// Every check must pass, and a lock that cannot be taken or a failed query answers no. A main
// window that is shown but minimized does not block a walk. The idle threshold is checked last.
bool wandering_allowed(ShellState& shell, std::uint64_t now, bool idle_valid, std::uint32_t idle)
{
    if (!shell.idle_activity_enabled.load() || !shell.adopted.load())
        return false;
    if (shell.character_3d.load()) {
        auto presenter = shell.presenter.lock();
        if (!presenter)
            return false;
        const PresenterRecord& p = **presenter;
        // A heartbeat stamped after `now` counts as age 0 instead of wrapping the unsigned
        // subtraction.
        const std::uint64_t age = now > p.heartbeat_ms ? now - p.heartbeat_ms : 0;
        if (!p.registered || age > kHeartbeatLimitMs)
            return false;
    }
    if (shell.reduce_motion.load() || !shell.session_interactive.load() || shell.quitting.load()
        || shell.dragging.load())
        return false;
    {
        auto placement = shell.placement.lock();
        if (!placement || !(*placement)->visible)
            return false;
    }
    if (Result<bool> card = reminder_card_held(shell); !card || *card)
        return false;
    {
        auto hover = shell.hover.lock();
        if (!hover || (*hover)->pinned || (*hover)->pet || (*hover)->panel)
            return false;
    }
    const platform::WindowSystem& windows = shell.platform.windows;
    if (window_shown(windows, kMainWindow)) {
        Result<bool> minimized = windows.is_minimized(kMainWindow);
        if (!minimized || !*minimized)
            return false;
    }
    if (window_shown(windows, kHoverWindow) || window_shown(windows, kReminderWindow))
        return false;
    return idle_valid && idle >= platform_activity::kIdleBeforeWanderMs;
}

enum class PresenterAnswer { Proceed, Waiting, Expired };

// A page that is not registered, or is already ready, proceeds without a handshake. The first call
// issues a new ticket and stamps the preparation time. Later calls wait until companion_ready
// clears the pending stamp, or until kPrepareLimitMs passes, which gives Expired. Expired clears
// the stamp, so a later pass issues a fresh ticket.
PresenterAnswer await_presenter_ready(PresenterRecord& p, std::uint64_t now)
{
    if (!p.registered || p.ready)
        return PresenterAnswer::Proceed;
    if (p.prepare_pending) {
        const std::uint64_t age = now > *p.prepare_pending ? now - *p.prepare_pending : 0;
        if (age > kPrepareLimitMs) {
            p.ready = false;
            p.prepare_pending.reset();
            return PresenterAnswer::Expired;
        }
        return PresenterAnswer::Waiting;
    }
    ++p.ticket;
    p.prepare_pending = now;
    return PresenterAnswer::Waiting;
}

} // namespace

// Visibility, dragging and the presenter's preparing flag, generation and ticket are filled in
// here, whatever the caller set. This is how a waiting page learns the ticket it must answer.
// activity_active is stored even when nothing is sent.
void emit_pet_activity_changed(ShellState& shell, PetActivity record)
{
    const platform::WindowSystem& windows = shell.platform.windows;
    bool pet_shown = false;
    if (windows.has_window(kPetWindow)) {
        Result<bool> visible = windows.is_visible(kPetWindow);
        pet_shown = visible && *visible;
    }
    record.visible = shell.session_interactive.load() && pet_shown;
    record.dragging = shell.dragging.load();
    if (auto presenter = shell.presenter.lock()) {
        record.preparing = (*presenter)->prepare_pending.has_value();
        record.generation = (*presenter)->generation;
        record.ticket = (*presenter)->ticket;
    }
    shell.activity_active.store(record.active);
    std::string payload;
    {
        auto last = shell.last_pet_activity.lock();
        // The sequence rises only for records that differ, and a last-record lock that cannot be
        // taken sends nothing. The event is emitted after this lock is released.
        if (!last || !platform_activity::differs(**last, record))
            return;
        record.sequence = (*last)->sequence + 1;
        **last = record;
        payload = platform_activity::write_pet_activity(record);
    }
    (void)shell.platform.bridge.emit_to(kPetWindow, event::kPetActivityChanged, payload);
}

PetActivity get_pet_activity(ShellState& shell)
{
    auto last = shell.last_pet_activity.lock();
    // A lock that cannot be taken reports the resting record.
    return last ? **last : rest_record();
}

// The scale must lie in 0.1 to 1, and a NaN scale is refused. Raising the generation makes ready
// and heartbeat calls from an older page fail. Clearing ready and pending makes the next tick ask
// this page for a fresh preparation. The caller passes the returned generation back in later
// calls.
Result<std::uint64_t> register_companion(ShellState& shell, std::string_view window, double movement_scale)
{
    if (window != kPetWindow)
        return fail(std::string(kRegisterNotPetText));
    if (!std::isfinite(movement_scale) || movement_scale < 0.1 || movement_scale > 1)
        return fail(std::string(kBadMovementScaleText));
    if (!shell.character_3d.load())
        return fail(std::string(kNot3dText));
    const std::uint64_t now = shell.shell_ms();
    APP_ASSIGN_OR_RETURN(auto presenter, shell.presenter.lock());
    PresenterRecord& p = *presenter;
    p.movement_scale = movement_scale;
    p.heartbeat_ms = now;
    ++p.generation;
    p.registered = true;
    p.ready = false;
    p.prepare_pending.reset();
    return p.generation;
}

Result<void> companion_ready(ShellState& shell, std::string_view window, std::uint64_t generation, std::uint64_t ticket)
{
    if (window != kPetWindow)
        return fail(std::string(kReadyNotPetText));
    APP_ASSIGN_OR_RETURN(auto presenter, shell.presenter.lock());
    PresenterRecord& p = *presenter;
    // The answer counts only for the current generation and the ticket still outstanding. After an
    // expiry the pending stamp is gone, so a late answer fails.
    if (!p.registered || p.generation != generation || p.ticket != ticket || !p.prepare_pending)
        return fail(std::string(kPrepareExpiredText));
    p.ready = true;
    p.prepare_pending.reset();
    return {};
}

Result<void> companion_heartbeat(ShellState& shell, std::string_view window, std::uint64_t generation)
{
    if (window != kPetWindow)
        return fail(std::string(kHeartbeatNotPetText));
    const std::uint64_t now = shell.shell_ms();
    APP_ASSIGN_OR_RETURN(auto presenter, shell.presenter.lock());
    if (!presenter->registered || presenter->generation != generation)
        return fail(std::string(kPresenterExpiredText));
    // wandering_allowed denies 3D wandering once this stamp is older than kHeartbeatLimitMs.
    presenter->heartbeat_ms = now;
    return {};
}

Result<void> unregister_companion(ShellState& shell, std::string_view window, std::uint64_t generation)
{
    if (window != kPetWindow)
        return fail(std::string(kUnregisterNotPetText));
    APP_ASSIGN_OR_RETURN(auto presenter, shell.presenter.lock());
    // An older page going away must not end the registration of the page that replaced it.
    if (presenter->generation == generation) {
        presenter->registered = false;
        presenter->ready = false;
        presenter->prepare_pending.reset();
    }
    return {};
}

// Readiness is cleared, so the next walk needs a new handshake, and the speed sample is dropped.
// With restart_idle, the next idle walk is pushed kWanderPauseMs past now.
void reset_pet_activity(ShellState& shell, bool restore, bool restart_idle)
{
    const std::uint64_t now = shell.shell_ms();
    if (auto presenter = shell.presenter.lock()) {
        (*presenter)->ready = false;
        (*presenter)->prepare_pending.reset();
    }
    if (auto sample = shell.speed_sample.lock())
        (*sample)->reset();
    bool in_progress = false;
    platform::PhysPoint start;
    if (auto motion = shell.motion.lock()) {
        PetMotion& m = **motion;
        if (restart_idle) {
            m.next_idle_at_ms = platform_activity::saturating_add(now, platform_activity::kWanderPauseMs);
            m.last_tick_ms = now;
        }
        in_progress = m.stage != MotionStage::Still;
        start = { m.start_x, m.start_y };
        m.stage = MotionStage::Still;
    }
    emit_pet_activity_changed(shell, rest_record());
    // When restore is false, any pending point is dropped. When restore is true and a walk was
    // under way, its start becomes the point to return to; otherwise an earlier pending point is
    // kept.
    if (auto point = shell.restore_position.lock()) {
        if (!restore)
            (*point)->reset();
        else if (in_progress)
            **point = start;
    }
    if (restore)
        (void)restore_pet_position(shell);
}

// Each coordinate goes through clamp_into with the chosen monitor's work area and the window size.
// It returns false when no point is pending.
Result<bool> restore_pet_position(ShellState& shell)
{
    std::optional<platform::PhysPoint> pending;
    {
        APP_ASSIGN_OR_RETURN(auto point, shell.restore_position.lock());
        pending = *point;
    }
    if (!pending)
        return false;
    Placement placement;
    {
        APP_ASSIGN_OR_RETURN(auto stored, shell.placement.lock());
        placement = *stored;
    }
    platform::WindowSystem& windows = shell.platform.windows;
    if (!windows.has_window(kPetWindow))
        return fail(std::string(poison_text::kShell));
    const std::optional<platform::Monitor> monitor = choose_placement_monitor(shell, placement);
    if (!monitor)
        return fail(std::string(poison_text::kShell));
    APP_ASSIGN_OR_RETURN(platform::PhysSize size, windows.outer_size(kPetWindow));
    const platform::PhysRect& area = monitor->work_area;
    const platform::PhysPoint target { clamp_into(pending->x, area.x, area.width, size.width),
        clamp_into(pending->y, area.y, area.height, size.height) };
    APP_TRY(windows.set_outer_position(kPetWindow, target));
    APP_ASSIGN_OR_RETURN(platform::PhysPoint now_at, windows.outer_position(kPetWindow));
    // The window is not yet where it was sent, so the point stays pending and the next tick tries
    // again.
    if (now_at != target)
        return fail(std::string(kRestoreWaitingText));
    {
        APP_ASSIGN_OR_RETURN(auto point, shell.restore_position.lock());
        // A newer walk may have left a newer point meanwhile; that one still has to be honoured.
        if (*point == pending)
            point->reset();
    }
    return true;
}

void tick_pet_activity(ShellState& shell)
{
    const std::uint64_t now = shell.shell_ms();
    bool restore_pending = true;
    if (auto point = shell.restore_position.lock())
        restore_pending = (*point)->has_value();
    // A pending restore takes priority: no walk starts until the window is back.
    if (restore_pending) {
        (void)restore_pet_position(shell);
        advance_inactive(shell, now, false, 0);
        return;
    }

    const std::optional<std::uint32_t> measured = shell.platform.input.idle_ms();
    // Example: a missing reading, or one at or above kIdleUnknownFrom, gives idle_valid false and
    // idle 0.
    const bool idle_valid = measured && *measured < kIdleUnknownFrom;
    const std::uint32_t idle = idle_valid ? *measured : 0;

    if (!wandering_allowed(shell, now, idle_valid, idle)) {
        // The window is put back without postponing the idle timer, and the model is still
        // advanced so its tick bookkeeping stays current.
        reset_pet_activity(shell, true, false);
        advance_inactive(shell, now, idle_valid, idle);
        return;
    }

    PresenterAnswer answer = PresenterAnswer::Proceed;
    {
        auto presenter = shell.presenter.lock();
        if (!presenter) {
            reset_pet_activity(shell, true, true);
            return;
        }
        answer = await_presenter_ready(**presenter, now);
    }
    switch (answer) {
    case PresenterAnswer::Proceed:
        if (!step_idle_activity(shell, now, idle_valid, idle))
            reset_pet_activity(shell, true, true);
        break;
    case PresenterAnswer::Waiting:
        advance_inactive(shell, now, idle_valid, idle);
        // The resting record also carries preparing = true and the new ticket, which the page
        // answers with companion_ready.
        emit_pet_activity_changed(shell, rest_record());
        break;
    case PresenterAnswer::Expired:
        reset_pet_activity(shell, true, true);
        break;
    }
}

Result<void> step_idle_activity(ShellState& shell, std::uint64_t now, bool idle_valid, std::uint32_t idle)
{
    platform::WindowSystem& windows = shell.platform.windows;
    if (!windows.has_window(kPetWindow))
        return fail(std::string(poison_text::kShell));
    APP_ASSIGN_OR_RETURN(bool pet_visible, windows.is_visible(kPetWindow));
    if (!pet_visible) {
        reset_pet_activity(shell, true, false);
        return {};
    }
    APP_ASSIGN_OR_RETURN(std::optional<platform::Monitor> monitor, windows.current_monitor(kPetWindow));
    if (!monitor)
        return fail(std::string(poison_text::kShell));
    APP_ASSIGN_OR_RETURN(platform::PhysPoint origin, windows.outer_position(kPetWindow));
    APP_ASSIGN_OR_RETURN(platform::PhysSize size, windows.outer_size(kPetWindow));
    const platform::PhysRect& area = monitor->work_area;
    // The right bound is the last x at which the window still fits. Example: area x 0, width 1920,
    // window width 200 give 1720. A window as wide as the area or wider gives right equal to left.
    const MotionBounds bounds { monitor->scale, area.x,
        saturate(std::int64_t { area.x } + (area.width > size.width ? area.width - size.width : 0)), area.y,
        saturate(std::int64_t { area.y } + (area.height > size.height ? area.height - size.height : 0)) };

    double scale = 1.0;
    if (auto presenter = shell.presenter.lock(); presenter && (*presenter)->registered)
        scale = (*presenter)->movement_scale;
    // The scale is 1.0 when no page is registered. A stored scale outside 0.1 to 1 is clamped, and
    // a non-finite one becomes 1.0.
    scale = std::isfinite(scale) ? std::clamp(scale, 0.1, 1.0) : 1.0;

    platform_activity::MotionStep step;
    {
        APP_ASSIGN_OR_RETURN(auto motion, shell.motion.lock());
        PetMotion& m = *motion;
        m.scale = scale;
        const bool in_progress = m.stage != MotionStage::Still;
        // A walk keeps the start point it began from; a new walk starts from where the window
        // stands now.
        const platform::PhysPoint start = in_progress ? platform::PhysPoint { m.start_x, m.start_y } : origin;
        step = platform_activity::step_pet_motion(m, now, idle_valid, idle, true, start.x, start.y, bounds);
    }

    double speed = 0;
    if (auto sample = shell.speed_sample.lock()) {
        if (**sample) {
            const SpeedSample& last = ***sample;
            const double dx = std::abs(static_cast<double>(step.x) - static_cast<double>(last.x));
            const std::uint64_t dt = now > last.at_ms ? now - last.at_ms : 0;
            // Horizontal speed is in monitor-scaled pixels per second. Example: dx 30 at scale 1.5
            // over 100 ms gives 20 / 0.1 = 200. A gap of 0 ms counts as 1 ms.
            speed = dx / monitor->scale / (static_cast<double>(std::max<std::uint64_t>(dt, 1)) / 1000.0);
        }
        **sample = SpeedSample { now, step.x, step.y };
    }

    PetActivity record;
    record.activity = std::string(platform_activity::activity_name(step.activity));
    record.facing = step.facing;
    record.active = step.moving;
    record.speed = speed;
    emit_pet_activity_changed(shell, record);

    const platform::PhysPoint target { step.x, step.y };
    // The window is only moved when the step's point differs from its current position.
    if (target == origin)
        return {};
    if (step.moving)
        return windows.set_outer_position(kPetWindow, target);
    // A step that ends away from the current position goes through restore_pet_position. That
    // clamps the point to the work area and keeps it pending until the window is confirmed there.
    if (auto point = shell.restore_position.lock())
        **point = target;
    APP_TRY(restore_pet_position(shell));
    return {};
}

bool motion_ticker_pass(ShellState& shell)
{
    // Returns false once quitting, so the caller's loop can stop.
    if (shell.quitting.load())
        return false;
    tick_pet_activity(shell);
    return true;
}

std::string get_idle_activity_settings(ShellState& shell)
{
    return platform_activity::write_idle_activity_status(shell.idle_activity_enabled.load());
}

Result<std::string> save_idle_activity_on_main_thread(ShellState& shell, bool enabled)
{
    {
        // The file is written under the preferences write lock. The flag changes only after the
        // write succeeded, so a failed write leaves the setting as it was.
        APP_ASSIGN_OR_RETURN(auto write_guard, shell.preferences_write_lock.lock());
        const std::filesystem::path path = shell.preferences_path.parent_path() / kIdleActivityFile;
        APP_TRY(write_preference_file(path, enabled ? R"({"enabled":true})" : R"({"enabled":false})"));
    }
    shell.idle_activity_enabled.store(enabled);
    // Any walk is stopped, the window is put back and the next walk is postponed.
    reset_pet_activity(shell, true, true);
    return platform_activity::write_idle_activity_status(enabled);
}

} // namespace app::shell
