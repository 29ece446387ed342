// A workstation that only stores, until it is killed.
//
// hemra_store_child <Data.mdb>
//   Alternately one whole-blood result (its TestData row and ten Visc rows in one
//   transaction) and a record made by GetTestRecord, for ever. After each commit it prints
//   "R <id>" or "G <id>" on its own line.
//
// hemra_store_child <Data.mdb> results <first> <last> <killAt> [dump]
//   For each sample number from first to last, the results of a day's work go through the
//   workstation's own paths: a side instrument's ESR and haematocrit (the main frame's
//   driver-result handler), the plasma and the whole-blood result of the document's store,
//   then a retest stored over the whole-blood result. After each it prints
//   "<step> <number>" (step D, P, W or T); with dump also "S <number> <step> <record>"
//   (RecordDump), and "E <events>" after each number. killAt >= 0: the process kills
//   itself at that database event (the start or the end of a statement), counted from the
//   first store.
//
// The kill tests end it and check what it said against the file.
#include "app/CHemraApp.h"
#include "app/CMainFrame.h"
#include "calibration/CaliFixture.h"
#include "document/CHemraDoc.h"
#include "platform/Database.h"
#include "platform/DriverModule.h"
#include "support/RecordDump.h"
#include "support/ResultStore.h"

#include <QApplication>
#include <QByteArray>
#include <QDate>
#include <csignal>
#include <cstdio>
#include <sqlite3.h>
#include <unistd.h>

namespace {

long long g_events = 0;
long long g_killAt = -1;
bool g_counting = true;   // the dumps are not counted, so that every run counts alike

int CountEvent(unsigned, void *, void *, void *)
{
    if (g_counting && ++g_events == g_killAt + 1)
        ::kill(::getpid(), SIGKILL);
    return 0;
}

class ChildFrame : public CMainFrame
{
public:
    using CMainFrame::CMainFrame;
    using CMainFrame::OnDeviceResult;
};

void Say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

void SetRaw(CHole &hole, const std::vector<CPointF> &points)
{
    std::lock_guard guard(hole.lock);
    hole.raw.RemoveAll();
    for (const CPointF &p : points)
        hole.raw.Add(p);
}

int StoreRecords(CHemraApp &app)
{
    QByteArray curve;
    for (int i = 0; i < 250; ++i) {
        CHemraRecordset::AppendFloat(curve, float(i) * 0.1f);
        CHemraRecordset::AppendFloat(curve, 300.0f / (1.0f + float(i)));
    }
    const QDate day(2026, 12, 17);
    for (;;) {
        const QDate next = day.addDays(1);
        const int stored = ResultStore::Store(*app.pDataDb, next, app.GetNextSerialOfDay(next),
                                              {{QStringLiteral("姓名"), DaoValue(QStringLiteral("R"))},
                                               {QStringLiteral("ViscRaw"), DaoValue(curve)}});
        std::printf("R %d\n", stored);
        std::fflush(stdout);
        const std::unique_ptr<CHemraRecordset> made = app.GetTestRecord(-1, day, true);
        std::printf("G %d\n", made->GetFieldInt(QStringLiteral("TestDataID")));
        std::fflush(stdout);
    }
}

int StoreResults(CHemraApp &app, int first, int last, bool dump)
{
    SetCurrentModelIndex(FindModel(QStringLiteral("Bexan")));
    ChildFrame frame(app, nullptr);
    frame.nEsrDelta = 0;
    CHemraDoc doc(app);
    doc.pCalibration = std::make_unique<CCaliTesmar>();
    CaliFixture::addNewtonianStandards(*doc.pCalibration, {2, 5, 10, 20, 40});
    constexpr int kPlasma = 10;
    constexpr int kWhole = 11;
    const std::vector<double> wholeRates = {200, 150, 120, 100, 80, 60, 45, 30};

    sqlite3_trace_v2(app.pDataDb->handle(), SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, CountEvent, nullptr);
    for (int serial = first; serial <= last; ++serial) {
        // The values depend on the number's rest by 8 alone, so a reference run of 8
        // numbers gives every record's expected states.
        const int v = (serial - 1) % 8;
        const auto said = [&](const char *step) {
            Say(QStringLiteral("%1 %2").arg(QLatin1String(step)).arg(serial));
            if (dump) {
                g_counting = false;
                Say(QStringLiteral("S %1 %2 %3").arg(serial).arg(QLatin1String(step), RecordDump::Of(*app.pDataDb, serial)));
                g_counting = true;
            }
        };

        const DeviceResult esr{serial, nullptr, 10.0f + float(v), 0.38f + 0.01f * float(v), DEVICE_RESULT_FILLED,
                               1.5f + 0.1f * float(v), 5.0f + float(v), 0};
        frame.OnDeviceResult(0, LPARAM(&esr));
        said("D");

        CHole &plasma = doc.holes[kPlasma];
        plasma.nCode = 1;
        plasma.nSerial = serial;
        const double plasmaViscosity = 1.2 + 0.05 * v;
        SetRaw(plasma, CaliFixture::rawCurve([&](double) { return plasmaViscosity; }, {200, 150, 100, 60, 30}));
        doc.StoreResult(kPlasma, -1);
        said("P");

        CHole &whole = doc.holes[kWhole];
        whole.nCode = 0;
        whole.nSerial = serial;
        const double c0 = 1.6 + 0.1 * v, c1 = 1.0 + 0.05 * v;
        SetRaw(whole, CaliFixture::rawCurve([&](double s) { return CaliFixture::casson(c0, c1, s); }, wholeRates));
        doc.StoreResult(kWhole, -1);
        said("W");

        SetRaw(whole,
               CaliFixture::rawCurve([&](double s) { return CaliFixture::casson(c0 + 0.3, c1 - 0.2, s); }, wholeRates));
        doc.StoreResult(kWhole, -1);
        said("T");
        Say(QStringLiteral("E %1").arg(g_events));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication qapp(argc, argv);
    if (argc != 2 && argc < 6)
        return 2;
    CHemraApp app;
    app.pDataDb = std::make_unique<Database>();
    app.pDataDb->Open(QString::fromLocal8Bit(argv[1]));
    CHemraRecordset::SetMainDatabase(app.pDataDb.get());
    if (argc == 2)
        return StoreRecords(app);
    if (qstrcmp(argv[2], "results") != 0)
        return 2;
    g_killAt = QByteArray(argv[5]).toLongLong();
    return StoreResults(app, QByteArray(argv[3]).toInt(), QByteArray(argv[4]).toInt(),
                         argc > 6 && qstrcmp(argv[6], "dump") == 0);
}
