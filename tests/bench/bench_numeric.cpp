// The Casson fit of a measured curve and the derived indices of a record.
#include "model/CHemraRecordset.h"
#include "model/CViscDataTesmar.h"
#include "model/DeliveredDatabases.h"
#include "model/DerivedIndices.h"
#include "platform/Database.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// Times the Casson fit and the derived indices, from pure computation on fixed inputs up to a
// record in a real database. Each benchmark prepares its data before the state loop, so only the
// work inside the loop is measured, and DoNotOptimize keeps results that nothing else reads.
std::vector<CPointF> cassonCurve(int count)
{
    std::vector<CPointF> points;
    for (int i = 0; i < count; ++i) {
        // Evenly spaced in log x, from 1 to 10^2.5 (about 316); y falls from 3.9^2 = 15.21 to
        // about 3.68. count must be at least 2, as 1 would divide 0 by 0.
        const double x = std::pow(10.0, 2.5 * i / (count - 1));
        const double root = 1.8 + 2.1 / std::sqrt(x);
        points.push_back({static_cast<float>(x), static_cast<float>(root * root)});
    }
    return points;
}

void BM_CassonFit100(benchmark::State &state)
{
    const std::vector<CPointF> curve = cassonCurve(100);
    for (auto _ : state) {
        // A new model on each pass, so curves do not pile up from one iteration to the next.
        CViscDataTesmar model;
        model.AddCurve(curve.data(), static_cast<int>(curve.size()));
        benchmark::DoNotOptimize(model.GetCoefficients().data());
    }
}
BENCHMARK(BM_CassonFit100);

void BM_DerivedIndices(benchmark::State &state)
{
    const IndexInputs in{0.45f, 20.0f, 1.5f, 10.0f, 5.0f, 4.0f};
    for (auto _ : state) {
        auto values = ComputeIndexValues(in);
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BM_DerivedIndices);

// The whole conversion on a stored record: read the inputs and the Visc rows of a real
// SQLite Data.mdb, compute, write the row back.
void BM_RecordIndices(benchmark::State &state)
{
    // Declared before the database, so it is destroyed after it and the folder outlives the open
    // file.
    QTemporaryDir dir;
    const QString folder = dir.path() + QLatin1Char('/');
    DeliveredDatabases::CreateMissing(folder);
    Database data;
    data.Open(folder + QStringLiteral("Data.mdb"));
    CHemraRecordset::SetMainDatabase(&data);
    // Has to be the first record of the new database: the Visc rows below refer to it as
    // TestDataID 1.
    data.Execute(QStringLiteral("INSERT INTO TestData (压积, 血沉, 血浆粘度) VALUES (0.45, 20, 1.5)"));
    for (int rate : {1, 5, 10, 30, 50, 100, 150, 200})
        data.Execute(QStringLiteral("INSERT INTO Visc (TestDataID, ShearRate, Visc) VALUES (1, ?, ?)"),
                     {DaoValue(float(rate)), DaoValue(4.0f + 10.0f / float(rate))});
    CHemraRecordset rs;
    rs.Open();
    for (auto _ : state)
        rs.ComputeDerivedIndices();
    // Clears the shared pointer before data goes out of scope, or it would dangle.
    CHemraRecordset::SetMainDatabase(nullptr);
}
BENCHMARK(BM_RecordIndices);

void BM_DerivedRanges(benchmark::State &state)
{
    IndexRangeSources s;
    s.plasma = QStringLiteral("1.2-1.7");
    s.esr = QStringLiteral("0-15");
    s.hct = QStringLiteral("0.40-0.50");
    s.visc1 = QStringLiteral("8-12");
    s.visc30 = QStringLiteral("4-6");
    s.visc200 = QStringLiteral("3.5-5");
    for (auto _ : state) {
        auto ranges = DeriveIndexRanges(s);
        benchmark::DoNotOptimize(ranges.data());
    }
}
BENCHMARK(BM_DerivedRanges);

} // namespace

BENCHMARK_MAIN();
