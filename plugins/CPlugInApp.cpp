/*
 * Gives plug-ins their file locations, a database connection per call, and one translation of
 * exceptions into text for the operator. SetDBName() stores the path that OpenDatabase() later
 * uses, and the caller owns the connection it gets. Failures caught by Guarded() pass through
 * ReportException() to ExceptionMessage().
 */
#include "plugins/CPlugInApp.h"

#include "platform/CArchiveException.h"
#include "platform/CMailbox.h"
#include "platform/CPrompter.h"
#include "platform/CSettingsStore.h"
#include "platform/DaoException.h"
#include "platform/Database.h"
#include "platform/ModuleSelf.h"
#include "platform/SaveFileWhole.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QWidget>
#include <new>

namespace PlugIn {

CPlugInApp::CPlugInApp() = default;
CPlugInApp::~CPlugInApp() = default;

QString CPlugInApp::ModulePath()
{
    return ModuleFileOf(reinterpret_cast<const void *>(&CPlugInApp::ModulePath));
}

QString CPlugInApp::ModuleName()
{
    return QFileInfo(ModulePath()).completeBaseName();
}

QString CPlugInApp::BesideModule(const QString &extension)
{
    const QFileInfo module(ModulePath());
    // Only the last suffix is replaced, and the extension brings its own dot:
    // "/app/plugins/Link.so" with ".Config" gives "/app/plugins/Link.Config".
    return module.absolutePath() + u'/' + module.completeBaseName() + extension;
}

QString CPlugInApp::SystemFolder()
{
    return CSettingsStore::folderPath();
}

QString CPlugInApp::ParentDatabasePath()
{
    // The ".." is resolved in the text alone: "/app/plugins/../Data.mdb" becomes "/app/Data.mdb".
    return QDir::cleanPath(QFileInfo(ModulePath()).absolutePath() + QStringLiteral("/../Data.mdb"));
}

int CPlugInApp::SetDBName(const char *path)
{
    // Null clears the name, which makes the next OpenDatabase() throw. The path is not checked
    // here.
    m_strDBName = path ? QString::fromUtf8(path) : QString();
    return 1;
}

std::unique_ptr<Database> CPlugInApp::OpenDatabase(Database::Mode mode) const
{
    if (m_strDBName.isEmpty())
        throw DaoException(QStringLiteral("未指定数据库文件."));
    auto db = std::make_unique<Database>();
    db->Open(m_strDBName, mode);
    return db;
}

QWidget *CPlugInApp::WidgetOf(HWND window)
{
    // Null when the handle's object is not a widget.
    return qobject_cast<QWidget *>(CMailbox::objectOf(window));
}

QWidget *CPlugInApp::ActiveWindow()
{
    return QApplication::activeWindow();
}

void SaveSettingsFile(const QString &path, const std::function<QByteArray()> &bytes)
{
    try {
        QDir().mkpath(QFileInfo(path).absolutePath());
        // bytes() runs inside the try and before SaveFileWhole() is entered, so a failure while
        // producing the content leaves the file untouched.
        SaveFileWhole(path, bytes());
    } catch (...) {
        // As the configuration's OK does: no message.
    }
}

void ShowDatabaseError(const DaoException &e)
{
    qCWarning(lcDatabase) << e.message();
    AfxMessageBox(e.operatorText(), MB_ICONEXCLAMATION);
}

QString ExceptionMessage(std::exception_ptr error)
{
    // The specific handlers must stay ahead of std::exception: PlugInError derives from it and
    // would otherwise show the fixed text of what(). The pointer must not be null, as rethrowing
    // needs an exception.
    try {
        std::rethrow_exception(error);
    } catch (const DaoException &e) {
        qCWarning(lcDatabase) << e.message();
        return e.operatorText();
    } catch (const CArchiveException &e) {
        return e.message();
    } catch (const PlugInError &e) {
        return e.message();
    } catch (const std::bad_alloc &) {
        return QStringLiteral("内存不足.");
    } catch (const std::exception &e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("未知错误.");
    }
}

void ReportException(std::exception_ptr error, int showMessages)
{
    // The message is composed only when it is shown, so a silent call does not log a database
    // error here either.
    if (showMessages)
        AfxMessageBox(ExceptionMessage(error), MB_ICONEXCLAMATION);
}

} // namespace PlugIn
