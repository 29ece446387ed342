/*
 * Builds curves from known coefficients, feeds them to the viscosity models and checks that the
 * fit gives the same numbers back. The helpers make the points and pass them to AddCurve; adding
 * or removing a curve updates the coefficients that Evaluate uses. The Casson model follows its
 * last curve alone, the cubic one the points of all its curves together. Both evaluate to 0 once
 * their curves are removed.
 */
#include "model/CViscDataTesmar.h"
#include "model/CViscZero.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Points on the Casson curve (c0 + c1/sqrt(x))^2 at the given shear rates.
std::vector<CPointF> cassonCurve(double c0, double c1, const std::vector<float> &rates)
{
    std::vector<CPointF> points;
    for (float x : rates) {
        // Rates must be above zero. With c0 = 1.5, c1 = 2 and x = 4 the root is 1.5 + 2/2 = 2.5,
        // giving 6.25; working in double leaves the rounding to float for the end.
        const double root = c0 + c1 / std::sqrt(double(x));
        points.push_back({x, static_cast<float>(root * root)});
    }
    return points;
}

// Spaces the rates evenly in the logarithm. The count must be at least 2, because count - 1 is the
// divisor; the first rate is exactly 1, so every point takes part in a Casson fit.
std::vector<float> logRates(int count)
{
    std::vector<float> rates;
    for (int i = 0; i < count; ++i)
        rates.push_back(static_cast<float>(std::pow(10.0, 2.5 * i / (count - 1))));   // 1 .. ~316
    return rates;
}

void addCurve(CViscData &model, const std::vector<CPointF> &points)
{
    model.AddCurve(points.data(), static_cast<int>(points.size()));
}

} // namespace

TEST(CassonModel, FitRecoversTheCoefficients)
{
    struct Case { double c0; double c1; };
    // The last case is a flat curve: with c1 = 0 the viscosity is 9 at every rate.
    const Case cases[] = {{1.8, 2.1}, {2.5, 0.6}, {1.2, 3.4}, {3.0, 0.0}};
    for (const Case &c : cases) {
        CViscDataTesmar model;
        addCurve(model, cassonCurve(c.c0, c.c1, logRates(100)));
        // Stops here on a wrong size, since the lines below index the vector.
        ASSERT_EQ(model.GetCoefficients().size(), 2u);
        // float precision: a few units in the last place of the larger coefficient
        const double tolerance = 4e-7 * std::max(c.c0, c.c1);
        EXPECT_NEAR(model.GetCoefficients()[0], c.c0, tolerance) << c.c0 << "/" << c.c1;
        EXPECT_NEAR(model.GetCoefficients()[1], c.c1, tolerance) << c.c0 << "/" << c.c1;
    }
}

TEST(CassonModel, Evaluate)
{
    CViscDataTesmar empty;
    EXPECT_EQ(empty.Evaluate(100.0f), 0.0f);

    const CViscDataTesmar model(1.5f, 2.0f);
    struct Case { float x; float expected; };
    // Rates of zero and below must give 0, not the infinity or NaN of the formula. At 100 the root
    // is 1.5 + 2/10 = 1.7.
    const Case cases[] = {
        {0.0f, 0.0f},
        {-4.0f, 0.0f},
        {1.0f, 3.5f * 3.5f},                 // (c0 + c1)^2
        {4.0f, 2.5f * 2.5f},
        {100.0f, 1.7f * 1.7f},
    };
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(model.Evaluate(c.x), c.expected) << "at " << c.x;
}

TEST(CassonModel, RefitUsesTheLastCurveAtShearRatesFromOne)
{
    CViscDataTesmar model;
    addCurve(model, cassonCurve(1.0, 1.0, logRates(20)));
    // The last curve alone decides, and its points below 1 1/s take no part.
    std::vector<CPointF> second = cassonCurve(2.0, 0.5, logRates(20));
    // The curve itself would be about 7.3 at 0.5, so using this point would pull the fit far off.
    second.push_back({0.5f, 1000.0f});
    second.push_back({0.9f, 2000.0f});
    addCurve(model, second);
    EXPECT_NEAR(model.GetCoefficients()[0], 2.0f, 1e-6);
    EXPECT_NEAR(model.GetCoefficients()[1], 0.5f, 1e-6);

    // A curve with one point at x >= 1 keeps the coefficients as they were.
    const std::vector<float> before = model.GetCoefficients();
    // Two coefficients need two points, and only the one at 10 counts here.
    addCurve(model, {{0.5f, 3.0f}, {10.0f, 4.0f}});
    EXPECT_EQ(model.GetCoefficients(), before);

    // The Casson model takes no zero reference.
    CViscDataTesmar reference(5.0f, 5.0f);
    model.SetZeroReference(&reference);
    EXPECT_EQ(model.GetZeroReference(), nullptr);
    EXPECT_EQ(model.GetCoefficients(), before);

    while (model.GetCurveCount() > 0)
        model.RemoveCurve(model.GetCurveCount() - 1);
    EXPECT_TRUE(model.GetCoefficients().empty());
    EXPECT_EQ(model.Evaluate(30.0f), 0.0f);
}

TEST(CubicModel, FitsAllCurvesAndEvaluatesInTheShearRate)
{
    // At x = 100 the terms are 0.5 + 10 - 20 + 10 = 0.5.
    const auto cubic = [](double x) { return 0.5 + 0.1 * x - 0.002 * x * x + 1e-5 * x * x * x; };
    std::vector<CPointF> low, high;
    for (float x = 1.0f; x <= 50.0f; x += 7.0f)
        low.push_back({x, static_cast<float>(cubic(x))});
    for (float x = 60.0f; x <= 200.0f; x += 20.0f)
        high.push_back({x, static_cast<float>(cubic(x))});

    CViscZero model;
    addCurve(model, low);
    addCurve(model, high);
    EXPECT_EQ(model.GetSize(), static_cast<int>(low.size() + high.size()));
    ASSERT_EQ(model.GetCoefficients().size(), 4u);
    // The first two rates lie in the low curve's range, the others in the high one's, so one set
    // of coefficients must serve both.
    for (float x : {1.0f, 25.0f, 130.0f, 200.0f})
        EXPECT_NEAR(model.Evaluate(x), cubic(x), 1e-4) << "at " << x;

    // Taking index 1 first keeps index 0 valid for the second call.
    model.RemoveCurve(1);
    model.RemoveCurve(0);
    EXPECT_EQ(model.GetSize(), 0);
    EXPECT_EQ(model.Evaluate(10.0f), 0.0f);
}
