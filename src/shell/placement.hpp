#pragma once

#include <filesystem>
#include <string_view>

#include "base/json/record.hpp"
#include "base/result.hpp"
#include "shell/shell_state.hpp"

namespace app::shell {

const json::RecordDecl<Placement>& json_record(json::Tag<Placement>);

// The pet placement saved in "window-preferences.json"; a missing, unreadable or invalid file gives
// the default placement (bottom right of the chosen monitor's free area, shown).
[[nodiscard]] Placement read_placement_file(const std::filesystem::path& path);

// Whether idle wandering is allowed, from "idle-activity.json"; anything but a readable
// {"enabled": false} leaves it on.
[[nodiscard]] bool read_idle_activity_enabled(const std::filesystem::path& path);

// Writes the current placement whole to a ".json.tmp" sibling, which then replaces the file; one
// write at a time. Fails with the file system's text.
[[nodiscard]] Result<void> save_window_preferences(ShellState& shell);

// Puts the pet window where `placement` says. This is the simple default placement: the saved
// monitor when it is still there (same name and position), else the primary one, else the first;
// the position is the saved fractions of the free space of its work area. Keeping the pet on screen
// across monitor changes and the finer rules of dragging come with pet placement.
[[nodiscard]] Result<void> place_pet_window(ShellState& shell, const Placement& placement);

// Records where the pet window stands now as the placement (monitor and fractions), keeping
// `visible`, and marks it for the delayed save.
[[nodiscard]] Result<void> record_pet_placement(ShellState& shell);

// Notes that the placement changed and is to be saved by the session watcher.
void mark_placement_dirty(ShellState& shell);

} // namespace app::shell
