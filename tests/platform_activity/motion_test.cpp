/*
 * Tests `step_pet_motion`, which advances a `PetMotion` from the time, the idle time, an active
 * flag, the window's current screen position and the bounds, and returns a `MotionStep`. `Walker`
 * keeps the clock and the position and feeds them to it on each step. The tests pin down these
 * rates: walking 65 px/s, running 145 px/s and dropping 150 px/s, each times the factor. A single
 * tick counts at most 100 ms. A gap over 1500 ms, or a change of bounds, factor or start position,
 * stops the pet and postpones its next walk by 180000 ms. The walk phases cycle from walk to run
 * after 8 s, then to play, then back to walk.
 */
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "platform_activity/motion.hpp"
#include "platform_activity/pet_activity.hpp"

namespace app::platform_activity {
namespace {

// The idle time needed before the pet moves: one millisecond less keeps it still.
constexpr std::uint32_t kIdle = 180000;

// A pet on the bottom of a 1000-pixel-wide range, stepped every `tick` ms from t = 1000.
struct Walker {
    PetMotion motion;
    MotionBounds bounds { 1.0, 0, 1000, 0, 500 };
    std::int32_t sx = 100;
    // Starting at the bottom value means no drop; tests set `sy` to 0 to start high.
    std::int32_t sy = 500;
    std::uint64_t now = 1000;

    // Moves the clock forward first, so `step(0)` gives a first step with no elapsed time.
    MotionStep step(std::uint64_t advance_ms, bool active = true, std::uint32_t idle = kIdle)
    {
        now += advance_ms;
        return step_pet_motion(motion, now, true, idle, active, sx, sy, bounds);
    }
};

TEST(MotionTest, WalkingAndRunningCoverTheirSpeedTimesTheFactor)
{
    for (double factor : { 1.0, 2.0 }) {
        Walker w;
        w.bounds.factor = factor;
        w.bounds.right = 100000; // no edge in reach
        const MotionStep first = w.step(0);
        EXPECT_TRUE(first.moving);
        EXPECT_EQ(first.activity, MotionActivity::Walk);
        EXPECT_EQ(first.x, 100); // the first step has no elapsed time
        EXPECT_EQ(first.facing, 1); // more room to the right
        w.step(33);
        // 33 ms at 65 px/s adds 2.145 px at factor 1.
        EXPECT_NEAR(w.motion.x, 100 + 65 * 0.033 * factor, 1e-9);
        // After 8 s of walking it runs.
        MotionStep s;
        // 200 steps of 40 ms make the 8 s of walking that come before running.
        for (int i = 0; i < 8000 / 40; ++i)
            s = w.step(40);
        EXPECT_EQ(s.activity, MotionActivity::Run);
        const double before = w.motion.x;
        w.step(33);
        // 145 px/s for 33 ms is 4.785 px at factor 1.
        EXPECT_NEAR(w.motion.x - before, 145 * 0.033 * factor, 1e-9);
    }
}

TEST(MotionTest, PhasesCycleWalkRunPlayAndEdgesTurnThePet)
{
    Walker w;
    w.bounds.right = 100000; // no edge in reach
    std::vector<MotionActivity> seen;
    w.step(0);
    // 362 steps of 50 ms, about 18.1 s. Only changes of activity are kept.
    for (int i = 0; i < 18100 / 50; ++i) {
        const MotionActivity a = w.step(50).activity;
        if (seen.empty() || seen.back() != a)
            seen.push_back(a);
    }
    EXPECT_EQ(seen,
        (std::vector<MotionActivity> {
            MotionActivity::Walk, MotionActivity::Run, MotionActivity::Play, MotionActivity::Walk }));

    // Reaching the right edge (501 px at 65 px/s, within the walk): turn round and play.
    Walker e;
    // The start at 499 leaves 501 px to the right edge at 1000. At 65 px/s that takes about 7.7 s,
    // which ends before the 8 s walk does.
    e.sx = 499;
    e.step(0);
    MotionStep at_edge;
    // Steps in 100 ms ticks, at most 100 of them, until the activity leaves Walk.
    for (int i = 0; i < 100 && (at_edge = e.step(100)).activity == MotionActivity::Walk; ++i) { }
    EXPECT_EQ(at_edge.activity, MotionActivity::Play);
    EXPECT_EQ(at_edge.facing, -1);
    EXPECT_EQ(at_edge.x, 1000);
}

TEST(MotionTest, AMiddleStartGoesRightAndAHighStartDropsFirst)
{
    Walker w;
    w.sx = 500;
    w.sy = 0;
    const MotionStep first = w.step(0);
    EXPECT_EQ(first.facing, 1);
    EXPECT_EQ(w.motion.stage, MotionStage::Dropping);
    const MotionStep drop = w.step(100);
    EXPECT_EQ(drop.activity, MotionActivity::Walk);
    EXPECT_EQ(drop.x, 500);
    EXPECT_EQ(drop.y, 15); // 150 px/s for 100 ms
    // A 1000 ms tick counts as 100 ms, adding 15 px more.
    EXPECT_EQ(w.step(1000).y, 30); // a late tick moves at most 100 ms worth
}

TEST(MotionTest, TheFactorIsClampedAndBadFactorsCountAsOne)
{
    struct Case {
        double factor;
        std::int32_t dropped;
    };
    // A factor of 0, a negative one, infinity or NaN drops like 1.0. A factor of 10 gives 120 =
    // 150 x 8 x 0.1, so factors are capped at 8, and 0.1 is raised as well.
    for (const Case& c : { Case { 0, 15 }, Case { -2, 15 }, Case { std::numeric_limits<double>::infinity(), 15 },
             Case { std::nan(""), 15 }, Case { 10, 120 }, Case { 0.1, 4 } }) {
        Walker w;
        w.sy = 0;
        w.bounds.factor = c.factor;
        w.step(0);
        EXPECT_EQ(w.step(100).y, c.dropped) << c.factor; // 150 x f x 0.1, rounded
    }
}

TEST(MotionTest, AGapOfMoreThan1500MsStopsAndPostponesTheNextWalk)
{
    Walker w;
    w.step(0);
    EXPECT_TRUE(w.step(1500).moving);
    // 1501 ms is over the limit: the pet stops where it was and its next walk is postponed.
    const MotionStep stopped = w.step(1501);
    EXPECT_FALSE(stopped.moving);
    EXPECT_EQ(stopped.activity, MotionActivity::Rest);
    EXPECT_EQ(stopped.x, 100);
    EXPECT_EQ(w.motion.stage, MotionStage::Still);
    EXPECT_EQ(w.motion.next_idle_at_ms, w.now + 180000);
    EXPECT_FALSE(w.step(33).moving);
    // Places the clock 33 ms before the postponed time, so the next step reaches it exactly.
    w.now = w.motion.next_idle_at_ms - 33;
    w.motion.last_tick_ms = w.now;
    EXPECT_TRUE(w.step(33).moving);

    // A clock that goes backwards counts as a stall too.
    w.now -= 10;
    w.motion.last_tick_ms = w.now + 10;
    EXPECT_FALSE(w.step(0).moving);
}

TEST(MotionTest, InactiveOrNotIdleLongEnoughStopsWithoutPostponing)
{
    Walker w;
    w.step(0);
    w.step(33);
    // Going inactive stops the pet without setting a postponed time.
    const MotionStep stopped = w.step(33, false);
    EXPECT_FALSE(stopped.moving);
    EXPECT_EQ(w.motion.next_idle_at_ms, 0U);
    EXPECT_FALSE(w.step(33, true, kIdle - 1).moving);
    EXPECT_TRUE(w.step(33, true, kIdle).moving);
}

TEST(MotionTest, ChangedBoundsFactorOrStartStopAndPostpone)
{
    // Changes the right edge, then the factor, then a start position moved by something else.
    for (int change = 0; change < 3; ++change) {
        Walker w;
        w.step(0);
        w.step(33);
        if (change == 0)
            w.bounds.right = 900;
        else if (change == 1)
            w.bounds.factor = 1.5;
        else
            w.sx = 101;
        EXPECT_FALSE(w.step(33).moving) << change;
        EXPECT_EQ(w.motion.next_idle_at_ms, w.now + 180000) << change;
    }
}

TEST(MotionTest, NoHorizontalRoomMeansPlayingInPlace)
{
    Walker w;
    // A right edge left of the left edge leaves no room, so the pet plays without moving.
    w.bounds.right = -5; // narrower than the pet
    w.sx = 0;
    w.step(0);
    const MotionStep s = w.step(33);
    EXPECT_TRUE(s.moving);
    EXPECT_EQ(s.activity, MotionActivity::Play);
    EXPECT_EQ(s.x, 0);
}

TEST(MotionTest, ASmallScaleEasesInAndBrakesBeforeTheEdge)
{
    Walker w;
    // At this scale the speed rises gradually, by the factor 1 - exp(-t/0.22) of the scaled
    // walking speed.
    w.motion.scale = 0.35;
    w.sx = 1;
    w.bounds.right = 200;
    w.step(0);
    w.step(33);
    const double first = w.motion.speed;
    EXPECT_NEAR(first, (1 - std::exp(-0.033 / 0.22)) * 65 * 0.35, 1e-9);
    double previous = first;
    bool braked = false;
    for (int i = 0; i < 300 && w.motion.phase != MotionPhase::Play; ++i) {
        w.step(33);
        EXPECT_LE(w.motion.speed, 145 * 0.35 + 1e-9); // it runs after 8 s
        // Records any tick where the speed fell, which happens while approaching the edge at 200.
        braked = braked || w.motion.speed < previous;
        previous = w.motion.speed;
    }
    EXPECT_TRUE(braked);
    EXPECT_EQ(w.motion.phase, MotionPhase::Play);
}

TEST(PetActivityTest, TheRecordIsWrittenInThePagesOrderAndComparedWithoutTheSequence)
{
    PetActivity a;
    EXPECT_EQ(write_pet_activity(a),
        R"({"activity":"rest","facing":1,"active":false,"speed":0.0,"visible":true,"dragging":false,)"
        R"("preparing":false,"generation":0,"ticket":0,"sequence":0})");
    PetActivity b = a;
    b.sequence = 9;
    // `differs` ignores `sequence`.
    EXPECT_FALSE(differs(a, b));
    b.speed = 0.5;
    EXPECT_TRUE(differs(a, b));
    a.speed = b.speed = std::nan("");
    // NaN never equals itself, so two NaN speeds count as different.
    EXPECT_TRUE(differs(a, b));
    EXPECT_EQ(write_idle_activity_status(false), R"({"supported":true,"enabled":false})");
}

} // namespace
} // namespace app::platform_activity
