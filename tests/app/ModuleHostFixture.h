#pragma once

#include "AppFixture.h"
#include "FakeDocument.h"

#include "app/CExtDevProp.h"
#include "model/AppSettings.h"
#include "model/CHemraRecordset.h"
#include "platform/DriverModule.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QTimer>
#include <QTreeWidget>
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
    void install(const QString &folder, const QStringList &modules,
                 const QString &source = QStringLiteral(HEMRA_BINARY_DIR "/testmodules/"))
    {
        const QString target = home() + folder;
        QDir().mkpath(target);
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                          | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        for (const QString &module : modules) {
            const QString path = target + module + QStringLiteral(".so");
            QFile::remove(path);
            ASSERT_TRUE(QFile::copy(source + module + ".so", path));
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        }
    }
    void installDrivers(const QStringList &modules) { install(QStringLiteral("Devices/"), modules); }
    // The product's own driver modules, as scripts/run-sim installs them.
    // The row of a module on the driver page.
    static QTreeWidgetItem *pageRow(CExtDevProp &page, const QString &description)
    {
        for (int i = 0; i < page.List()->topLevelItemCount(); ++i) {
            if (page.List()->topLevelItem(i)->text(0) == description)
                return page.List()->topLevelItem(i);
        }
        ADD_FAILURE() << description.toStdString();
        return nullptr;
    }
    // A module's port dialog, answered when it comes up: a port's index to choose, or -1
    // to cancel. title receives its caption.
    static void answerPortDialog(int index, QString *title)
    {
        QTimer::singleShot(0, [index, title] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            *title = dialog->windowTitle();
            if (index < 0) {
                dialog->reject();
                return;
            }
            dialog->findChild<QComboBox *>()->setCurrentIndex(index);
            dialog->accept();
        });
    }
    // A module's stored port ("Settings"/"COM" of its own settings).
    static int modulePort(const QString &module)
    {
        return CSettingsStore(module).GetProfileInt(QStringLiteral("Settings"), QStringLiteral("COM"), 1);
    }
    void installBuiltDrivers(const QStringList &modules)
    {
        install(QStringLiteral("Devices/"), modules, QStringLiteral(HEMRA_BINARY_DIR "/Devices/"));
    }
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
