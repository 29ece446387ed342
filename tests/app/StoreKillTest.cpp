#include "model/CViscSet.h"
#include "model/DeliveredDatabases.h"
#include "platform/Database.h"
#include "support/TestEnv.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>

namespace {

int count(Database &db, const QString &sql, const QList<DaoValue> &params = {})
{
    CHemraRecordset rs(&db);
    rs.Open(Recordset::dbOpenSnapshot, sql, params);
    return rs.GetFieldInt(QStringLiteral("n"));
}

} // namespace

// A storing workstation killed at random moments leaves a sound file holding every result
// it reported committed, each with all its Visc rows, and no record without them.
TEST(StoreKill, EveryReportedResultSurvivesAKill)
{
    const QString folder = TestEnv::programFolder();
    DeliveredDatabases::CreateMissing(folder);
    const QString path = folder + QStringLiteral("Data.mdb");
    int rates = 0;
    {
        Database db;
        db.Open(path);
        rates = count(db, QStringLiteral("SELECT COUNT(*) AS n FROM ShearRate"));
    }
    ASSERT_GT(rates, 0);

    QRandomGenerator random(20261217);   // the same moments every run
    QStringList reported;
    for (int round = 0; round < 8; ++round) {
        QProcess child;
        child.start(QStringLiteral(HEMRA_BINARY_DIR "/bin/hemra_store_child"), {path});
        ASSERT_TRUE(child.waitForStarted(10000));
        // Let it commit a few results, then kill it somewhere in the middle of the next.
        const int lines = 1 + int(random.bounded(6));
        QByteArray out;
        while (out.count('\n') < lines && child.state() == QProcess::Running) {
            child.waitForReadyRead(1000);
            out += child.readAllStandardOutput();
        }
        ASSERT_EQ(child.state(), QProcess::Running) << child.readAllStandardError().toStdString();
        QThread::usleep(random.bounded(3000));
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));
        out += child.readAllStandardOutput();
        // Only whole lines: a line is printed after its commit.
        for (const QByteArray &line : out.left(out.lastIndexOf('\n') + 1).split('\n')) {
            if (!line.isEmpty())
                reported << QString::fromLatin1(line);
        }

        Database db;
        db.Open(path);
        CHemraRecordset check(&db);
        check.Open(Recordset::dbOpenSnapshot, QStringLiteral("PRAGMA integrity_check"));
        ASSERT_EQ(check.GetFieldValue(0).text(), QStringLiteral("ok")) << "round " << round;
        for (const QString &line : reported) {
            const QStringList parts = line.split(' ');
            ASSERT_EQ(parts.size(), 2) << line.toStdString();
            const int id = parts[1].toInt();
            EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) AS n FROM TestData WHERE TestDataID = ?"), {DaoValue(id)}), 1)
                << line.toStdString();
            EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) AS n FROM Visc WHERE TestDataID = ?"), {DaoValue(id)}),
                      parts[0] == QLatin1String("R") ? 10 : rates)
                << line.toStdString();
        }
        // Nor is any record in the file, reported or not, short of Visc rows.
        EXPECT_EQ(count(db, QStringLiteral("SELECT COUNT(*) AS n FROM TestData t WHERE "
                                           "(SELECT COUNT(*) FROM Visc v WHERE v.TestDataID = t.TestDataID) "
                                           "<> CASE WHEN t.姓名 = 'R' THEN 10 ELSE ? END"),
                        {DaoValue(rates)}),
                  0)
            << "round " << round;
    }
    EXPECT_GE(reported.size(), 8);
}
