// The whole-blood analysis of one measured curve: 100 points of a yield-stress sample
// against a calibration of five standards, settings read as at every call; and, in the
// same run, the plain Casson fit of that curve's 100 points, with the ratio of the two
// (counter "analyse_per_fit"; goal: at most 15).
#include "calibration/CCaliTesmar.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

// Standards whose decay rate is 4 x their viscosity at every shear rate.
void addStandards(CCaliTesmar &cali)
{
    for (float nominal : {2.0f, 5.0f, 10.0f, 20.0f, 40.0f}) {
        std::vector<CPointF> curve;
        for (int i = 0; i < 20; ++i)
            curve.push_back({float(std::pow(10.0, 2.5 * i / 19)), 4.0f * nominal});
        cali.AddCurve(curve.data(), int(curve.size()), nominal);
    }
}

// A raw curve (time, shear rate) from 240 down to 3 1/s of the Casson sample (2 + 1/sqrt(s))^2.
std::vector<CPointF> decayCurve(int count)
{
    std::vector<CPointF> raw{{0.0f, 240.0f}};
    for (int i = 1; i < count; ++i) {
        const double s = 210.0 * std::pow(3.0 / 210.0, double(i - 1) / (count - 2));
        const double root = 2.0 + 1.0 / std::sqrt(s);
        raw.push_back({float(10.0 * std::log(240.0 / s) / (root * root)), float(s)});
    }
    return raw;
}

void BM_Analyse100(benchmark::State &state)
{
    CCaliTesmar cali;
    addStandards(cali);
    const std::vector<CPointF> raw = decayCurve(100);
    float out[2];
    for (auto _ : state) {
        cali.Analyse(raw.data(), int(raw.size()), out, false, 1);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_Analyse100);

// The sample's own (shear rate, viscosity) points along the curve.
std::vector<CPointF> viscosities(const std::vector<CPointF> &raw)
{
    std::vector<CPointF> points;
    for (const CPointF &p : raw) {
        const double root = 2.0 + 1.0 / std::sqrt(double(p.y));
        points.push_back({p.y, float(root * root)});
    }
    return points;
}

void BM_CassonFit100(benchmark::State &state)
{
    CCaliTesmar cali;
    const std::vector<CPointF> points = viscosities(decayCurve(100));
    float out[2];
    for (auto _ : state) {
        cali.CassonFit(points.data(), int(points.size()), out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_CassonFit100);

// Both in turn, each timed on its own: the ratio needs no second program.
void BM_AnalyseAgainstFit(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    CCaliTesmar cali;
    addStandards(cali);
    const std::vector<CPointF> raw = decayCurve(100);
    const std::vector<CPointF> points = viscosities(raw);
    float out[2];
    Clock::duration analyse {};
    Clock::duration fit {};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        cali.Analyse(raw.data(), int(raw.size()), out, false, 1);
        benchmark::DoNotOptimize(out);
        const auto t1 = Clock::now();
        for (int i = 0; i < 10; ++i) {
            cali.CassonFit(points.data(), int(points.size()), out);
            benchmark::DoNotOptimize(out);
        }
        const auto t2 = Clock::now();
        analyse += t1 - t0;
        fit += (t2 - t1) / 10;
    }
    const double n = double(state.iterations());
    state.counters["analyse_us"] = std::chrono::duration<double, std::micro>(analyse).count() / n;
    state.counters["fit_us"] = std::chrono::duration<double, std::micro>(fit).count() / n;
    state.counters["analyse_per_fit"] = double(analyse.count()) / double(std::max<Clock::rep>(fit.count(), 1));
}
BENCHMARK(BM_AnalyseAgainstFit);

} // namespace

int main(int argc, char **argv)
{
    // The analysis reads its weights from the settings: keep them away from the user's.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
