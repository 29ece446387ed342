// Writes the calibration an installation has, for the start-up benchmark's program folder
// (scripts/bench-startup): two Newtonian standards, enough for a cone-plate model.
// Usage: bench_make_calibration <file>
#include "calibration/CCaliTesmar.h"

#include <QCoreApplication>
#include <cstdio>
#include <vector>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: bench_make_calibration <file>\n", stderr);
        return 2;
    }
    CCaliTesmar cali;
    for (const float nominal : {1.5f, 5.0f}) {
        // The same decay rate, 4 x the viscosity, at every shear rate.
        std::vector<CPointF> curve;
        for (const float rate : {1.0f, 4.0f, 16.0f, 64.0f, 150.0f, 300.0f})
            curve.push_back({rate, 4.0f * nominal});
        QString error;
        if (!cali.AddCurve(curve.data(), int(curve.size()), nominal, &error)) {
            std::fprintf(stderr, "the calibration curve was refused: %s\n", qPrintable(error));
            return 1;
        }
    }
    return cali.Save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
