// The whole-blood analysis of one measured curve: 100 points of a yield-stress sample
// against a calibration of five standards, settings read as at every call.
#include "calibration/CCaliTesmar.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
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
