#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/poison_mutex.hpp"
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
inline constexpr std::string_view kTrayTooltip = "禾朔桌宠 · TOLVANE";
inline constexpr std::string_view kTogglePetItem = "toggle-pet";
inline constexpr std::string_view kControlPanelItem = "control-panel";
inline constexpr std::string_view kQuitItem = "quit";
inline constexpr std::string_view kHidePetText = "隐藏桌宠";
inline constexpr std::string_view kShowPetText = "显示桌宠";
inline constexpr std::string_view kControlPanelText = "控制面板";
inline constexpr std::string_view kQuitText = "退出";
// The plain square the tray shows when the application has no default window icon.
inline constexpr std::uint32_t kTrayIconSide = 32;
inline constexpr std::uint32_t kTrayIconRgba = 0xAE97DCFF;

// Texts of the shell's own refusals.
inline constexpr std::string_view kUnknownSectionText = "未知页面。";
inline constexpr std::string_view kPetToggleFailedText = "桌宠窗口状态未能切换，请重试。";
inline constexpr std::string_view kTrayTextFailedPrefix = "更新桌宠托盘菜单失败：";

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

// The part of the reminder cards the threads read; the cards themselves join it later.
struct ReminderRecord {
    std::uint64_t generation = 0;
};

// What the shell ticker hands the reminder cards at each evaluation: since when the desktop has
// been free for cards, the monotonic instant of the evaluation, and the card generation it read
// (so an evaluation overtaken by a change of the cards is dropped).
struct ReminderEvaluation {
    platform::WallTime desktop_free_since;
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
    // The ticker's reminder evaluation (care tasks and work reminders into cards); run on the
    // ticker's own thread, at most every 3 seconds.
    std::function<void(const ReminderEvaluation&)> evaluate_reminders;
    // Whether the application has a default window icon for the tray to use.
    std::function<bool()> has_default_window_icon;
};

// The desktop shell's one service object. Lock-free flags are single atomics the worker threads read
// without a lock; each record has its own lock, so no operation holds more than it needs. Where two
// locks nest, the placement lock is the inner one. No lock is held during a window operation or
// while an event is sent.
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
    std::atomic<bool> activity_tick_pending { false };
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

    // Starts the session watcher and the shell ticker. Called once, at the end of setup.
    void start_workers();
    // Raises `quitting` and waits for the workers to end (each at its next tick). The program never
    // needs it, since the workers stop on their own once quitting is raised; it lets a test or the
    // end of the process release the platform only after the workers let go of it.
    void join_workers();

    // Runs `body` on a short-lived thread of its own (the hover panel's delayed updates). Such
    // threads are joined with the workers, so none outlives the platform it posts to.
    void start_delay(std::function<void()> body);

private:
    std::mutex m_delays_mutex;
    std::vector<std::pair<std::thread, std::shared_ptr<std::atomic<bool>>>> m_delays;
    std::thread m_watcher;
    std::thread m_ticker;
    std::thread m_motion_ticker;
};

} // namespace app::shell
