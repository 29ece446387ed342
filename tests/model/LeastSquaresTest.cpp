/*
 * Checks the numeric routines behind curve fitting, from evaluating a polynomial through solving a
 * linear system to the least-squares fit itself. Coefficients are ordered from the constant term
 * upwards throughout. The solver reports a singular system by its return value, whereas the fit
 * returns nothing and shows failure by setting the coefficients to zero. Output arrays are
 * therefore filled with 9 where it matters whether they were written.
 */
#include "model/LeastSquares.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(LeastSquares, EvaluatePolynomialRoundsOnlyAtTheEnd)
{
    // With no coefficients the sum is empty and gives 0, and the null pointer must not be read.
    EXPECT_EQ(EvaluatePolynomial(nullptr, 0, 3.0f), 0.0f);
    const float c[] = {1.0f, 2.0f, 3.0f};
    EXPECT_EQ(EvaluatePolynomial(c, 3, 2.0f), 17.0f);
    // Single-precision Horner would lose the low bits after the first step and give
    // 150994944; the exact value 150994954 rounds to 150994960.
    const float wide[] = {4.0f, 2.0f, 16777216.0f};
    EXPECT_EQ(EvaluatePolynomial(wide, 3, 3.0f), static_cast<float>(4.0 + 2.0 * 3 + 16777216.0 * 9));
}

TEST(LeastSquares, SolveLinearSystem)
{
    struct Case { std::vector<double> a; std::vector<double> b; bool ok; std::vector<double> x; };
    // Matrices are stored row by row. In the first case the zero diagonal rules out elimination
    // without an exchange: the rows say y = 2 and x = 3, so the answer in the original order is
    // (3, 2).
    const Case cases[] = {
        // complete pivoting exchanges rows and columns and restores the order of the unknowns
        {{0, 1, 1, 0}, {2, 3}, true, {3, 2}},
        {{2, 1, 1, 3}, {5, 10}, true, {1, 3}},
        // x = (1, -2, 3): the pivot sits in the last column first
        {{1, 2, 9, 4, 1, 2, 3, 5, 1}, {1 - 4 + 27, 4 - 2 + 6, 3 - 10 + 3}, true, {1, -2, 3}},
        {{5}, {10}, true, {2}},
        {{1, 2, 2, 4}, {3, 6}, false, {}},    // dependent rows
        {{0, 0, 0, 0}, {1, 1}, false, {}},
        {{0}, {1}, false, {}},
    };
    for (const Case &c : cases) {
        // The solver works in place and puts the solution into b, so it gets copies of the
        // constant case data.
        std::vector<double> a = c.a;
        std::vector<double> b = c.b;
        const int m = static_cast<int>(b.size());
        ASSERT_EQ(SolveLinearSystem(a.data(), b.data(), m), c.ok) << "system of " << m << " with b0 " << c.b[0];
        // The solution is compared only where one is expected, since b has no meaning to check
        // after a failure.
        for (int i = 0; c.ok && i < m; ++i)
            EXPECT_NEAR(b[i], c.x[i], 1e-12) << "unknown " << i << " of system with b0 " << c.b[0];
    }
}

TEST(LeastSquares, FitPolynomialLineAndSingularCases)
{
    float c[2] = {9.0f, 9.0f};
    // Two points fix a line exactly: from (1, 4) to (4, 1) the slope is -1 and the constant term 4
    // + 1 = 5.
    const CPointF line[] = {{1, 4}, {4, 1}};
    FitPolynomial(line, 2, c, 2);
    EXPECT_EQ(c[0], 5.0f);
    EXPECT_EQ(c[1], -1.0f);

    struct Case { std::vector<CPointF> points; int m; };
    // Each case has fewer distinct abscissas than coefficients, so no unique polynomial exists.
    // The third has as many points as coefficients, which shows that the number of points alone
    // isn't enough.
    const Case singular[] = {
        {{{3, 1}, {3, 5}}, 2},              // both points at one abscissa
        {{}, 2},                            // no points
        {{{2, 1}, {2, 5}, {2, 7}}, 3},      // one abscissa, three coefficients
    };
    for (const Case &s : singular) {
        float out[4] = {9, 9, 9, 9};
        FitPolynomial(s.points.data(), static_cast<int>(s.points.size()), out, s.m);
        for (int i = 0; i < s.m; ++i)
            EXPECT_EQ(out[i], 0.0f) << s.points.size() << " points, coefficient " << i;
    }

    // With zero coefficients there is nothing to write, so even the zeroing for failed fits must
    // leave the variable alone.
    float untouched = 9.0f;
    FitPolynomial(line, 2, &untouched, 0);
    EXPECT_EQ(untouched, 9.0f);
}

TEST(LeastSquares, FitPolynomialLineMatchesTheClosedForm)
{
    const std::vector<CPointF> points = {{0.5f, 2.1f}, {1.0f, 2.9f}, {1.7f, 4.2f}, {2.2f, 4.8f},
                                         {3.1f, 6.9f}, {4.0f, 8.3f}, {5.5f, 11.2f}};
    // Accumulates the sums of the normal equations for a line in double. The factors are widened
    // before multiplying, so the products aren't rounded to float first.
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const CPointF &p : points) {
        n += 1;
        sx += p.x;
        sy += p.y;
        sxx += double(p.x) * p.x;
        sxy += double(p.x) * p.y;
    }
    const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    const double intercept = (sy - slope * sx) / n;

    float c[2];
    FitPolynomial(points.data(), static_cast<int>(points.size()), c, 2);
    EXPECT_FLOAT_EQ(c[0], static_cast<float>(intercept));
    EXPECT_FLOAT_EQ(c[1], static_cast<float>(slope));
}

TEST(LeastSquares, FitPolynomialRecoversACubic)
{
    const double k[] = {1.0, -2.0, 0.5, 0.25};
    std::vector<CPointF> points;
    // The step 0.25 is exact in binary, so the loop hits 3.0 and yields 21 points without drift.
    // They lie on the cubic up to float rounding, which the tolerance of 1e-5 below allows for.
    for (float x = -2.0f; x <= 3.0f; x += 0.25f)
        points.push_back({x, static_cast<float>(k[0] + k[1] * x + k[2] * x * x + k[3] * x * x * x)});
    float c[4];
    FitPolynomial(points.data(), static_cast<int>(points.size()), c, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(c[i], k[i], 1e-5) << "coefficient " << i;
}
