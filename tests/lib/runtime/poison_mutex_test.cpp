#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "base/poison_mutex.hpp"

namespace app {
namespace {

struct Ledger {
    int balance = 0;
};

void fail_halfway(PoisonMutex<Ledger>& mutex)
{
    auto guard = mutex.lock();
    ASSERT_TRUE(guard);
    (*guard)->balance += 10; // The matching entry is never written.
    throw std::runtime_error("disk full");
}

TEST(PoisonMutex, AHolderLeftByAnExceptionPoisonsTheLockForGood)
{
    PoisonMutex<Ledger> store { poison_text::kMainStore };
    PoisonMutex<Ledger> privacy { poison_text::kPrivacyState };

    EXPECT_THROW(fail_halfway(store), std::runtime_error);

    for (int attempt = 0; attempt < 3; ++attempt) {
        auto again = store.lock();
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error(), "本地存档暂时不可用，请重启应用。");
    }
    EXPECT_TRUE(store.is_poisoned());

    // Another lock is untouched, and the poisoned one was released (this would deadlock otherwise).
    auto other = privacy.lock();
    ASSERT_TRUE(other);
    EXPECT_FALSE(privacy.is_poisoned());
}

TEST(PoisonMutex, NormalEndsAndEarlyReleasesLeaveItUsable)
{
    PoisonMutex<Ledger> mutex { poison_text::kWorkReminders, Ledger { 5 } };
    {
        auto guard = mutex.lock();
        ASSERT_TRUE(guard);
        (*guard)->balance += 1;
        guard->release();
    }
    {
        auto guard = mutex.lock();
        ASSERT_TRUE(guard);
        EXPECT_EQ((*guard)->balance, 6);
    }
    // Released before the exception: the section had ended whole.
    try {
        auto guard = mutex.lock();
        ASSERT_TRUE(guard);
        guard->release();
        throw std::runtime_error("later failure");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(mutex.is_poisoned());
}

struct LocksWhileUnwinding {
    PoisonMutex<>& mutex;
    ~LocksWhileUnwinding()
    {
        // Taken and released normally while an unrelated exception unwinds past: not abnormal.
        auto guard = mutex.lock();
        EXPECT_TRUE(guard);
    }
};

TEST(PoisonMutex, ASectionRunWhileAnotherExceptionUnwindsIsNotPoisoned)
{
    PoisonMutex<> mutex { poison_text::kShell };
    try {
        LocksWhileUnwinding probe { mutex };
        throw std::runtime_error("elsewhere");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(mutex.is_poisoned());
}

} // namespace
} // namespace app
