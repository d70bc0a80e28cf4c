/*
 * Tests the unlock window and epoch counter under the fixture's fake clock, and the gate
 * run_unlocked, which runs a store operation only while the view is unlocked. The epoch rises on
 * every lock, whether asked for or noticed at expiry, and on setup. The gate holds the privacy
 * lock for the whole operation. After a holder throws, the calls shown all refuse with one text.
 */
#include <chrono>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "privacy_fixture.hpp"

namespace app::privacy::testing {
namespace {

using namespace std::chrono_literals;

using LockState = PrivacyFixture;

TEST_F(LockState, UnlockCountsDownAndExpiresWithOneEpochStep)
{
    open();
    set_up();
    EXPECT_EQ(status(), (PrivacyStatus { true, true, 300, 1, 0 }));
    clock.advance(400us);
    // With 299.9996 s left, the status still reports 300.
    EXPECT_EQ(status().remaining_seconds, 300U);
    clock.advance(299'400ms - 400us);
    // With 0.6 s left, the status shows 1.
    EXPECT_EQ(status(), (PrivacyStatus { true, true, 1, 1, 0 }));
    clock.advance(600ms - 500us);
    EXPECT_EQ(status(), (PrivacyStatus { true, true, 0, 1, 0 })) << "less than a millisecond left";
    clock.advance(500us);
    // At exactly 300 s the view locks, and the expiry raises the epoch to 2.
    EXPECT_EQ(status(), (PrivacyStatus { true, false, 0, 2, 0 }));
    EXPECT_EQ(status(), (PrivacyStatus { true, false, 0, 2, 0 })) << "a second query at the same moment";
    // The expiry is counted once: an hour later the epoch is still 2.
    clock.advance(1h);
    EXPECT_EQ(status().epoch, 2U);
}

TEST_F(LockState, EveryLockRaisesTheEpochEvenWhenAlreadyLocked)
{
    open();
    auto first = lock_view(*service);
    auto second = lock_view(*service);
    ASSERT_TRUE(first && second);
    // Locking an unconfigured view is allowed and still raises the epoch, first to 1 and then to
    // 2.
    EXPECT_EQ(*first, (PrivacyStatus { false, false, 0, 1, 0 }));
    EXPECT_EQ(second->epoch, 2U);

    set_up();
    auto locked = lock_view(*service);
    ASSERT_TRUE(locked);
    // set_up raised the epoch to 3, so this lock makes 4.
    EXPECT_EQ(*locked, (PrivacyStatus { true, false, 0, 4, 0 }));
}

TEST_F(LockState, RequireUnlockedFollowsTheLockState)
{
    open();
    EXPECT_EQ(require_unlocked(*service).error(), "privacy_locked: 请先解锁金额保护。");
    set_up();
    EXPECT_TRUE(require_unlocked(*service));
    clock.advance(300s);
    EXPECT_EQ(require_unlocked(*service).error(), "privacy_locked: 请先解锁金额保护。");
    EXPECT_EQ(status().epoch, 2U) << "the refusal itself noticed the expiry";
}

// Stands in for a store operation: counts the calls that reached the store.
struct FakeStoreOperation {
    int calls = 0;
    Result<std::string> result = std::string("snapshot");
    Result<std::string> operator()()
    {
        ++calls;
        return result;
    }
};

TEST_F(LockState, GateRefusesWithoutTouchingTheStoreUnlessUnlocked)
{
    open();
    FakeStoreOperation adopt;
    // The operation is never called.
    auto refused = run_unlocked(*service, [&] { return adopt(); });
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), "privacy_locked: 请先解锁金额保护。");
    EXPECT_EQ(adopt.calls, 0) << "not configured counts as locked";

    set_up();
    auto done = run_unlocked(*service, [&] { return adopt(); });
    ASSERT_TRUE(done);
    EXPECT_EQ(*done, "snapshot");

    // The operation's own error is passed back unchanged.
    adopt.result = fail("设置已发生变化，请重新查看预览后再保存。");
    EXPECT_EQ(run_unlocked(*service, [&] { return adopt(); }).error(), "设置已发生变化，请重新查看预览后再保存。");
    EXPECT_EQ(adopt.calls, 2);
    EXPECT_EQ(status().epoch, 1U) << "an operation's own failure leaves the protection alone";
    adopt.result = std::string("snapshot");

    clock.advance(299s);
    EXPECT_TRUE(run_unlocked(*service, [&] { return adopt(); })) << "reached the gate before the deadline";
    clock.advance(1s);
    // At 300 s the gate refuses without calling the operation, so calls stays 3. The expiry it
    // noticed raises the epoch.
    EXPECT_EQ(run_unlocked(*service, [&] { return adopt(); }).error(), "privacy_locked: 请先解锁金额保护。");
    EXPECT_EQ(adopt.calls, 3);
    EXPECT_EQ(status().epoch, 2U);
}

TEST_F(LockState, GateHoldsThePrivacyLockAcrossTheOperation)
{
    open();
    set_up();
    bool state_was_held = false;
    std::future<Result<PrivacyStatus>> probe;
    auto done = run_unlocked(*service, [&]() -> Result<int> {
        // The operation runs under the privacy lock: a lock from another thread has to wait for it.
        probe = std::async(std::launch::async, [&] { return lock_view(*service); });
        // Still waiting after 50 ms means the gate held back the lock_view on the other thread.
        state_was_held = probe.wait_for(50ms) == std::future_status::timeout;
        return 7;
    });
    ASSERT_TRUE(done);
    EXPECT_TRUE(state_was_held);
    // Once the gate returns, the waiting lock goes through and locks the view.
    auto locked = probe.get();
    ASSERT_TRUE(locked);
    EXPECT_FALSE(locked->unlocked);
}

TEST_F(LockState, AHolderThatEndedAbnormallyPoisonsTheState)
{
    // Shared with the clock lambda, so flipping it here changes what the service's clock does.
    auto throwing = std::make_shared<bool>(false);
    PrivacyOptions options = this->options();
    options.clock = [throwing, inner = clock.as_clock()] {
        if (*throwing)
            throw std::runtime_error("clock gone");
        return inner();
    };
    open(options);
    *throwing = true;
    // The clock throws while the state is held, so the exception leaves privacy_status_now.
    EXPECT_THROW((void)privacy_status_now(*service), std::runtime_error);
    *throwing = false;

    const std::string poisoned = "金额保护暂不可用。";
    // From then on every call shown is refused with the same text, though the clock works again.
    EXPECT_EQ(privacy_status_now(*service).error(), poisoned);
    EXPECT_EQ(lock_view(*service).error(), poisoned);
    EXPECT_EQ(require_unlocked(*service).error(), poisoned);
    EXPECT_EQ(run_unlocked(*service, [] { return Result<int>(1); }).error(), poisoned);
    EXPECT_EQ(setup_view_password(*service, SecretString(kPassword), SecretString(kPassword)).error(), poisoned);
}

} // namespace
} // namespace app::privacy::testing
