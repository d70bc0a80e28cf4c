#pragma once

#include <cstdint>
#include <string_view>

#include "base/result.hpp"
#include "shell/shell_state.hpp"

namespace app::shell {

inline constexpr char kUnknownHoverSourceText[] = "未知悬浮来源。";
inline constexpr char kHoverStillShownText[] = "信息卡暂未收起，请再试一次。";

// A report is acted on after a short pause, and only if nothing newer came in between, so a quick
// leave-and-return never flickers the panel.
inline constexpr std::chrono::milliseconds kHoverShowDelay { 130 };
inline constexpr std::chrono::milliseconds kHoverHideDelay { 350 };

// The pages' pointer and focus reports ("pet", "pet-focus", "hover"). An accepted report steps the
// hover generation and has the panel re-evaluated after the delay, by a timer of the main loop; a
// focus or panel report after the user closed the panel is ignored.
[[nodiscard]] Result<void> set_hover_active(ShellState& shell, bool active, std::string_view source);

// Shows or hides the panel when `generation` is still current; a held reminder card keeps it hidden.
[[nodiscard]] Result<void> update_hover_window(ShellState& shell, std::uint64_t generation);

// Sizes the panel for the pet's monitor and puts it beside the pet: to the left, or to the right
// when the left has no room, bottom edges aligned, kept inside the work area.
[[nodiscard]] Result<void> place_hover_window(ShellState& shell);

// Hides the panel and makes it non-focusable; failures and a missing panel are ignored.
void hide_hover_window(ShellState& shell);
// The same, but every failure (and a panel that stays visible) is reported.
[[nodiscard]] Result<void> hide_hover_window_checked(ShellState& shell);

// The main-thread bodies of pinning and closing the panel; both announce the pin.
[[nodiscard]] Result<void> pin_hover_on_main_thread(ShellState& shell, bool pinned);
[[nodiscard]] Result<void> close_hover_on_main_thread(ShellState& shell);

} // namespace app::shell
