/*
 * Advances the wandering pet one tick at a time from a PetMotion the caller keeps. A stalled or
 * backwards clock, lost activity, or idleness under three minutes stops it. Otherwise the first
 * tick records the start point and bounds, and the pet drops to the bottom edge, then walks, runs
 * and plays along it. Every later tick must bring the same start, bounds and factor, or the walk
 * ends and the next one waits kWanderPauseMs. The two numeric helpers keep timestamps and pixel
 * positions from wrapping.
 */
#include "platform_activity/motion.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace app::platform_activity {

namespace {

constexpr double kWalkSpeed = 65; // logical pixels per second
constexpr double kRunSpeed = 145;
constexpr double kDropSpeed = 150;
// A walk turns into a run after 8 s, a run turns into play after 6 s, and play returns to walking
// after 4 s.
constexpr std::uint64_t kWalkMs = 8000;
constexpr std::uint64_t kRunMs = 6000;
constexpr std::uint64_t kPlayMs = 4000;
constexpr std::uint64_t kLongestStepMs = 100;
// Speed is held to sqrt(distance ahead × 300 × factor); 10 px from the edge at factor 1 allows
// about 55 px/s, below the 65 px/s walk.
constexpr double kBrakeDecel = 300;
constexpr double kSpeedTimeConstant = 0.22;

MotionActivity activity_of(MotionPhase phase)
{
    switch (phase) {
    case MotionPhase::Walk:
        return MotionActivity::Walk;
    case MotionPhase::Run:
        return MotionActivity::Run;
    case MotionPhase::Play:
        return MotionActivity::Play;
    }
    // Reached only for a value outside the enumerators.
    return MotionActivity::Walk;
}

} // namespace

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b)
{
    // Comparing against max - b first avoids the wrap; max - 1 plus 5 gives max.
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::int32_t round_to_i32(double value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = std::round(value);
    if (rounded <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (rounded >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(rounded);
}

MotionStep step_pet_motion(PetMotion& m, std::uint64_t now_ms, bool idle_valid, std::uint32_t idle_ms, bool active,
    std::int32_t start_x, std::int32_t start_y, const MotionBounds& bounds)
{
    // A zero, negative or non-finite factor counts as 1; any other is held to 0.25..8, so 10
    // becomes 8.
    const double f = std::isfinite(bounds.factor) && bounds.factor > 0 ? std::clamp(bounds.factor, 0.25, 8.0) : 1.0;
    const std::int32_t left = bounds.left;
    const std::int32_t top = bounds.top;
    // An inverted box collapses onto its left or top edge, which keeps the std::clamp calls below
    // valid, since they need low ≤ high.
    const std::int32_t right = std::max(bounds.right, bounds.left);
    const std::int32_t bottom = std::max(bounds.bottom, bounds.top);
    const std::int32_t sx = std::clamp(start_x, left, right);
    const std::int32_t sy = std::clamp(start_y, top, bottom);

    auto stop = [&] {
        m.stage = MotionStage::Still;
        return MotionStep { sx, sy, 1, MotionActivity::Rest, false };
    };
    auto postpone_and_stop = [&] {
        m.next_idle_at_ms = saturating_add(now_ms, kWanderPauseMs);
        return stop();
    };

    // A gap longer than a few ticks means the machine slept or the ticker stalled: whatever the pet
    // was doing is stale, and a fresh walk waits a while.
    const std::optional<std::uint64_t> last = m.last_tick_ms;
    // Zero on the first tick and whenever the clock went backwards.
    const std::uint64_t elapsed = last && now_ms > *last ? now_ms - *last : 0;
    m.last_tick_ms = now_ms;
    if (last && (now_ms < *last || elapsed > kLongestTickGapMs))
        return postpone_and_stop();
    // A plain stop leaves next_idle_at_ms as it is, so wandering can begin on the next tick that
    // qualifies.
    if (!(active && idle_valid && idle_ms >= kIdleBeforeWanderMs && now_ms >= m.next_idle_at_ms))
        return stop();

    // A late tick moves the pet by at most one short step's worth.
    const std::uint64_t dt = std::min(elapsed, kLongestStepMs);
    const double dt_s = static_cast<double>(dt) / 1000.0;

    double s = 1.0;
    MotionActivity activity = activity_of(m.phase);
    if (m.stage == MotionStage::Still) {
        s = m.scale.value_or(1.0);
        m.start_x = sx;
        m.start_y = sy;
        m.factor = f;
        m.left = left;
        m.right = right;
        m.top = top;
        m.bottom = bottom;
        m.x = sx;
        m.y = sy;
        m.phase_elapsed_ms = 0;
        m.speed = 0;
        // Faces the farther edge: with left 0 and right 1000, a start x of 500 is not past the
        // middle and gives 1.
        m.direction = static_cast<double>(sx) <= (static_cast<double>(left) + static_cast<double>(right)) / 2 ? 1 : -1;
        m.phase = MotionPhase::Walk;
        // A start above the bottom edge first falls straight down.
        m.stage = sy != bottom ? MotionStage::Dropping : MotionStage::AlongBottom;
        activity = MotionActivity::Walk;
    } else {
        // The pet changed monitor, the work area moved or someone moved the pet: this walk is over.
        if (left != m.left || right != m.right || top != m.top || bottom != m.bottom || f != m.factor || sx != m.start_x
            || sy != m.start_y)
            return postpone_and_stop();
        s = m.scale.value_or(1.0);
    }

    if (m.stage == MotionStage::Dropping) {
        // Falls at 150 logical px/s, so at factor 2 a 100 ms tick drops 30 px, stopping exactly on
        // the bottom.
        m.y = std::min(m.y + kDropSpeed * f * dt_s, static_cast<double>(bottom));
        m.stage = m.y < bottom ? MotionStage::Dropping : MotionStage::AlongBottom;
    } else if (bounds.right <= bounds.left) {
        // No room to walk: the pet plays where it landed.
        m.phase = MotionPhase::Play;
        activity = MotionActivity::Play;
    } else {
        m.phase_elapsed_ms = saturating_add(m.phase_elapsed_ms, dt);
        if (m.phase == MotionPhase::Play) {
            m.speed = 0;
            activity = MotionActivity::Play;
            if (m.phase_elapsed_ms >= kPlayMs) {
                m.phase = MotionPhase::Walk;
                m.phase_elapsed_ms = 0;
                activity = MotionActivity::Walk;
            }
        } else {
            const double base = m.phase == MotionPhase::Walk ? kWalkSpeed : kRunSpeed;
            double v = base * s * f;
            if (s < 1) {
                // A smaller presenter eases in and brakes before the edge instead of stopping dead.
                const double ahead = m.direction == 1 ? static_cast<double>(right) - m.x : m.x - left;
                const double brake = std::sqrt(std::max(ahead, 0.0) * kBrakeDecel * f);
                const double limited = std::min(brake, v);
                // Speed approaches the limit exponentially with a 0.22 s time constant; a 100 ms
                // tick closes about 36% of the gap.
                m.speed += (1 - std::exp(-dt_s / kSpeedTimeConstant)) * (limited - m.speed);
                v = m.speed;
            }
            const double new_x = m.x + m.direction * dt_s * v;
            m.x = std::clamp(new_x, static_cast<double>(left), static_cast<double>(right));
            // Tested on the unclamped position, so touching or overshooting an edge turns the pet
            // round and starts four seconds of play.
            if (new_x <= left || new_x >= right) {
                m.direction = static_cast<std::int8_t>(-m.direction);
                m.phase = MotionPhase::Play;
                m.phase_elapsed_ms = 0;
                activity = MotionActivity::Play;
            } else if (m.phase == MotionPhase::Run) {
                if (m.phase_elapsed_ms >= kRunMs) {
                    m.phase = MotionPhase::Play;
                    m.phase_elapsed_ms = 0;
                    activity = MotionActivity::Play;
                } else {
                    activity = MotionActivity::Run;
                }
            } else if (m.phase_elapsed_ms >= kWalkMs) {
                m.phase = MotionPhase::Run;
                m.phase_elapsed_ms = 0;
                activity = MotionActivity::Run;
            } else {
                activity = MotionActivity::Walk;
            }
        }
    }

    // Rounded and clamped again so the reported position never leaves the box.
    return MotionStep { std::clamp(round_to_i32(m.x), left, right), std::clamp(round_to_i32(m.y), top, bottom),
        m.direction, activity, true };
}

} // namespace app::platform_activity
