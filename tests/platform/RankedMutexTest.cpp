#include "platform/RankedMutex.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// Records wrong orders instead of stopping the program.
class RankedMutexTest : public testing::Test
{
protected:
    QStringList violations;
    RankedMutex gate{10, "gate"};
    RankedMutex a{20, "a"};
    RankedMutex b{20, "b"};
    RankedMutex inner{30, "inner"};

    void SetUp() override
    {
        if (!RankedMutex::checking())
            GTEST_SKIP() << "this build does not check lock orders";
        RankedMutex::setViolationHandler([this](const QString &m) { violations << m; });
    }
    void TearDown() override { RankedMutex::setViolationHandler(nullptr); }
};

} // namespace

TEST_F(RankedMutexTest, RisingRanksAndReentryPass)
{
    {
        std::lock_guard g(gate);
        std::lock_guard x(a);
        std::lock_guard i(inner);
        std::lock_guard again(gate);   // held already: recursive, no order
    }
    // Released out of order: the held list forgets the right entry.
    std::unique_lock g(gate);
    std::unique_lock x(a);
    g.unlock();
    x.unlock();
    std::lock_guard i(inner);
    std::lock_guard later(gate);   // inner is held: wrong
    EXPECT_EQ(violations.size(), 1);
    EXPECT_EQ(violations.value(0), "lock order: gate (rank 10) taken while holding inner (rank 30)");
}

// A deliberately wrong order is caught before the lock waits.
TEST_F(RankedMutexTest, FallingRankIsCaught)
{
    std::lock_guard i(inner);
    std::lock_guard x(a);
    ASSERT_EQ(violations.size(), 1);
    EXPECT_TRUE(violations[0].contains("a (rank 20) taken while holding inner (rank 30)"));
}

// Locks of one rank go in any order only under a lower-ranked gate.
TEST_F(RankedMutexTest, EqualRanksNeedAGate)
{
    {
        std::lock_guard g(gate);
        std::lock_guard y(b);
        std::lock_guard x(a);
    }
    EXPECT_TRUE(violations.isEmpty());
    std::lock_guard y(b);
    std::lock_guard x(a);
    EXPECT_EQ(violations.size(), 1);
}

// A lock that does not wait cannot deadlock and is not checked, but is held afterwards.
TEST_F(RankedMutexTest, TryLockIsNotCheckedButCounts)
{
    std::lock_guard i(inner);
    ASSERT_TRUE(gate.try_lock());
    std::lock_guard x(a);   // gate (10) and inner (30) held: inner is above
    gate.unlock();
    EXPECT_EQ(violations.size(), 1);
}
