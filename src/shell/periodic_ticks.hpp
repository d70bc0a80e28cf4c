#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "shell/shell_state.hpp"

namespace app::shell {

// The shell ticker and the session watcher each run every half second, as timers of the main loop
// (`ShellState::start_timers`); tests call their tick() directly with a fake clock.
inline constexpr std::chrono::milliseconds kWorkerTick { 500 };

// The shell ticker: ends a drag once the left button is up, pumps the work-reminder queue, and at
// most every 3 seconds has the reminder cards evaluated. Its start values are taken when it is
// built.
class ShellTicker {
public:
    explicit ShellTicker(ShellState& shell);

    // One tick; false once the shell is quitting (its timer then ends).
    bool tick();

    [[nodiscard]] platform::WallTime desktop_free_since() const { return m_desktop_free_since; }

private:
    ShellState& m_shell;
    platform::MonoTime m_last_evaluation;
    platform::WallTime m_previous_wall;
    platform::WallTime m_desktop_free_since;
};

// The session watcher: saves the placement 650 ms after its last change, follows the session's
// interactivity, locks the protection on a session loss or clock jump, announces every new privacy
// epoch, and at most every 10 seconds (or at once after a jump) checks the pet's visibility and the
// monitor list.
class SessionWatcher {
public:
    explicit SessionWatcher(ShellState& shell);

    bool tick();

private:
    ShellState& m_shell;
    platform::MonoTime m_last_display_check;
    platform::WallTime m_previous_wall;
    // Shared with the display checks it posts, which outlive the tick that posted them.
    std::shared_ptr<std::string> m_display_signature;
    bool m_was_interactive = true;
    std::uint64_t m_last_seen_epoch = 0;
};

// The monitor list as one text that changes whenever a monitor is added or removed or its name,
// size, position, work area or scale changes; empty when the list cannot be read.
[[nodiscard]] std::string display_signature(const platform::WindowSystem& windows);

} // namespace app::shell
