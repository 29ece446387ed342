/*
 * Checks that tickMs and sleepMs follow a VirtualClock while a ClockOverride is in scope, and that
 * the real clock returns afterwards.
 */
#include "platform/Clock.h"

#include <gtest/gtest.h>

TEST(Clock, VirtualTimeMovesOnlyWhenSleptOrAdvanced)
{
    VirtualClock clock(5000);
    ClockOverride use(clock);
    quint32 hooked = 0;
    clock.setSleepHook([&](quint32 ms) { hooked += ms; });

    EXPECT_EQ(tickMs(), 5000u);
    sleepMs(40000);   // a 40 s limit passes at once
    EXPECT_EQ(tickMs(), 45000u);
    clock.advance(15);
    EXPECT_EQ(tickMs(), 45015u);
    // The 15 ms of advance do not reach the sleep hook.
    EXPECT_EQ(hooked, 40000u);
}

TEST(Clock, RealClockIsRestoredAfterTheOverride)
{
    {
        VirtualClock clock(1);
        ClockOverride use(clock);
        EXPECT_EQ(tickMs(), 1u);
    }
    EXPECT_GT(tickMs(), 1u);
}
