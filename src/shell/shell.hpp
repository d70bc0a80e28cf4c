#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "platform/platform.hpp"
#include "shell/reminder_cards.hpp"
#include "shell/shell_state.hpp"

namespace app::shell {

// Builds the desktop shell once, on the main thread, after the three databases are open: reads the
// two preference files in `data_dir` (missing or invalid ones give their defaults), builds the pet,
// hover and reminder windows, watches the four windows and the session, places the pet and shows it
// unless it was saved hidden, builds the tray, announces the pet's visibility and starts the periodic
// timers (unless `start_timers` is false, for hosts whose tests move the clock and run the ticks by
// hand). Fails with the first failing step's text; what was built stays.
[[nodiscard]] Result<std::shared_ptr<ShellState>> setup_desktop_shell(
    platform::Platform platform, const std::filesystem::path& data_dir, ShellSteps steps, bool start_timers = true);

// The main window as the application's configuration describes it: the embedded page, hidden,
// centred, decorated and resizable.
[[nodiscard]] platform::WindowOptions main_window_options();

// The shell's part of quitting: records the placement of a drag in progress, saves the placement
// (failures ignored) and raises `quitting`, after which close requests go through and the periodic
// timers stop at their next run. The caller then asks the application to exit with 0.
void quit_application(ShellState& shell);

// Brings the main window up on `section` (none: "dashboard"), then `navigate` and `state_changed`.
[[nodiscard]] Result<void> open_main(ShellState& shell, const std::optional<std::string>& section);

// Shows or hides the pet and saves the placement; fails when the window ends up otherwise.
[[nodiscard]] Result<void> set_pet_visible(ShellState& shell, bool visible);

// Brings `placement.visible`, the hover panel and the tray text in line with the pet window's own
// visibility and announces it (always, or only when it changed). Returns the visibility.
[[nodiscard]] Result<bool> sync_pet_visibility(ShellState& shell, bool always_emit);

// The snapshot's display settings as the shell applies them.
struct PetWindowFlags {
    bool always_on_top = true;
    bool reduce_motion = false;
    bool adopted = false;
    bool character_3d = false;
};
void apply_pet_window_state(ShellState& shell, const PetWindowFlags& flags);

// Handlers of the window system, the tray and the single-instance guard. They ignore every failure.
platform::WindowEventDecision handle_window_event(
    ShellState& shell, const std::string& label, const platform::WindowEvent& event);
void handle_second_launch(ShellState& shell, const std::vector<std::string>& args);
void handle_tray_icon_event(ShellState& shell, const platform::TrayIconEvent& event);
void handle_tray_menu_event(ShellState& shell, std::string_view item_id);

// The reaction to a lock, unlock, log-off or disconnect of the session and to the machine suspending
// or resuming: the session counts as not interactive until the watcher sees otherwise, the pet calms
// down, the privacy protection locks, the work-reminder clock restarts and the cards are cleared.
void handle_session_event(ShellState& shell, platform::SessionEvent event);

} // namespace app::shell
