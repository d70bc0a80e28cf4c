#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/poison_mutex.hpp"
#include "base/result.hpp"
#include "base/time/instant.hpp"
#include "platform/clock.hpp"
#include "platform/platform.hpp"
#include "platform_activity/motion.hpp"
#include "platform_activity/pet_activity.hpp"

namespace app::shell {

// Window labels. "main" comes from the application configuration and exists, hidden, before the
// shell is set up; the shell builds the other three.
inline constexpr std::string_view kMainWindow = "main";
inline constexpr std::string_view kPetWindow = "pet";
inline constexpr std::string_view kHoverWindow = "hover";
inline constexpr std::string_view kReminderWindow = "reminder";

// Logical inner size of the pet window; a scale change resizes it to these times the new scale.
inline constexpr double kPetWidth = 180;
inline constexpr double kPetHeight = 210;

// Tray icon and its menu.
inline constexpr std::string_view kTrayId = "tolv-tray";
inline constexpr char kTrayTooltip[] = "禾朔桌宠 · TOLVANE";
inline constexpr std::string_view kTogglePetItem = "toggle-pet";
inline constexpr std::string_view kControlPanelItem = "control-panel";
inline constexpr std::string_view kQuitItem = "quit";
inline constexpr char kHidePetText[] = "隐藏桌宠";
inline constexpr char kShowPetText[] = "显示桌宠";
inline constexpr char kControlPanelText[] = "控制面板";
inline constexpr char kQuitText[] = "退出";
// The plain square the tray shows when the application has no default window icon.
inline constexpr std::uint32_t kTrayIconSide = 32;
inline constexpr std::uint32_t kTrayIconRgba = 0xAE97DCFF;

// Texts of the shell's own refusals.
inline constexpr char kUnknownSectionText[] = "未知页面。";
inline constexpr char kPetToggleFailedText[] = "桌宠窗口状态未能切换，请重试。";
inline constexpr char kTrayTextFailedPrefix[] = "更新桌宠托盘菜单失败：";

// Preference files in the data folder.
inline constexpr std::string_view kPlacementFile = "window-preferences.json";
inline constexpr std::string_view kIdleActivityFile = "idle-activity.json";

// The events the shell sends to the pages of every window.
namespace event {
inline constexpr std::string_view kStateChanged = "state_changed";
inline constexpr std::string_view kPrivacyChanged = "privacy_changed";
inline constexpr std::string_view kNavigate = "navigate";
inline constexpr std::string_view kPetVisibilityChanged = "pet_visibility_changed";
inline constexpr std::string_view kHoverPinnedChanged = "hover_pinned_changed";
// Sent to the pet window only.
inline constexpr std::string_view kPetActivityChanged = "pet_activity_changed";
} // namespace event

// Where the pet stands, relative to the free work area of a monitor, and whether it is shown.
struct Placement {
    std::optional<std::string> monitor;
    std::int32_t monitor_x = 0;
    std::int32_t monitor_y = 0;
    double x_fraction = 0.95;
    double y_fraction = 0.95;
    bool visible = true;

    friend bool operator==(const Placement&, const Placement&) = default;
};

struct HoverRecord {
    std::uint64_t generation = 0;
    bool pet = false;
    bool pet_focus = false;
    bool panel = false;
    bool pinned = false;
    bool dismissed = false;
};

struct PresenterRecord {
    std::optional<std::uint64_t> prepare_pending;
    std::uint64_t generation = 0;
    std::uint64_t ticket = 0;
    double movement_scale = 0;
    std::uint64_t heartbeat_ms = 0;
    bool registered = false;
    bool ready = false;
};

// The last position sample of a wandering pet, for its speed.
struct SpeedSample {
    std::uint64_t at_ms = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// The reminder window's cards: what the shell reads of the records behind them, and the record as
// the pages see it (`json`, written by the layer that owns the record).
struct TaskCard {
    std::string id;
    std::string status;
    bool enabled = false;
    bool reminder_eligible = false;
    std::string available_at; // RFC 3339 texts, as the task list carries them
    std::string expires_at;
    std::string json;

    friend bool operator==(const TaskCard&, const TaskCard&) = default;
};

// Today's care tasks as the cards see them.
struct TaskCardList {
    std::vector<TaskCard> tasks;
    bool reminders_allowed = false;
};

// A lunch or end-of-work reminder that has come due.
struct WorkCard {
    std::string id;
    Instant occurred_at;
    std::string kind;
    std::string json;

    friend bool operator==(const WorkCard&, const WorkCard&) = default;
};

// One of the user's own reminders, as delivered on a manual card or as listed now.
struct ManualCardReminder {
    std::string id;
    std::string status;
    std::uint64_t revision = 0;

    friend bool operator==(const ManualCardReminder&, const ManualCardReminder&) = default;
};

// A claimed batch of the user's own due reminders.
struct ManualCard {
    std::string id;
    std::uint64_t total_count = 0;
    std::vector<ManualCardReminder> reminders;
    std::string json;

    friend bool operator==(const ManualCard&, const ManualCard&) = default;
};

// What a reload of a shown manual card found: the delivery still valid, or else the user's
// reminders as they stand now (for the closing note).
struct ManualCardReload {
    std::optional<ManualCard> delivery;
    std::vector<ManualCardReminder> reminders;
};

// The closing note of a card that was dealt with elsewhere.
struct ReminderResolution {
    std::string kind;
    std::string title;
    std::string message;

    friend bool operator==(const ReminderResolution&, const ReminderResolution&) = default;
};

struct QueuedWorkCard {
    WorkCard card;
    platform::MonoTime occurred; // on the monotonic clock
};

// The reminder window's record. At most one of the three cards is held; a resolution only ever
// accompanies a held card. `generation` rises whenever a card is put up and whenever the cards are
// withdrawn, and the pages echo it back.
struct ReminderRecord {
    std::deque<QueuedWorkCard> work_queue;
    std::optional<TaskCard> task_card;
    std::optional<WorkCard> work_card;
    std::optional<ManualCard> manual_card;
    std::optional<ReminderResolution> resolution;
    std::optional<platform::MonoTime> card_shown_at;
    std::uint64_t generation = 0;
    // Whether the page reports the user working with the held card. Nothing in the shell acts on it;
    // it is kept for diagnosis and cleared with every change of card.
    bool interacting = false;

    [[nodiscard]] bool card_held() const { return task_card || work_card || manual_card; }
};

// What the shell ticker hands the reminder cards at each evaluation: the work reminder that came
// due, today's care tasks, the monotonic instant of the evaluation and the card generation it read
// (so an evaluation overtaken by a change of the cards is dropped).
struct ReminderEvaluation {
    std::optional<WorkCard> work;
    std::optional<TaskCardList> tasks;
    platform::MonoTime at;
    std::uint64_t generation = 0;
};

// The privacy protection's status as the session watcher polls it.
struct PrivacyPoll {
    std::uint64_t epoch = 0;
    std::string status_json;
};

// The steps of the layers above the shell that it runs: the command layer fills them at setup.
// An empty step does nothing (a poll step that is empty reports nothing).
struct ShellSteps {
    // Lock the privacy protection and tell every page.
    std::function<void()> lock_privacy;
    // Restart the lunch and end-of-work reminders' clock at the given instant.
    std::function<void(platform::WallTime)> reset_work_reminder_clock;
    // The current privacy status; none when it cannot be read.
    std::function<std::optional<PrivacyPoll>()> privacy_status;
    // The stores behind the reminder cards. Each takes and releases the lock of its store itself, so
    // the shell never holds one of its own locks while a step runs. Where a step is empty the cards
    // it feeds never come up.
    //
    // Today's care tasks; fails with "本地存档暂时不可用。" on a poisoned store or the store's text.
    std::function<Result<TaskCardList>()> load_today_tasks;
    // Records that the task's card was shown; whether it was marked.
    std::function<Result<bool>(std::string_view task_id, platform::WallTime now)> mark_task_reminded;
    // The work-reminder evaluation of the ticker (today's work day and the reminders' clock); any
    // failure yields no reminder.
    std::function<std::optional<WorkCard>(platform::WallTime now, bool window_allowed)> tick_work_reminders;
    // The two work-reminder switches: lunch, end of work.
    std::function<Result<std::pair<bool, bool>>()> load_work_reminder_switches;
    // Records the work reminder as shown; false when it was recorded before.
    std::function<Result<bool>(std::string_view id, platform::WallTime now)> mark_work_reminder_presented;
    // Claims the user's due reminders for a manual card (none before adoption or when nothing is due).
    std::function<Result<std::optional<ManualCard>>(platform::WallTime now)> claim_manual_delivery;
    // Reloads a shown manual card; fails with the shell's text on a poisoned store.
    std::function<Result<ManualCardReload>(std::string_view delivery_id, platform::WallTime now)>
        reload_manual_delivery;
    // Hands a claim back; failures are dropped.
    std::function<void(std::string_view delivery_id)> release_manual_delivery;
    // Confirms that the delivery was shown; whether any reminder was marked.
    std::function<Result<bool>(std::string_view delivery_id, platform::WallTime now)> ack_manual_delivery;
};

// The desktop shell's one service object. Its periodic work and its delays run as timers of the main
// loop (see `run_after`), so the shell has no thread of its own; commands that run on the runtime's
// pools still reach it, which is why the flags are atomics and each record has its own lock, so no
// operation holds more than it needs. Where two locks nest, the placement lock is the inner one. No
// lock is held during a window operation or while an event is sent.
class ShellState {
public:
    ShellState(platform::Platform platform, std::filesystem::path preferences_path, Placement placement,
        bool idle_activity_enabled, ShellSteps steps);
    ~ShellState();
    ShellState(const ShellState&) = delete;
    ShellState& operator=(const ShellState&) = delete;

    platform::Platform platform;
    const std::filesystem::path preferences_path;
    const platform::MonoTime created_at;
    ShellSteps steps;

    std::atomic<bool> activity_active { false };
    std::atomic<bool> session_interactive { true };
    std::atomic<bool> idle_activity_enabled { true };
    std::atomic<bool> reduce_motion { false };
    std::atomic<bool> adopted { false };
    std::atomic<bool> character_3d { false };
    std::atomic<bool> dragging { false };
    std::atomic<bool> always_on_top { true };
    std::atomic<bool> quitting { false };

    PoisonMutex<PresenterRecord> presenter { poison_text::kShell };
    PoisonMutex<HoverRecord> hover { poison_text::kShell };
    PoisonMutex<ReminderRecord> reminder { poison_text::kShell };
    PoisonMutex<Placement> placement;
    PoisonMutex<std::optional<platform::MonoTime>> placement_dirty_since { poison_text::kShell };
    PoisonMutex<> preferences_write_lock { poison_text::kShell };
    PoisonMutex<platform_activity::PetActivity> last_pet_activity { poison_text::kShell };
    PoisonMutex<platform_activity::PetMotion> motion { poison_text::kShell };
    PoisonMutex<std::optional<platform::PhysPoint>> restore_position { poison_text::kShell };
    PoisonMutex<std::optional<SpeedSample>> speed_sample { poison_text::kShell };

    // Milliseconds on the monotonic clock since the state was built.
    [[nodiscard]] std::uint64_t shell_ms() const;

    // Sends an event to every window; a failure to send is dropped.
    void emit(std::string_view event, std::string_view payload_json);

    // Starts the periodic work on the main loop: the session watcher and the shell ticker every
    // `kWorkerTick`, the motion ticker at the pace of the pet. Called once, at the end of setup, on the
    // main thread.
    void start_timers();
    // Raises `quitting` and cancels every timer still waiting, so that none runs after the platform
    // or the shell is gone; later `run_after` calls do nothing. The periodic timers also end by
    // themselves at their next run once quitting is raised. Call it on the main thread (the
    // destructor does), where no timer can be running at the same time.
    void stop_timers();

    // Runs `body` on the main thread once `delay` has passed: a timer of the main loop, cancelled by
    // `stop_timers`. From any thread.
    void run_after(std::chrono::milliseconds delay, std::function<void()> body);
    // Runs `tick` on the main thread every `interval()` (read anew after each run), first after one
    // interval, until it returns false.
    void repeat(std::function<std::chrono::milliseconds()> interval, std::function<bool()> tick);

private:
    std::mutex m_timers_mutex;
    std::set<platform::TimerId> m_timers; // posted, not yet run or cancelled
    bool m_timers_stopped = false;
};

} // namespace app::shell
