#include "CaliFixture.h"

#include "calibration/CCaliTesmar.h"
#include "model/CViscDataTesmar.h"
#include "platform/CSettingsStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

using namespace CaliFixture;

namespace {

void setWeight(const char *key, const char *value)
{
    CSettingsStore(CSettingsStore::kWorkstation)
        .WriteProfileString(QString::fromUtf8(CCaliTesmar::kSection), QString::fromUtf8(key),
                            QString::fromUtf8(value));
}

// Weights under which the low-shear correction changes nothing.
void neutralWeights()
{
    setWeight(CCaliTesmar::kAccumulate, "0");
    setWeight(CCaliTesmar::kRatio, "1");
}

class AnalyseTest : public ::testing::Test
{
protected:
    void SetUp() override { addNewtonianStandards(cali, {2, 5, 10, 20, 40}); }

    void analyse(const std::vector<CPointF> &raw, bool noYield = false, int options = 0)
    {
        cali.Analyse(raw.data(), int(raw.size()), out, noYield, options);
    }

    CCaliTesmar cali;
    float out[2] = {-1, -1};
};

// Relative closeness of single-precision results.
void expectClose(float actual, double expected, const char *what)
{
    EXPECT_NEAR(actual, expected, 2e-5 * std::max(1.0, std::fabs(expected))) << what;
}

const std::vector<double> kDownTo30 = {200, 150, 120, 100, 80, 60, 45, 30};
const std::vector<double> kDownTo3 = {200, 150, 120, 100, 60, 30, 15, 8, 5, 3};

} // namespace

TEST(DecayRate, ExponentialDecayHasConstantRate)
{
    // y = 240 e^(-0.05 t) from t = 0: the rate 40 ln(y0/y)/t is 40 * 0.05 = 2 at every point
    // from the first at or below 210 1/s (t = 3) on. Given out of order: it is sorted.
    std::vector<CPointF> points;
    for (int t = 20; t >= 0; --t)
        points.push_back({float(t), float(240.0 * std::exp(-0.05 * t))});
    std::shuffle(points.begin(), points.end(), std::mt19937(7));
    CPointArray raw(points.data(), int(points.size()));
    CPointArray rates;
    CCaliTesmar().DecayRate(raw, rates);
    ASSERT_EQ(rates.GetSize(), 18);
    for (int k = 0; k < rates.GetSize(); ++k) {
        EXPECT_FLOAT_EQ(rates[k].x, float(240.0 * std::exp(-0.05 * (k + 3))));
        EXPECT_NEAR(rates[k].y, 2.0, 1e-5);
    }
    EXPECT_EQ(raw[0].x, 0.0f);
}

TEST(DecayRate, OriginAtThe240Crossing)
{
    // The curve crosses 240 between (1, 250) and (2, 220): t0 = 1 + (240-250)/(220-250) = 4/3.
    std::vector<CPointF> points = {{0, 300}, {1, 250}, {2, 220}, {3, 200}, {4, 150}, {5, 100}};
    CPointArray raw(points.data(), int(points.size()));
    CPointArray rates;
    CCaliTesmar().DecayRate(raw, rates);
    const double t0 = 4.0 / 3.0;
    ASSERT_EQ(rates.GetSize(), 3);
    EXPECT_NEAR(rates[0].y, 40 * std::log(240.0 / 200) / (3 - t0), 1e-5);
    EXPECT_NEAR(rates[1].y, 40 * std::log(240.0 / 150) / (4 - t0), 1e-5);
    EXPECT_NEAR(rates[2].y, 40 * std::log(240.0 / 100) / (5 - t0), 1e-5);
}

TEST(DecayRate, CurvesThatGiveNoRates)
{
    struct Case { const char *what; std::vector<CPointF> points; int rates; };
    const Case cases[] = {
        {"never at 210", {{0, 300}, {1, 250}, {2, 230}, {3, 215}}, 0},
        {"210 only at the last point", {{0, 240}, {1, 220}, {2, 200}}, 0},
        {"above 240 again", {{0, 240}, {1, 200}, {2, 250}, {3, 150}}, 2},  // negative rate dropped
        {"below 1 1/s", {{0, 240}, {1, 200}, {2, 0.5f}}, 1},
    };
    for (const Case &c : cases) {
        CPointArray raw(c.points.data(), int(c.points.size()));
        CPointArray rates;
        CCaliTesmar().DecayRate(raw, rates);
        EXPECT_EQ(rates.GetSize(), c.rates) << c.what;
    }
}

TEST_F(AnalyseTest, NewtonianSampleComesBackAsItsViscosity)
{
    // A flat fit may come out with a slope a hair below zero; it then becomes the line
    // through (1, M(100) + 0.1) and (200, M(100)), M(100) being the sample's viscosity.
    // Either way 200 1/s gives it back and 1 1/s at most 0.1 above it.
    for (double viscosity : {3.0, 7.5, 25.0}) {
        analyse(rawCurve([=](double) { return viscosity; }, kDownTo30));
        const CViscDataTesmar model(out[0], out[1]);
        expectClose(model.Evaluate(200), viscosity, "200 1/s");
        EXPECT_GE(model.Evaluate(1), viscosity - 1e-4);
        EXPECT_LE(model.Evaluate(1), viscosity + 0.1 + 1e-4);
    }
}

TEST_F(AnalyseTest, CassonSampleComesBackWithItsCoefficients)
{
    auto sample = [](double s) { return casson(2.0, 1.0, s); };
    struct Case { const char *what; std::vector<double> shear; bool noYield; int options; bool neutral; };
    const Case cases[] = {
        {"no yield: ends at 30 1/s", kDownTo30, false, 1, false},
        {"plasma flag", kDownTo3, true, 1, false},
        {"yield path, neutral weights", kDownTo3, false, 0, true},
    };
    for (const Case &c : cases) {
        if (c.neutral)
            neutralWeights();
        analyse(rawCurve(sample, c.shear), c.noYield, c.options);
        expectClose(out[0], 2.0, c.what);
        expectClose(out[1], 1.0, c.what);
    }
}

TEST_F(AnalyseTest, LowShearCorrectionOfAYieldStressSample)
{
    // Defaults: k_acc 1.2, k_ratio 1.1, s_start 150. Reference: the point at 150 1/s;
    // every later point is lifted by k_acc T^2 (t - t_ref) U / (t_ref - t0), then scaled.
    auto sample = [](double s) { return casson(2.0, 1.0, s); };
    const auto raw = rawCurve(sample, kDownTo3);
    const double etaRef = sample(150);
    const double tRef = raw[2].x;
    auto expectedLine = [&](double ratio, size_t first = 1) {
        std::vector<std::pair<double, double>> line;
        for (size_t k = first; k < raw.size(); ++k) {
            const double s = raw[k].y;
            double eta = sample(s);
            if (s < 150) {
                const double T = std::log(150 / s) / std::log(150.0);
                eta = (eta + 1.2 * T * T * (raw[k].x - tRef) * std::fabs(eta - etaRef) / tRef) * ratio;
            }
            line.push_back({1 / std::sqrt(s), std::sqrt(eta)});
        }
        return fitLine(line);
    };

    analyse(raw);
    const Line expected = expectedLine(1.1);
    expectClose(out[0], expected.c0, "c0");
    expectClose(out[1], expected.c1, "c1");
    EXPECT_GT(out[1], 1.0);   // the low-shear end was lifted

    // The same curve 5 s later, entering from 300 1/s: the origin is the 240 crossing at
    // t0 = 5 (a + 0.6 (t200 - a) with a = 5 - 1.5 t200), the first point used is the one
    // after 200 1/s, and the correction still divides by t_ref - t0, not by t_ref.
    const float shift = 5.0f;
    std::vector<CPointF> late{{shift - 1.5f * raw[1].x, 300.0f}};
    for (size_t k = 1; k < raw.size(); ++k)
        late.push_back({raw[k].x + shift, raw[k].y});
    analyse(late);
    const Line lateExpected = expectedLine(1.1, 2);
    expectClose(out[0], lateExpected.c0, "c0 from the crossing");
    expectClose(out[1], lateExpected.c1, "c1 from the crossing");

    // "比例系数" 0 counts as 1.
    setWeight(CCaliTesmar::kRatio, "0");
    analyse(raw);
    const Line unscaled = expectedLine(1.0);
    expectClose(out[0], unscaled.c0, "c0 unscaled");
    expectClose(out[1], unscaled.c1, "c1 unscaled");
}

TEST_F(AnalyseTest, ShearRangeFactorsOnlyWithOptionAndYield)
{
    neutralWeights();
    cali.SetParam(0, 1.1f);
    cali.SetParam(1, 0.9f);
    const auto raw = rawCurve([](double s) { return casson(2.0, 1.0, s); }, kDownTo3);

    // Through (1, M(1) p1) and (200, M(200) p0) of the fitted model M = (2, 1).
    analyse(raw, false, 1);
    const Line expected = cassonThrough(1, casson(2, 1, 1) * 0.9, 200, casson(2, 1, 200) * 1.1);
    expectClose(out[0], expected.c0, "c0");
    expectClose(out[1], expected.c1, "c1");

    analyse(raw, false, 0);
    expectClose(out[1], 1.0, "without the option");
    analyse(raw, true, 1);
    expectClose(out[1], 1.0, "plasma");
}

TEST_F(AnalyseTest, RisingModelBecomesMildlyShearThinning)
{
    // (3 - 1/sqrt(s))^2 rises with the shear rate: the result is the Casson line through
    // (1, M(100) + 0.1) and (200, M(100)) with M(100) = 2.9^2.
    analyse(rawCurve([](double s) { return casson(3.0, -1.0, s); }, kDownTo30));
    const Line expected = cassonThrough(1, 2.9 * 2.9 + 0.1, 200, 2.9 * 2.9);
    expectClose(out[0], expected.c0, "c0");
    expectClose(out[1], expected.c1, "c1");
    EXPECT_GT(out[1], 0.0f);
}

TEST_F(AnalyseTest, CapillaryReadingAndCurvesWithoutResult)
{
    const std::vector<CPointF> reading = {{150, 9999}};
    analyse(reading);
    expectClose(out[0], std::sqrt(150.0), "identity map");
    EXPECT_EQ(out[1], 0.0f);

    cali.SetMapNominal(0, 1);
    cali.SetMapNominal(1, 2);
    cali.SetMapMeasured(0, 100);
    cali.SetMapMeasured(1, 200);
    analyse(reading);
    expectClose(out[0], std::sqrt(1.5), "mapped");

    const std::vector<std::vector<CPointF>> empty = {
        {{0, 240}, {1, 200}},                      // fewer than 3 points
        {{0, 300}, {1, 260}, {2, 230}, {3, 215}},  // never at 210 1/s
        {{0, 240}, {1, 2}, {2, 1}},                // every point below 3 1/s
    };
    for (const auto &raw : empty) {
        out[0] = out[1] = -1;
        analyse(raw);
        EXPECT_EQ(out[0], 0.0f);
        EXPECT_EQ(out[1], 0.0f);
    }
}

TEST_F(AnalyseTest, FitDecayPointsAndTheBaseAnalysis)
{
    // Decay rates 4 * (2 + 1/sqrt(s))^2 read back as that Casson curve; 0.5 1/s is left out.
    std::vector<CPointF> points;
    for (float s : {200.0f, 0.5f, 9.0f, 50.0f, 1.0f})
        points.push_back({s, float(kRatePerViscosity * casson(2, 1, s))});
    cali.FitDecayPoints(points.data(), int(points.size()), out);
    expectClose(out[0], 2.0, "c0");
    expectClose(out[1], 1.0, "c1");

    // The plain box fits decay rates of consecutive pairs; one standard: rate = viscosity.
    CCaliBox box;
    // y = 240 e^(-t/40): every pair gives the rate 40 * (1/40) = 1, a Newtonian 1 mPa s.
    std::vector<CPointF> raw;
    for (int t = 0; t < 10; ++t)
        raw.push_back({float(t), float(240.0 * std::exp(-t / 40.0))});
    box.Analyse(raw.data(), int(raw.size()), out, false, 0);
    expectClose(out[0], 1.0, "base c0");
    EXPECT_NEAR(out[1], 0.0, 1e-4);
}
