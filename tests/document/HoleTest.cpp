/*
 * Checks how a CHole sorts incoming points between its raw and converted curves, what its Reset
 * keeps, and how CQueue looks up a value. A point's path depends on three things: the ShowPoints
 * switch read through the supplied pointer, whether a live fit is set, and the point's shear rate
 * in y. The tests therefore set the source and the fit before adding the points they affect.
 */
#include "analyser/CHole.h"
#include "analyser/CQueue.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The expected Casson viscosity, worked out independently of CHole. The rate must be above zero;
// with c0 = 2, c1 = 1 and rate 100 the root is 2.1 and the result 4.41.
float cassonAt(float c0, float c1, float rate)
{
    const float root = c0 + c1 * std::sqrt(1.0f / rate);
    return root * root;
}

} // namespace

// With a live fit shown, points up to 210 1/s become (shear rate, Casson viscosity) and the
// raw curve keeps the first run; without one every point is raw.
TEST(CHole, LiveFitConvertsPointsUpTo210)
{
    std::atomic<bool> showPoints{true};
    CHole hole;
    hole.SetShowPointsSource(&showPoints);
    hole.AddPoint(0.0f, 230.0f);
    hole.SetLiveFit(2.0f, 1.0f);
    hole.AddPoint(1.0f, 210.0f);
    // Just above the inclusive limit: this point reaches neither curve, as the sizes below show.
    hole.AddPoint(2.0f, 210.0001f);
    hole.AddPoint(3.0f, 100.0f);

    ASSERT_EQ(hole.raw.GetSize(), 1);
    EXPECT_EQ(hole.raw[0].y, 230.0f);
    ASSERT_EQ(hole.converted.GetSize(), 2);
    EXPECT_EQ(hole.converted[0].x, 210.0f);
    EXPECT_FLOAT_EQ(hole.converted[0].y, cassonAt(2, 1, 210));
    EXPECT_EQ(hole.converted[1].x, 100.0f);
    EXPECT_FLOAT_EQ(hole.converted[1].y, cassonAt(2, 1, 100));
}

TEST(CHole, ShowPointsOffKeepsEveryPointRaw)
{
    std::atomic<bool> showPoints{false};
    CHole hole;
    hole.SetShowPointsSource(&showPoints);
    hole.SetLiveFit(2.0f, 1.0f);
    hole.AddPoint(0.0f, 200.0f);
    hole.AddPoint(1.0f, 100.0f);
    EXPECT_EQ(hole.raw.GetSize(), 2);
    EXPECT_TRUE(hole.converted.IsEmpty());
}

TEST(CHole, ResetKeepsNumberCodeAndState)
{
    CHole hole;
    hole.nIndex = 7;
    hole.nCode = 0x10001;
    hole.nState = 6;
    hole.nSerial = 42;
    hole.bOverLimit = true;
    hole.nRetry = 2;
    hole.nAlarmRetry = 1;
    hole.bRepeatAfterClean = true;
    hole.AddPoint(1, 200);
    hole.SetLiveFit(1, 1);
    hole.AddPoint(2, 100);

    hole.Reset();
    EXPECT_EQ(hole.nIndex, 7);
    EXPECT_EQ(hole.nCode, 0x10001u);
    EXPECT_EQ(hole.nState, 6);
    EXPECT_EQ(hole.nSerial, 42);
    EXPECT_FALSE(hole.bOverLimit || hole.bFitted || hole.bRepeatAfterClean);
    EXPECT_EQ(hole.nRetry + hole.nAlarmRetry, 0);
    EXPECT_TRUE(hole.raw.IsEmpty());
    EXPECT_TRUE(hole.converted.IsEmpty());
}

TEST(CQueue, FindGivesTheFirstMatchOrMinusOne)
{
    CQueue queue;
    EXPECT_EQ(queue.Find(3), -1);
    queue.Add(5);
    queue.Add(3);
    queue.SetAtGrow(3, 3);   // grows over index 2 (0)
    EXPECT_EQ(queue.GetSize(), 4);
    // The value 3 sits at indexes 1 and 3; the lower one wins.
    EXPECT_EQ(queue.Find(3), 1);
    EXPECT_EQ(queue.Find(0), 2);
    EXPECT_EQ(queue.Find(9), -1);
}
