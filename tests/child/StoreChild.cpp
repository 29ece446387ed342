// A workstation that only stores: alternately one whole-blood result (its TestData row and
// ten Visc rows in one transaction) and a record made by GetTestRecord, for ever. After
// each commit it prints "R <id>" or "G <id>" on its own line. The kill test ends it at
// random moments and checks what it said against the file.
//
// hemra_store_child <Data.mdb>
#include "app/CHemraApp.h"
#include "platform/Database.h"
#include "support/ResultStore.h"

#include <QApplication>
#include <QByteArray>
#include <QDate>
#include <cstdio>

int main(int argc, char **argv)
{
    QApplication qapp(argc, argv);
    if (argc != 2)
        return 2;
    CHemraApp app;
    app.pDataDb = std::make_unique<Database>();
    app.pDataDb->Open(QString::fromLocal8Bit(argv[1]));
    CHemraRecordset::SetMainDatabase(app.pDataDb.get());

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
