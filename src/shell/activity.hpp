#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "base/result.hpp"
#include "platform_activity/pet_activity.hpp"
#include "shell/shell_state.hpp"

namespace app::shell {

// Texts of the presenter protocol.
inline constexpr char kRegisterNotPetText[] = "仅桌宠窗口可注册动作呈现";
inline constexpr char kReadyNotPetText[] = "仅桌宠窗口可确认动作";
inline constexpr char kHeartbeatNotPetText[] = "仅桌宠窗口可保持动作呈现";
inline constexpr char kUnregisterNotPetText[] = "仅桌宠窗口可注销动作呈现";
inline constexpr char kBadMovementScaleText[] = "角色步幅无效";
inline constexpr char kNot3dText[] = "当前角色不使用 3D 动作";
inline constexpr char kPrepareExpiredText[] = "动作准备请求已过期";
inline constexpr char kPresenterExpiredText[] = "角色呈现已过期";
inline constexpr char kRestoreWaitingText[] = "桌宠正在等待恢复停靠位置。";

// Pacing of the motion ticker, a timer of the main loop: quick ticks while the pet walks, slow ones at
// rest. A busy main loop delays the next tick rather than piling ticks up.
inline constexpr std::chrono::milliseconds kActiveTick { 33 };
inline constexpr std::chrono::milliseconds kRestTick { 500 };
// A heartbeat older than this makes a 3-D presenter count as gone; a prepare request unanswered
// for longer than this expires.
inline constexpr std::uint64_t kHeartbeatLimitMs = 3500;
inline constexpr std::uint64_t kPrepareLimitMs = 8000;

// Completes `record` (visibility, drag, presenter) and sends it to the pet page when it differs
// from the last one sent; the sequence counts the records sent.
void emit_pet_activity_changed(ShellState& shell, platform_activity::PetActivity record);

[[nodiscard]] platform_activity::PetActivity get_pet_activity(ShellState& shell);

// The presenter protocol of the 3-D character's page; `window` is the calling page's label.
[[nodiscard]] Result<std::uint64_t> register_companion(
    ShellState& shell, std::string_view window, double movement_scale);
[[nodiscard]] Result<void> companion_ready(
    ShellState& shell, std::string_view window, std::uint64_t generation, std::uint64_t ticket);
[[nodiscard]] Result<void> companion_heartbeat(ShellState& shell, std::string_view window, std::uint64_t generation);
[[nodiscard]] Result<void> unregister_companion(ShellState& shell, std::string_view window, std::uint64_t generation);

// Stops any wandering and publishes the rest record. With `restore` the pet goes back to where the
// walk began; with `restart_idle` the next walk waits the full idle pause from now.
void reset_pet_activity(ShellState& shell, bool restore, bool restart_idle);

// Puts the pet back to the pending restore point; false when none is pending. Fails (and keeps the
// point for the next tick) while the window is not yet there.
[[nodiscard]] Result<bool> restore_pet_position(ShellState& shell);

// One activity tick on the main thread, and the window step of one motion step.
void tick_pet_activity(ShellState& shell);
[[nodiscard]] Result<void> step_idle_activity(
    ShellState& shell, std::uint64_t now_ms, bool idle_valid, std::uint32_t idle_ms);

// One run of the motion ticker on the main thread: the activity tick, or false once quitting (the
// timer then ends).
bool motion_ticker_pass(ShellState& shell);

// The idle-wandering setting and its file.
[[nodiscard]] std::string get_idle_activity_settings(ShellState& shell);
[[nodiscard]] Result<std::string> save_idle_activity_on_main_thread(ShellState& shell, bool enabled);

} // namespace app::shell
