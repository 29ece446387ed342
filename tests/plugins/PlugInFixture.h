#pragma once

#include "model/DeliveredDatabases.h"
#include "platform/Database.h"
#include "platform/Recordset.h"
#include "support/CScriptedPrompter.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

// The delivered Data.mdb in the test's program folder, records added to it, and the
// built plug-ins copied into its "NetDevices/", as a workstation installs them.
class PlugInFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        DeliveredDatabases::CreateMissing(TestEnv::programFolder());
        dbPath = TestEnv::programFolder() + QStringLiteral("Data.mdb");
        db.Open(dbPath);
    }

    int addRecord(const QList<std::pair<QString, DaoValue>> &values)
    {
        Recordset rs(&db);
        rs.Open(Recordset::dbOpenDynaset, QStringLiteral("TestData"));
        rs.AddNew();
        for (const auto &[name, value] : values)
            rs.SetFieldValue(name, value);
        rs.Update();
        return int(rs.GetLastModifiedBookmark());
    }

    void addVisc(int testDataId, float rate, float visc)
    {
        db.Execute(QStringLiteral("INSERT INTO Visc (TestDataID, ShearRate, Visc) VALUES (?, ?, ?)"),
                   {testDataId, rate, visc});
    }

    void setRange(const QString &item, const QString &range)
    {
        db.Execute(QStringLiteral("UPDATE Items SET MaleNormal = ?, FemaleNormal = ? WHERE Name = ?"),
                   {range, range, item});
    }

    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The built plug-in copied to <program folder>/NetDevices/<name>.so.
    static QString installPlugIn(const QString &name)
    {
        const QString folder = TestEnv::programFolder() + QStringLiteral("NetDevices/");
        QDir().mkpath(folder);
        const QString target = folder + name + QStringLiteral(".so");
        QFile::remove(target);
        EXPECT_TRUE(QFile::copy(QStringLiteral(HEMRA_BINARY_DIR "/NetDevices/") + name + QStringLiteral(".so"),
                                target));
        return target;
    }

    CScriptedPrompter &prompter() { return TestEnv::prompter(); }

    QString dbPath;
    Database db;
};

// The boxes shown, each in the operator's words: no English phrase of a database's message
// (a table's name may stand in one).
inline testing::AssertionResult InOperatorWords(const QStringList &messages)
{
    static const QRegularExpression english(QStringLiteral("[A-Za-z]{2,} [a-z]{2,}"));
    for (const QString &message : messages)
        if (message.contains(english))
            return testing::AssertionFailure() << message.toStdString();
    return testing::AssertionSuccess();
}
