// Loading a template of 200 objects from its file and drawing it on an A4 page at 300 dpi.
#include "model/CHemraRecordset.h"
#include "model/DeliveredDatabases.h"
#include "platform/Database.h"
#include "templates/CPTDoc.h"
#include "templates/TemplateObjects.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// 200 objects of every kind: lines, boxes, ellipses, labels and record-bound fields.
QString WriteTemplate(const QString &folder)
{
    // Each round adds 3 shapes, 4 field objects and 3 viscosity objects, so 20 rounds give 200.
    CPTDoc doc;
    PTObjectList list;
    for (int i = 0; i < 20; ++i) {
        // In millimetres, the last row starts at 10 + 13 * 19 = 257 and its second line at 263,
        // inside the 297 of an A4 page.
        const float y = 10.0f + 13.0f * i;
        auto line = std::make_unique<CPTLine>();
        line->SetBoundsXYWH(5, y, 200, 0, 0);
        list.push_back(std::move(line));
        auto rect = std::make_unique<CPTRect>();
        rect->SetBoundsXYWH(5, y, 10, 5, 0);
        list.push_back(std::move(rect));
        auto circle = std::make_unique<CPTCircle>();
        circle->SetBoundsXYWH(16, y, 5, 5, 0);
        list.push_back(std::move(circle));
        CreateResultItemObjects(list, QStringLiteral("血沉"), 22, y);   // 4 objects
        CreateViscObjects(list, QStringLiteral("全血粘度%1").arg(i % 8 + 1), 22, y + 6);   // 3 objects
    }
    doc.m_objects = std::move(list);
    const QString path = folder + "/bench.ptp";
    doc.OnSaveDocument(path);
    return path;
}

void BM_LoadAndDraw200Objects(benchmark::State &state)
{
    QTemporaryDir dir;
    DeliveredDatabases::CreateMissing(dir.path() + "/");
    Database db;
    db.Open(dir.path() + "/Data.mdb");
    // Recordsets opened below work on this database, so it has to be set before the first Open.
    CHemraRecordset::SetMainDatabase(&db);
    {
        // The row is stored through a recordset of its own, before the one used for drawing opens,
        // so the bound fields have a value to show.
        CHemraRecordset rs;
        rs.Open();
        rs.AddNew();
        rs.SetFieldValue(QStringLiteral("血沉"), DaoValue(12.0f));
        rs.Update();
    }
    CHemraRecordset record;
    record.Open();
    const QString path = WriteTemplate(dir.path());
    // A4 at 300 dpi is 2480 x 3508 pixels, and 300 / 0.0254 gives 11811 dots per metre.
    QImage page(2480, 3508, QImage::Format_RGB32);
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    for (auto _ : state) {
        // A fresh document in each round keeps loading inside the measured time.
        CPTDoc doc;
        doc.OnOpenDocument(path);
        page.fill(Qt::white);
        QPainter painter(&page);
        SetMillimetreUnits(painter);
        painter.setRenderHint(QPainter::Antialiasing);
        doc.DrawAll({&painter, false, &record});
        benchmark::DoNotOptimize(doc.m_objects.size());
    }
    // A fixed number, to be kept in step with WriteTemplate.
    state.counters["objects"] = 200;
    // The database is a local of this function, so the shared pointer is cleared before it goes.
    CHemraRecordset::SetMainDatabase(nullptr);
}
BENCHMARK(BM_LoadAndDraw200Objects)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // The platform plugin is chosen while QGuiApplication is constructed, so the variable must be
    // set first; no display is then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
