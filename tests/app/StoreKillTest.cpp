#include "model/CViscSet.h"
#include "model/DeliveredDatabases.h"
#include "platform/Database.h"
#include "support/RecordDump.h"
#include "support/TestEnv.h"

#include <QFile>
#include <QMap>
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

const QString kChild = QStringLiteral(HEMRA_BINARY_DIR "/bin/hemra_store_child");
const QString kSteps = QStringLiteral("DPWT");   // after each, its state; state 0 is no record

// Runs the child to its end (or its kill); its whole lines.
QStringList runChild(const QStringList &arguments)
{
    QProcess child;
    child.start(kChild, arguments);
    if (!child.waitForStarted(10000) || !child.waitForFinished(120000)) {
        ADD_FAILURE() << "child did not run";
        return {};
    }
    const QByteArray out = child.readAllStandardOutput();
    return QString::fromUtf8(out.left(out.lastIndexOf('\n') + 1)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// A side instrument's values, the plasma result, the whole-blood result and a retest over
// it go through the workstation's own store paths, and the storing process is killed at
// every few database statements of a store (and at random moments): every record then holds
// exactly its state before a result or after it, value for value, and every result the
// process reported stored is there whole.
TEST(StoreKill, EveryResultIsStoredWholeOrNotAtAll)
{
    const QString folder = TestEnv::programFolder();
    DeliveredDatabases::CreateMissing(folder);
    const QString path = folder + QStringLiteral("Data.mdb");
    const QString referencePath = folder + QStringLiteral("Reference.mdb");
    ASSERT_TRUE(QFile::copy(path, referencePath));

    // The states of the eight kinds of record, stored without a kill.
    QMap<int, QStringList> expected;   // kind -> state after 0..4 steps
    QList<qint64> cycleEnds;
    for (const QString &line : runChild({referencePath, "results", "1", "8", "-1", "dump"})) {
        if (line.startsWith(QLatin1String("E ")))
            cycleEnds << line.mid(2).toLongLong();
        if (!line.startsWith(QLatin1String("S ")))
            continue;
        const QStringList parts = line.split(QLatin1Char(' '));
        const int kind = (parts[1].toInt() - 1) % 8;
        if (expected[kind].isEmpty())
            expected[kind] << QStringLiteral("none");
        expected[kind] << line.section(QLatin1Char(' '), 3);
    }
    ASSERT_EQ(cycleEnds.size(), 8);
    for (int kind = 0; kind < 8; ++kind) {
        ASSERT_EQ(expected[kind].size(), 5) << kind;
        EXPECT_EQ(expected[kind].removeDuplicates(), 0) << "every step changes the record, kind " << kind;
        EXPECT_TRUE(expected[kind][4].contains(QStringLiteral("红细胞聚集指数=")));
    }
    const qint64 first = cycleEnds[0];
    const qint64 cycle = cycleEnds[1] - cycleEnds[0];
    ASSERT_GT(cycle, 20);

    QMap<int, int> reported;   // number -> steps reported stored
    QRandomGenerator random(20261218);
    const qint64 stride = std::max<qint64>(1, cycle / 70);
    int round = 0;
    const auto check = [&](const QList<int> &numbers) {
        Database db;
        db.Open(path);
        CHemraRecordset integrity(&db);
        integrity.Open(Recordset::dbOpenSnapshot, QStringLiteral("PRAGMA integrity_check"));
        ASSERT_EQ(integrity.GetFieldValue(0).text(), QStringLiteral("ok")) << "round " << round;
        for (auto it = reported.begin(); it != reported.end(); ++it) {
            const QStringList &states = expected[(it.key() - 1) % 8];
            const QString state = RecordDump::Of(db, it.key());
            const int found = int(states.indexOf(state));
            if (numbers.contains(it.key())) {
                // The store the kill cut short is there whole or not at all (committed, but
                // killed before it could say so).
                EXPECT_TRUE(found == it.value() || found == it.value() + 1)
                    << "round " << round << " number " << it.key() << " reported " << it.value() << " found " << found
                    << "\n" << state.toStdString();
                if (found == it.value() + 1)
                    it.value() = found;
            } else {
                EXPECT_EQ(found, it.value()) << "round " << round << " number " << it.key();
            }
        }
    };

    // Killed at every stride-th statement start or end of the second number's four stores.
    for (qint64 at = first; at < first + cycle; at += stride, ++round) {
        const int number = 1 + round * 17;
        const QStringList lines = runChild({path, "results", QString::number(number), QString::number(number + 1),
                                            QString::number(at)});
        reported[number] = 0;
        reported[number + 1] = 0;
        for (const QString &line : lines) {
            if (line.size() > 2 && kSteps.contains(line[0]))
                reported[line.mid(2).toInt()] = int(kSteps.indexOf(line[0])) + 1;
        }
        EXPECT_EQ(reported[number], 4) << "round " << round;
        check({number, number + 1});
    }

    // And at random moments, inside a statement too.
    for (int timed = 0; timed < 12; ++timed, ++round) {
        const int number = 1 + round * 17;
        QProcess child;
        child.start(kChild, {path, "results", QString::number(number), QString::number(number + 3), "-1"});
        ASSERT_TRUE(child.waitForStarted(10000));
        QByteArray out;
        while (!out.contains("E ") && child.state() == QProcess::Running) {
            child.waitForReadyRead(1000);
            out += child.readAllStandardOutput();
        }
        QThread::usleep(random.bounded(40000));
        ::kill(pid_t(child.processId()), SIGKILL);
        ASSERT_TRUE(child.waitForFinished(10000));
        out += child.readAllStandardOutput();
        QList<int> numbers;
        for (int n = number; n <= number + 3; ++n) {
            reported[n] = 0;
            numbers << n;
        }
        for (const QByteArray &line : out.left(out.lastIndexOf('\n') + 1).split('\n')) {
            if (line.size() > 2 && kSteps.contains(QLatin1Char(line[0])))
                reported[line.mid(2).toInt()] = int(kSteps.indexOf(QLatin1Char(line[0]))) + 1;
        }
        check(numbers);
    }

    int results = 0;
    for (int steps : reported)
        results += steps;
    EXPECT_GE(results, 200);
    RecordProperty("results", results);
}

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
