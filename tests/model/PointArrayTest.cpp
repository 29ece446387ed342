/*
 * Covers a list of points and the curve model built on top of it. The first tests take sorting,
 * interpolation, interval search and averages on plain arrays; the later ones add and remove
 * curves in CViscData, which is itself a CPointArray holding the points gathered from its curves.
 * Changing the curves or the zero reference renews these points, and the coefficients and Evaluate
 * depend on the fit through them.
 */
#include "model/CPointArray.h"
#include "model/CViscData.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

// An empty vector passes a count of 0 with a pointer that may be null, so the constructor has to
// accept that pair.
CPointArray makeArray(const std::vector<CPointF> &points)
{
    return CPointArray(points.data(), static_cast<int>(points.size()));
}

// FindInterval is judged by x alone; y = 2x is mere filling.
CPointArray ramp(const std::vector<float> &xs)
{
    CPointArray a;
    for (float x : xs)
        a.Add(x, 2.0f * x);
    return a;
}

} // namespace

TEST(PointArray, SortOrdersByX)
{
    CPointArray a = makeArray({{3, 30}, {-1, -10}, {2, 20}, {0, 0}});
    a.Sort();
    EXPECT_EQ(a, makeArray({{-1, -10}, {0, 0}, {2, 20}, {3, 30}}));
}

TEST(PointArray, Interpolate)
{
    // Inside a segment the value is linear: at x = 2 between (1, 10) and (3, 30) it is 10 + 20 * 1
    // / 2 = 20. Two points with the same x have no slope, so the first y stands in for a division
    // by zero.
    struct Case { std::vector<CPointF> points; float x; float expected; };
    const Case cases[] = {
        {{}, 3.0f, 0.0f},                                // nothing to interpolate
        {{{2, 7}}, 100.0f, 7.0f},                        // one point is a constant
        {{{0, 0}, {10, 10}}, 5.0f, 5.0f},
        {{{0, 0}, {10, 10}}, 15.0f, 15.0f},              // last segment extends beyond the end
        {{{0, 0}, {10, 10}}, -5.0f, -5.0f},              // first segment extends before the start
        {{{0, 0}, {1, 10}, {3, 30}, {4, 0}}, 2.0f, 20.0f},
        {{{0, 0}, {1, 10}, {3, 30}, {4, 0}}, 3.5f, 15.0f},
        {{{4, 0}, {3, 30}, {1, 10}}, 2.0f, 20.0f},       // descending x
        {{{5, 1}, {5, 9}}, 5.0f, 1.0f},                  // equal x: the first point's y
        {{{5, 1}, {5, 9}}, 8.0f, 1.0f},
    };
    for (const Case &c : cases) {
        const CPointArray a = makeArray(c.points);
        EXPECT_FLOAT_EQ(a.Interpolate(c.x), c.expected) << "points " << c.points.size() << " at " << c.x;
    }
}

TEST(PointArray, FindInterval)
{
    // An inner point belongs to the interval it starts, so 3.0 in 0..4 gives 3. The ends differ: a
    // value equal to the first x already gives -1, and one equal to the last gives the count, here
    // 5. Callers must handle both before using the result as an index.
    struct Case { std::vector<float> xs; float x; int expected; };
    const Case cases[] = {
        {{0, 1, 2, 3, 4}, 0.0f, -1},
        {{0, 1, 2, 3, 4}, -3.0f, -1},
        {{0, 1, 2, 3, 4}, 0.5f, 0},
        {{0, 1, 2, 3, 4}, 2.5f, 2},
        {{0, 1, 2, 3, 4}, 3.0f, 3},
        {{0, 1, 2, 3, 4}, 4.0f, 5},
        {{0, 1, 2, 3, 4}, 9.0f, 5},
        {{4, 3, 2, 1, 0}, 4.0f, -1},   // descending: at or above the first
        {{4, 3, 2, 1, 0}, 3.5f, 0},
        {{4, 3, 2, 1, 0}, 1.0f, 3},    // x_i >= x > x_(i+1)
        {{4, 3, 2, 1, 0}, 0.0f, 5},
        {{7}, 7.0f, 0},                // fewer than two points: count - 1
        {{}, 7.0f, -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ramp(c.xs).FindInterval(c.x), c.expected) << "size " << c.xs.size() << " at " << c.x;
}

TEST(PointArray, Averages)
{
    const CPointArray a = makeArray({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 10}});
    // The moving average takes n points on either side, with n cut down until both sides fit:
    // index 3 with n = 2 uses 3, 4 and 10, which is 17 / 3. The block average takes n points from
    // the index onwards, here (4 + 10) / 2 = 7.
    struct Case { int index; int n; float moving; float block; };
    const Case cases[] = {
        {0, 3, 1.0f, 2.0f},                  // moving n shrinks to 0 at the start
        {2, 1, 3.0f, 3.0f},
        {2, 5, 4.0f, 17.0f / 3.0f},          // moving n shrinks to 2; the block stops at the end
        {3, 2, 17.0f / 3.0f, 7.0f},          // moving n shrinks to 1 before the end
        {4, 1, 10.0f, 10.0f},
        {1, 0, 2.0f, 0.0f},                  // an empty block has no mean
    };
    for (const Case &c : cases) {
        EXPECT_FLOAT_EQ(a.MovingAverage(c.index, c.n), c.moving) << c.index << "/" << c.n;
        EXPECT_FLOAT_EQ(a.BlockAverage(c.index, c.n), c.block) << c.index << "/" << c.n;
    }

    // An empty array answers 0 for an index that would throw on a filled one.
    const CPointArray empty;
    EXPECT_EQ(empty.MovingAverage(3, 2), 0.0f);
    EXPECT_EQ(empty.BlockAverage(3, 2), 0.0f);
    for (int bad : {-1, 5}) {
        EXPECT_THROW(a.MovingAverage(bad, 1), std::invalid_argument);
        EXPECT_THROW(a.BlockAverage(bad, 1), std::invalid_argument);
    }
}

TEST(ViscData, AddCurveSortsAndDropsLeadingPointsAtOrBelowZero)
{
    CViscData model;
    // Sorting has to come first, as it brings -1 and 0 to the front where they are dropped; just
    // (2, 7) is left.
    const CPointF points[] = {{0, 5}, {-1, 6}, {2, 7}};
    model.AddCurve(points, 3);
    ASSERT_EQ(model.GetCurveCount(), 1);
    EXPECT_EQ(model.GetCurve(0), makeArray({{2, 7}}));

    model.AddCurve(points, 0);   // nothing
    EXPECT_EQ(model.GetCurveCount(), 1);
}

TEST(ViscData, CurveIndexOutsideTheListThrows)
{
    CViscData model;
    const CPointF points[] = {{1, 1}, {2, 2}};
    model.AddCurve(points, 2);
    EXPECT_THROW(model.GetCurve(1), std::invalid_argument);
    EXPECT_THROW(model.GetCurve(-1), std::invalid_argument);
    EXPECT_THROW(model.RemoveCurve(1), std::invalid_argument);
    // Removing the last curve must also clear the fit, or Evaluate would go on answering from the
    // old coefficients.
    model.RemoveCurve(0);
    EXPECT_EQ(model.GetCurveCount(), 0);
    EXPECT_TRUE(model.GetCoefficients().empty());
    EXPECT_EQ(model.Evaluate(3.0f), 0.0f);
}

TEST(ViscData, RefitGathersAllCurvesLessTheZeroReference)
{
    // The model is given this object's address, so the reference is declared first and outlives
    // it.
    CViscData reference;   // the polynomial y = 1 + x
    reference.SetCoefficients({1.0f, 1.0f});

    CViscData model;
    const CPointF first[] = {{1, 10}, {2, 20}};
    const CPointF second[] = {{3, 30}};
    model.AddCurve(first, 2);
    model.AddCurve(second, 1);
    EXPECT_EQ(static_cast<const CPointArray &>(model), makeArray({{1, 10}, {2, 20}, {3, 30}}));
    EXPECT_EQ(model.GetCoefficients().size(), 13u);

    model.SetZeroReference(&reference);
    // Setting the reference regathers the points at once, each less 1 + x: 10 - 2 = 8, 20 - 3 = 17
    // and 30 - 4 = 26.
    EXPECT_EQ(static_cast<const CPointArray &>(model), makeArray({{1, 8}, {2, 17}, {3, 26}}));
}
