// Storing one measured 100-point whole-blood curve through the document into a real
// Data.mdb: the analysis, the record, its Visc rows, the Casson values and the indices.
#include "calibration/CaliFixture.h"
#include "document/CHemraDoc.h"
#include "document/IDocumentHost.h"
#include "model/DeliveredDatabases.h"
#include "model/ModelTable.h"
#include "model/TestRecords.h"
#include "platform/Database.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

struct Host : IDocumentHost
{
    Database *db = nullptr;
    std::unique_ptr<CHemraRecordset> GetTestRecord(int serial, QDate date, bool create) override
    {
        return TestRecords::GetTestRecord(db, serial, date, create, QStringLiteral("bench"));
    }
    int GetNextSerialOfDay(QDate date) override { return TestRecords::GetNextSerialOfDay(db, date); }
    bool IsSimulated() const override { return false; }
};

void StoreResult(benchmark::State &state)
{
    QTemporaryDir dir;
    // The analysis reads its weights from the settings: keep them in the temporary folder.
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    DeliveredDatabases::CreateMissing(dir.path() + "/");
    Database db;
    db.Open(dir.path() + "/Data.mdb");
    CHemraRecordset::SetMainDatabase(&db);
    SetCurrentModelIndex(FindModel(QStringLiteral("Bexan")));
    Host host;
    host.db = &db;
    CHemraDoc doc(host);
    doc.pCalibration = std::make_unique<CCaliTesmar>();
    for (float nominal : {2.0f, 5.0f, 10.0f, 20.0f, 40.0f}) {
        const auto curve = CaliFixture::constantRate(CaliFixture::kRatePerViscosity * nominal);
        doc.pCalibration->AddCurve(curve.data(), int(curve.size()), nominal);
    }
    // 240 1/s at t = 0, then 99 points from 210 down to 5 1/s of a Casson sample (2, 1).
    std::vector<double> rates;
    for (int i = 0; i < 99; ++i)
        rates.push_back(210.0 * std::pow(5.0 / 210.0, i / 98.0));
    const auto raw = CaliFixture::rawCurve([](double s) { return CaliFixture::casson(2, 1, s); }, rates);
    CHole &hole = doc.holes[1];
    for (const CPointF &p : raw)
        hole.AddPoint(p.x, p.y);

    int serial = 0;
    for (auto _ : state)
        doc.StoreResult(1, ++serial);
    state.counters["points"] = double(raw.size());
    CHemraRecordset::SetMainDatabase(nullptr);
}
BENCHMARK(StoreResult)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
