#include "shell/periodic_ticks.hpp"

#include "base/json/writer.hpp"
#include "base/time/rfc3339.hpp"
#include "shell/activity.hpp"
#include "shell/hover.hpp"
#include "shell/placement.hpp"
#include "shell/reminder_cards.hpp"
#include "shell/shell.hpp"

namespace app::shell {

namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr seconds kEvaluationInterval { 3 };
constexpr seconds kTickerJump { 8 };
constexpr seconds kWatcherJump { 3 };
constexpr milliseconds kPlacementSaveDelay { 650 };
constexpr seconds kDisplayCheckInterval { 10 };

// A reading earlier than the previous one, or more than `limit` later (exactly `limit` is no jump).
bool clock_jumped(platform::WallTime previous, platform::WallTime now, seconds limit)
{
    return now < previous || now - previous > limit;
}

// Posts `step` to the main thread; a post refused because the loop has ended is dropped. The ticks run
// on the main thread themselves, but hand their window work on as steps of its own: each then runs as
// a short step of the loop after the tick, and a tick stays the same whoever calls it.
template<typename Step> void post(ShellState& shell, Step step)
{
    (void)shell.platform.main_thread.post([&shell, step = std::move(step)] { step(shell); });
}

void write_rect(json::JsonWriter& w, std::int64_t x, std::int64_t y, std::uint64_t width, std::uint64_t height)
{
    w.begin_array();
    w.value(x);
    w.value(y);
    w.value(width);
    w.value(height);
    w.end_array();
}

} // namespace

std::string display_signature(const platform::WindowSystem& windows)
{
    Result<std::vector<platform::Monitor>> monitors = windows.monitors();
    if (!monitors)
        return {};
    json::JsonWriter w;
    w.begin_array();
    for (const platform::Monitor& m : *monitors) {
        w.begin_object();
        w.key("name");
        if (m.name)
            w.value(*m.name);
        else
            w.null();
        w.key("bounds");
        write_rect(w, m.position.x, m.position.y, m.size.width, m.size.height);
        w.key("workArea");
        write_rect(w, m.work_area.x, m.work_area.y, m.work_area.width, m.work_area.height);
        w.key("scale");
        w.value(m.scale);
        w.end_object();
    }
    w.end_array();
    return std::move(w).take();
}

ShellTicker::ShellTicker(ShellState& shell)
    : m_shell(shell)
    // Evaluated as if last done 4 seconds ago, so the first tick evaluates at once.
    , m_last_evaluation(shell.platform.clock.now_monotonic() - seconds(4))
    , m_previous_wall(shell.platform.clock.now_utc())
    , m_desktop_free_since(m_previous_wall)
{
}

bool ShellTicker::tick()
{
    ShellState& shell = m_shell;
    if (shell.quitting.load())
        return false;
    platform::Clock& clock = shell.platform.clock;

    const platform::WallTime wall = clock.now_utc();
    if (clock_jumped(m_previous_wall, wall, kTickerJump) || !reminder_window_allowed(shell))
        m_desktop_free_since = wall;
    m_previous_wall = wall;

    if (shell.dragging.load() && !shell.platform.input.left_button_down())
        post(shell, [](ShellState& s) { finish_pet_drag(s); });
    post(shell, [](ShellState& s) { pump_work_reminder_queue(s); });

    const platform::MonoTime now = clock.now_monotonic();
    if (now - m_last_evaluation < kEvaluationInterval)
        return true;
    m_last_evaluation = now;
    std::uint64_t generation = 0;
    {
        auto reminder = shell.reminder.lock();
        if (!reminder)
            return true;
        generation = (*reminder)->generation;
    }
    ReminderEvaluation evaluation;
    evaluation.generation = generation;
    evaluation.at = clock.now_monotonic();
    if (Result<TaskCardList> tasks = load_today_tasks_for_card(shell)) {
        // A task that came due while the desktop was busy (or before a clock jump) is never put up
        // afterwards: the user was not there to see it at its time.
        const Instant free_since = Instant::from_time_point(m_desktop_free_since);
        for (TaskCard& task : tasks->tasks) {
            Result<Instant> available = parse_rfc3339(task.available_at);
            if (!available || *available < free_since)
                task.reminder_eligible = false;
        }
        evaluation.tasks = std::move(*tasks);
    }
    if (shell.steps.tick_work_reminders)
        evaluation.work = shell.steps.tick_work_reminders(clock.now_utc(), reminder_window_allowed(shell));
    post(shell, [evaluation = std::move(evaluation)](ShellState& s) { evaluate_reminder_cards(s, evaluation); });
    return true;
}

SessionWatcher::SessionWatcher(ShellState& shell)
    : m_shell(shell)
    , m_last_display_check(shell.platform.clock.now_monotonic())
    , m_previous_wall(shell.platform.clock.now_utc())
    , m_display_signature(std::make_shared<std::string>(display_signature(shell.platform.windows)))
    , m_was_interactive(shell.platform.session.is_interactive())
{
}

bool SessionWatcher::tick()
{
    ShellState& shell = m_shell;
    if (shell.quitting.load())
        return false;
    platform::Clock& clock = shell.platform.clock;

    // The delayed placement save, once the last change is 650 ms old.
    bool saved = false;
    if (auto dirty = shell.placement_dirty_since.lock()) {
        std::optional<platform::MonoTime>& since = **dirty;
        if (since && clock.now_monotonic() - *since >= kPlacementSaveDelay) {
            since.reset();
            saved = true;
        }
    }
    if (saved) {
        post(shell, [](ShellState& s) { (void)keep_pet_on_screen(s); });
        (void)save_window_preferences(shell);
        std::optional<std::uint64_t> pinned_generation;
        if (auto hover = shell.hover.lock(); hover && (*hover)->pinned)
            pinned_generation = (*hover)->generation;
        if (pinned_generation)
            post(shell, [generation = *pinned_generation](ShellState& s) { (void)update_hover_window(s, generation); });
    }

    const platform::WallTime wall = clock.now_utc();
    const bool jump = clock_jumped(m_previous_wall, wall, kWatcherJump);
    m_previous_wall = wall;

    const bool interactive = shell.platform.session.is_interactive();
    shell.session_interactive.store(interactive);
    if ((m_was_interactive && !interactive) || jump) {
        if (shell.steps.lock_privacy)
            shell.steps.lock_privacy();
        if (shell.steps.reset_work_reminder_clock)
            shell.steps.reset_work_reminder_clock(clock.now_utc());
        post(shell, [](ShellState& s) {
            reset_pet_activity(s, true, true);
            clear_work_reminder_queue(s);
        });
    }
    m_was_interactive = interactive;

    if (shell.steps.privacy_status) {
        if (std::optional<PrivacyPoll> status = shell.steps.privacy_status();
            status && status->epoch != m_last_seen_epoch) {
            shell.emit(event::kPrivacyChanged, status->status_json);
            m_last_seen_epoch = status->epoch;
        }
    }

    const platform::MonoTime now = clock.now_monotonic();
    if (jump || now - m_last_display_check >= kDisplayCheckInterval) {
        // The signature is only ever touched on the main thread, where the watcher is built and runs.
        post(shell, [signature = m_display_signature, jump](ShellState& s) {
            (void)sync_pet_visibility(s, false);
            std::string current = display_signature(s.platform.windows);
            if (current != *signature || jump) {
                reset_pet_activity(s, true, true);
                (void)keep_pet_on_screen(s);
                s.emit(event::kStateChanged, "null");
            }
            *signature = std::move(current);
        });
        m_last_display_check = now;
    }
    return true;
}

} // namespace app::shell
