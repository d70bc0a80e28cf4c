#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.hpp"
#include "shell/shell_state.hpp"

namespace app::shell {

// The pet placement saved in "window-preferences.json"; a missing, unreadable or invalid file gives
// the default placement (bottom right of the chosen monitor's free area, shown).
[[nodiscard]] Placement read_placement_file(const std::filesystem::path& path);

// Whether idle wandering is allowed, from "idle-activity.json"; anything but a readable
// {"enabled": false} leaves it on.
[[nodiscard]] bool read_idle_activity_enabled(const std::filesystem::path& path);

// The placement file's text: one key per line in the record's order, two spaces of indent, the
// fractions in their shortest round-trip form ("1.0" for one), no newline after the closing brace.
[[nodiscard]] std::string write_placement_file_text(const Placement& placement);

// Writes `text` to the "<path>.tmp" sibling (private to the user, flushed to disk), then renames it
// over `path`. Fails with the file system's text; the old file stays until the rename.
[[nodiscard]] Result<void> write_preference_file(const std::filesystem::path& path, std::string_view text);

// Writes the current placement to the preferences file; one write of either preference file at a time.
[[nodiscard]] Result<void> save_window_preferences(ShellState& shell);

// The monitor a placement belongs to: of the monitors with the placement's name (or, for a
// placement without a name, those without one) the nearest to the saved position, the first on a
// tie; else the primary monitor, else the first; none without monitors.
[[nodiscard]] std::optional<platform::Monitor> choose_placement_monitor(ShellState& shell, const Placement& placement);

// Sizes the pet window for its monitor's scale and puts it at the placement's fractions of the
// free work area, then places the hover panel.
[[nodiscard]] Result<void> place_pet_window(ShellState& shell, const Placement& placement);

// Moves the pet fully into the work area it overlaps most (the later monitor on a tie), then
// places the hover panel. Without a pet window it does nothing.
[[nodiscard]] Result<void> keep_pet_on_screen(ShellState& shell);

// Records where the pet window stands now as the placement (monitor and fractions), keeping
// `visible`, and marks it for the delayed save.
[[nodiscard]] Result<void> record_pet_placement(ShellState& shell);

// Notes that the placement changed and is to be saved by the session watcher.
void mark_placement_dirty(ShellState& shell);

// The pet drag: the start calms the pet, drops the hover panel and hands the window to the system
// move; the end (posted by the shell ticker) runs once the left button is up and records the drop.
[[nodiscard]] Result<void> start_pet_drag(ShellState& shell);
void finish_pet_drag(ShellState& shell);

// Puts the pet back at the bottom right of the primary monitor, shows it and saves at once.
[[nodiscard]] Result<void> reset_pet_position(ShellState& shell);

} // namespace app::shell
