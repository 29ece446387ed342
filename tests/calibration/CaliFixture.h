#pragma once

#include "calibration/CCaliTesmar.h"
#include "model/ModelTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

// Calibrations and curves built from formulas, so that each expectation can be worked out
// by hand.
namespace CaliFixture {

// A decay-rate curve that is the same rate r at every shear rate from 1 to 300 1/s.
inline std::vector<CPointF> constantRate(float r)
{
    std::vector<CPointF> points;
    for (float x : {1.0f, 4.0f, 16.0f, 64.0f, 150.0f, 300.0f})
        points.push_back({x, r});
    return points;
}

// Newtonian standards whose decay rate is 4 x their viscosity at every shear rate, so
// that a decay rate r reads back as viscosity r / 4.
constexpr float kRatePerViscosity = 4.0f;

inline void addNewtonianStandards(CCaliBox &cali, std::initializer_list<float> nominals)
{
    for (float nominal : nominals) {
        const auto curve = constantRate(kRatePerViscosity * nominal);
        ASSERT_TRUE(cali.AddCurve(curve.data(), int(curve.size()), nominal));
    }
}

// A raw curve (time, shear rate) starting at 240 1/s at t = 0 whose decay rate at each
// shear rate s is 4 * viscosity(s) against the standards above: from
// rate = 40 ln(240/s) / t follows t = 10 ln(240/s) / viscosity(s).
inline std::vector<CPointF> rawCurve(const std::function<double(double)> &viscosity,
                                     const std::vector<double> &shearRates)
{
    std::vector<CPointF> raw{{0.0f, 240.0f}};
    for (double s : shearRates)
        raw.push_back({float(10.0 * std::log(240.0 / s) / viscosity(s)), float(s)});
    return raw;
}

inline double casson(double c0, double c1, double s)
{
    const double root = c0 + c1 / std::sqrt(s);
    return root * root;
}

// The least-squares line through (u, v): {intercept, slope}.
struct Line { double c0; double c1; };
inline Line fitLine(const std::vector<std::pair<double, double>> &uv)
{
    double su = 0, sv = 0, suu = 0, suv = 0;
    for (auto [u, v] : uv) {
        su += u;
        sv += v;
        suu += u * u;
        suv += u * v;
    }
    const double n = double(uv.size());
    const double slope = (n * suv - su * sv) / (n * suu - su * su);
    return {(sv - slope * su) / n, slope};
}

// The Casson line through two (shear rate, viscosity) points.
inline Line cassonThrough(double x1, double y1, double x2, double y2)
{
    return fitLine({{1 / std::sqrt(x1), std::sqrt(y1)}, {1 / std::sqrt(x2), std::sqrt(y2)}});
}

// Switches the current analyser model for one test.
class ModelScope
{
public:
    explicit ModelScope(const char *name) { SetCurrentModelIndex(FindModel(QString::fromLatin1(name))); }
    ~ModelScope() { SetCurrentModelIndex(kInitialModel); }
    ModelScope(const ModelScope &) = delete;
    ModelScope &operator=(const ModelScope &) = delete;
};

} // namespace CaliFixture
