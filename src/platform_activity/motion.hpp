#pragma once

#include <cstdint>
#include <optional>

namespace app::platform_activity {

// Where the pet wanders. Coordinates are physical pixels of the window's top-left corner; speeds
// are logical pixels per second times `factor` (the monitor's scale), so the pet covers the same
// visual distance on every display.
struct MotionBounds {
    double factor = 1.0;
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t top = 0;
    std::int32_t bottom = 0;
};

enum class MotionStage : std::uint8_t { AlongBottom = 0, Dropping = 1, Still = 2 };
enum class MotionPhase : std::uint8_t { Walk = 1, Run = 2, Play = 3 };
// In the order of the activity names the pet page knows.
enum class MotionActivity : std::uint8_t { Rest = 0, Walk = 1, Run = 2, Play = 3 };

// The state one wandering step leaves for the next.
struct PetMotion {
    std::optional<std::uint64_t> last_tick_ms;
    std::optional<double> scale;
    std::int32_t start_x = 0;
    std::int32_t start_y = 0;
    double factor = 0;
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t top = 0;
    std::int32_t bottom = 0;
    double x = 0;
    double y = 0;
    std::uint64_t phase_elapsed_ms = 0;
    double speed = 0;
    std::int8_t direction = 0;
    MotionPhase phase = MotionPhase::Walk;
    MotionStage stage = MotionStage::Still;
    std::uint64_t next_idle_at_ms = 0;
};

struct MotionStep {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int8_t facing = 1;
    MotionActivity activity = MotionActivity::Rest;
    bool moving = false;
};

// Idle time before a walk, the longest gap between two steps that still counts as continuous, and
// the pause after an interruption.
inline constexpr std::uint32_t kIdleBeforeWanderMs = 180000;
inline constexpr std::uint64_t kLongestTickGapMs = 1500;
inline constexpr std::uint64_t kWanderPauseMs = 180000;

// Advances the motion by one step from `now_ms` (shell time). Inactive, or without a valid idle
// measurement of at least three minutes, it stops the motion and reports the start point. It moves
// no window and takes no lock.
MotionStep step_pet_motion(PetMotion& motion, std::uint64_t now_ms, bool idle_valid, std::uint32_t idle_ms, bool active,
    std::int32_t start_x, std::int32_t start_y, const MotionBounds& bounds);

// `a` + `b`, held at the largest value instead of wrapping.
[[nodiscard]] std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b);
// Rounds halves away from zero into the signed 32-bit range (not a number gives 0).
[[nodiscard]] std::int32_t round_to_i32(double value);

} // namespace app::platform_activity
