#include "CaliFixture.h"

#include "calibration/CCaliBox.h"
#include "calibration/CCaliTesmar.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace CaliFixture;

namespace {

bool add(CCaliBox &cali, const std::vector<CPointF> &curve, float nominal, QString *error = nullptr)
{
    return cali.AddCurve(curve.data(), int(curve.size()), nominal, error);
}

} // namespace

TEST(CaliBoxStandards, CurvesJoinTheStandardOfTheirNominal)
{
    CCaliTesmar cali;
    const auto curve = constantRate(10.0f);
    ASSERT_TRUE(add(cali, curve, 10.0f));
    ASSERT_TRUE(add(cali, curve, 10.000005f));   // within 0.00001: the same standard
    ASSERT_TRUE(add(cali, curve, 10.00002f));    // a new one above it
    ASSERT_TRUE(add(cali, curve, 4.0f));         // inserted in front
    ASSERT_TRUE(add(cali, curve, 9.999996f));    // just below 10: joins it too
    ASSERT_EQ(cali.GetStandardCount(), 3);
    EXPECT_EQ(cali.GetCurveCount(), 5);
    EXPECT_EQ(cali.GetStandard(0).GetNominal(), 4.0f);
    EXPECT_EQ(cali.GetStandard(1).GetCurveCount(), 3);
    EXPECT_EQ(cali.GetStandard(2).GetNominal(), 10.00002f);

    // FindStandard: below, on, between and above the nominals.
    EXPECT_EQ(cali.FindStandard(1.0f), -1);
    EXPECT_EQ(cali.FindStandard(4.0f), 0);
    EXPECT_EQ(cali.FindStandard(7.0f), 0);
    EXPECT_EQ(cali.FindStandard(10.00001f), 1);
    EXPECT_EQ(cali.FindStandard(50.0f), 3);

    // Curves are counted over all standards, in order.
    float nominal = 0;
    ASSERT_NE(cali.GetCurve(2, &nominal), nullptr);
    EXPECT_EQ(nominal, 10.0f);
    EXPECT_EQ(cali.GetCurve(5), nullptr);
    cali.RemoveCurve(4);   // the only curve of 10.00002: the standard goes
    EXPECT_EQ(cali.GetStandardCount(), 2);
    cali.RemoveCurve(99);
    EXPECT_EQ(cali.GetCurveCount(), 4);
    cali.RemoveStandard(9.999997f);
    EXPECT_EQ(cali.GetStandardCount(), 1);
    EXPECT_EQ(cali.GetCurveCount(), 1);
    cali.RemoveStandard(5.0f);   // no such standard
    EXPECT_EQ(cali.GetStandardCount(), 1);
}

TEST(CaliBoxStandards, ZeroStandardIsEveryStandardsReferenceUntilItsLastCurveGoes)
{
    CCaliBox cali;   // the base models take the zero reference into their fit
    ASSERT_TRUE(add(cali, constantRate(10.0f), 5.0f));
    ASSERT_TRUE(add(cali, constantRate(2.0f), 0.0f));
    ASSERT_EQ(cali.GetStandardCount(), 2);
    const CViscData *zero = cali.GetZeroStandard();
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(&cali.GetStandard(0), zero);
    EXPECT_EQ(cali.GetStandard(1).GetZeroReference(), zero);

    cali.RemoveCurve(0);
    EXPECT_EQ(cali.GetZeroStandard(), nullptr);
    ASSERT_EQ(cali.GetStandardCount(), 1);
    EXPECT_EQ(cali.GetStandard(0).GetZeroReference(), nullptr);
}

// A curve that leaves the model without coefficients never becomes a standard.
TEST(CaliBoxStandards, StandardWithFewerThanTwoUsablePointsIsRefused)
{
    CCaliTesmar cali;
    const std::vector<std::vector<CPointF>> curves = {
        {{0.5f, 3.0f}, {2.0f, 4.0f}},     // one point at 1 1/s or above
        {{-1.0f, 3.0f}, {0.0f, 4.0f}},    // no point above 0
        {},
    };
    for (const auto &curve : curves) {
        QString error;
        EXPECT_FALSE(add(cali, curve, 5.0f, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(cali.GetStandardCount(), 0);
    EXPECT_EQ(cali.GetCurveCount(), 0);
}

// A curve whose model would have coefficients that are not finite (non-positive decay
// rates give NaN roots), or that has fewer than two usable points, is refused whether it
// starts a standard or joins one; a standard it would join stays as it was.
TEST(CaliBoxStandards, CurvesThatGiveNoUsableModelChangeNothing)
{
    const QString unusable = QStringLiteral("曲线的有效数据点少于 2 个，不能作为标准液");
    const std::vector<std::vector<CPointF>> curves = {
        {{10.0f, -1.0f}, {50.0f, -2.0f}, {100.0f, -3.0f}},       // negative decay rates
        {{10.0f, 0.0f}, {50.0f, std::nanf("")}, {100.0f, 4.0f}},  // a NaN rate
        {{0.5f, 3.0f}, {2.0f, 4.0f}},                              // one usable point
    };
    CCaliTesmar cali;
    ASSERT_TRUE(add(cali, constantRate(5.0f), 5.0f));
    const std::vector<float> before = cali.GetStandard(0).GetCoefficients();
    for (const auto &curve : curves) {
        for (float nominal : {5.0f, 8.0f}) {
            QString error;
            EXPECT_FALSE(add(cali, curve, nominal, &error)) << nominal;
            EXPECT_EQ(error, unusable);
        }
    }
    // Finite coefficients whose decay rate overflows at 1 1/s: such a standard could be
    // saved but never read back.
    const std::vector<CPointF> steep = {{50.0f, 1e37f}, {100.0f, 1.0f}};
    for (float nominal : {5.0f, 8.0f}) {
        QString error;
        EXPECT_FALSE(add(cali, steep, nominal, &error)) << nominal;
        EXPECT_FALSE(error.isEmpty());
        EXPECT_NE(error, unusable);
    }
    ASSERT_EQ(cali.GetStandardCount(), 1);
    EXPECT_EQ(cali.GetCurveCount(), 1);
    EXPECT_EQ(cali.GetStandard(0).GetCurveCount(), 1);
    EXPECT_EQ(cali.GetStandard(0).GetCoefficients(), before);
}

TEST(CaliBoxStandards, FortyFirstStandardIsRefused)
{
    CCaliTesmar cali;
    for (int i = 1; i <= 40; ++i)
        ASSERT_TRUE(add(cali, constantRate(float(i)), float(i)));
    QString error;
    EXPECT_FALSE(add(cali, constantRate(41.0f), 41.0f, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("40")));
    EXPECT_EQ(cali.GetStandardCount(), 40);
    // A further curve of a standard already there still joins it.
    EXPECT_TRUE(add(cali, constantRate(7.0f), 7.0f));
    EXPECT_EQ(cali.saveBlob().size(), 510);
}

TEST(CaliBoxLookup, InterpolatesBetweenTheStandardsAtTheShearRate)
{
    CCaliTesmar cali;
    EXPECT_EQ(cali.Lookup({50.0f, 23.0f}), 23.0f);   // no standards: the decay rate itself
    ASSERT_TRUE(add(cali, constantRate(10.0f), 5.0f));
    EXPECT_EQ(cali.Lookup({50.0f, 23.0f}), 23.0f);   // one standard: still the decay rate

    // The second standard decays as (5 + 5/sqrt(s))^2: 36 at 25 1/s, 30.25 at 100 1/s.
    const std::vector<CPointF> casson = {{1, 100}, {4, 56.25f}, {25, 36}, {100, 30.25f}};
    ASSERT_TRUE(add(cali, casson, 15.0f));

    struct Case { float shear; float rate; float viscosity; };
    const Case cases[] = {
        {25, 23, 5 + (23.0f - 10) / (36 - 10) * 10},              // between: 10
        {100, 20.125f, 5 + (20.125f - 10) / (30.25f - 10) * 10},  // between: 10
        {25, 46, 15 + (46.0f - 36) / (36 - 10) * 10},             // above: extended
        {25, 4, 5 + (4.0f - 10) / (36 - 10) * 10},                // below: extended
    };
    for (const Case &c : cases)
        EXPECT_NEAR(cali.Lookup({c.shear, c.rate}), c.viscosity, 1e-4) << c.shear << " " << c.rate;

    // The zero standard (decay rate 2 for viscosity 0) takes part like any other.
    ASSERT_TRUE(add(cali, constantRate(2.0f), 0.0f));
    EXPECT_NEAR(cali.Lookup({25, 6}), (6.0f - 2) / (10 - 2) * 5, 1e-5);
    EXPECT_NEAR(cali.Lookup({25, 1}), (1.0f - 2) / (10 - 2) * 5, 1e-5);
    EXPECT_NEAR(cali.Lookup({25, 23}), 10.0f, 1e-4);
}

TEST(CaliBoxCapillary, MapAndItsInverse)
{
    CCaliTesmar cali;
    EXPECT_EQ(cali.MapCapillary(123.5f), 123.5f);   // the default map is the identity

    // The capillary reads 80 + 40 * viscosity; the map is taken at the nominals 1.2, 2.5.
    auto reading = [](double viscosity) { return 80.0 + 40.0 * viscosity; };
    cali.SetMapNominal(0, 1.2f);
    cali.SetMapNominal(1, 2.5f);
    cali.SetMapMeasured(0, float(reading(1.2)));
    cali.SetMapMeasured(1, float(reading(2.5)));
    for (double viscosity : {0.8, 1.2, 1.75, 2.5, 4.0})
        EXPECT_NEAR(cali.MapCapillary(float(reading(viscosity))), viscosity, 1e-5);

    // Equal readings: no viscosity, and the capillary is not calibrated.
    cali.SetMapMeasured(1, cali.GetMapMeasured(0));
    EXPECT_TRUE(cali.IsMapDegenerate());
    EXPECT_TRUE(std::isnan(cali.MapCapillary(150.0f)));
    ModelScope model("BexanM");
    EXPECT_FALSE(cali.IsCalibrated());
}

TEST(CaliBoxCapillary, IsCalibratedByModel)
{
    struct Case
    {
        const char *model;
        int standards;
        float map[4];
        bool calibrated;
    };
    const Case cases[] = {
        {"Bexan", 1, {0, 1, 0, 1}, false},       // cone-plate needs 2 standards
        {"Bexan", 2, {0, 1, 0, 1}, true},
        {"BexanM", 0, {0, 1, 0, 1}, false},      // capillary only: the map must be set
        {"BexanM", 0, {0.5f, 1, 0, 1}, true},    // any one value off its default will do
        {"BexanM", 0, {0, 1, 0, 1.5f}, true},
        {"BexanM", 0, {1, 2, 3, 3}, false},      // degenerate
        {"BexanPlus", 1, {1, 2, 100, 200}, false},
        {"BexanPlus", 2, {0, 1, 0, 1}, false},
        {"BexanPlus", 2, {1, 2, 100, 200}, true},
    };
    for (const Case &c : cases) {
        ModelScope model(c.model);
        CCaliTesmar cali;
        for (int i = 0; i < c.standards; ++i)
            ASSERT_TRUE(add(cali, constantRate(float(i + 1)), float(i + 1)));
        cali.SetMapNominal(0, c.map[0]);
        cali.SetMapNominal(1, c.map[1]);
        cali.SetMapMeasured(0, c.map[2]);
        cali.SetMapMeasured(1, c.map[3]);
        EXPECT_EQ(cali.IsCalibrated(), c.calibrated) << c.model << " " << c.standards;
    }
}

TEST(CaliBoxParams, SetParamMarksTheCalibrationModifiedOnlyOnChange)
{
    CCaliTesmar cali;
    EXPECT_EQ(cali.GetParam(0), 1.0f);
    EXPECT_EQ(cali.GetParam(1), 1.0f);
    EXPECT_EQ(cali.GetParam(2), 0.0f);
    cali.SetParam(0, 1.0f);
    cali.SetParam(3, 5.0f);
    EXPECT_FALSE(cali.IsModified());
    EXPECT_EQ(cali.GetParam(3), 0.0f);
    cali.SetParam(2, 0.3f);
    EXPECT_TRUE(cali.IsModified());
    EXPECT_EQ(cali.GetParam(2), 0.3f);

    CCaliBox base;   // the base keeps no parameters
    base.SetParam(0, 2.0f);
    EXPECT_EQ(base.GetParam(0), 0.0f);
    EXPECT_FALSE(base.IsModified());
}
