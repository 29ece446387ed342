#pragma once

#include "AppFixture.h"
#include "FakeDocument.h"

#include "model/AppSettings.h"
#include "model/CHemraRecordset.h"
#include "platform/DriverModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <dlfcn.h>

// The application with driver modules and plug-ins from tests/modules installed in its
// program folder's "Devices/" and "NetDevices/", each logging its calls.
class ModuleHostFixture : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        settings.WriteProfileInt(AppSettings::kSettings, AppSettings::kPromptLog, 0);
        logPath = home() + QStringLiteral("calls.log");
        qputenv("HEMRA_FAKE_MODULE_LOG", QFile::encodeName(logPath));
        qunsetenv("HEMRA_FAKE_UPLOAD_FAILS");
        app.document = &doc;
    }
    void TearDown() override
    {
        qunsetenv("HEMRA_FAKE_MODULE_LOG");
        AppFixture::TearDown();
    }

    // Copies the built modules into the folder, which only its owner may write.
    void install(const QString &folder, const QStringList &modules)
    {
        const QString target = home() + folder;
        QDir().mkpath(target);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                          | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        for (const QString &module : modules) {
            const QString path = target + module + QStringLiteral(".so");
            QFile::remove(path);
            ASSERT_TRUE(QFile::copy(QStringLiteral(HEMRA_BINARY_DIR "/testmodules/") + module + ".so", path));
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
    }
    void installDrivers(const QStringList &modules) { install(QStringLiteral("Devices/"), modules); }
    void installPlugIns(const QStringList &modules) { install(QStringLiteral("NetDevices/"), modules); }

    void start() { ASSERT_TRUE(app.InitInstance({"/Type", "Bexan"})); }
    CMainFrame &frame() { return *app.MainFrame(); }

    QStringList calls() const
    {
        QFile file(logPath);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    QStringList callsOf(const QString &call) const
    {
        QStringList found;
        for (const QString &line : calls()) {
            if (line.section(QLatin1Char(' '), 1, 1) == call)
                found << line;
        }
        return found;
    }
    void clearCalls() { QFile::remove(logPath); }

    // A test export of an installed driver module (already loaded by the host).
    template <typename Fn>
    Fn *testExport(const QString &module, const char *name)
    {
        const QByteArray path = QFile::encodeName(home() + QStringLiteral("Devices/") + module + ".so");
        void *handle = dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD);
        if (!handle)
            return nullptr;
        auto *fn = reinterpret_cast<Fn *>(dlsym(handle, name));
        dlclose(handle);
        return fn;
    }

    // The record of that sample number and day, or null.
    std::unique_ptr<CHemraRecordset> record(int serial, QDate date)
    {
        return app.GetTestRecord(serial, date, false);
    }
    int recordCount()
    {
        CHemraRecordset rs(app.pDataDb.get());
        rs.Open(Recordset::dbOpenSnapshot, QStringLiteral("SELECT COUNT(*) AS n FROM TestData"));
        return rs.GetFieldInt(QStringLiteral("n"));
    }

    TestApp app;
    FakeDocument doc;
    QString logPath;
    const QDate day{2026, 3, 14};
};
