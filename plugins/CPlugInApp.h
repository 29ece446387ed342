#pragma once

#include "platform/Database.h"
#include "platform/HemraWindow.h"

#include <QString>
#include <exception>
#include <functional>
#include <memory>

class DaoException;
class QWidget;

// The frame every data-exchange plug-in shares: one application object per module that
// holds its whole state, the module's own file and settings names, and Data.mdb opened
// by path inside each call. The frame's classes live in this namespace; each plug-in
// puts its own classes in a namespace of its own, since several plug-ins carry classes
// of the same names.
namespace PlugIn {

class CPlugInApp
{
public:
    CPlugInApp();
    virtual ~CPlugInApp();
    CPlugInApp(const CPlugInApp &) = delete;
    CPlugInApp &operator=(const CPlugInApp &) = delete;

    // The module's file (this frame is linked into every plug-in, so the object that
    // holds it is the plug-in); its base name names the settings application.
    static QString ModulePath();
    static QString ModuleName();
    // The module's path with its extension replaced, e.g. ".Config" beside the plug-in.
    static QString BesideModule(const QString &extension);
    // The folder where plug-ins keep settings files of fixed names (with a trailing "/").
    static QString SystemFolder();
    // Data.mdb in the parent of the module's folder, where the workstation keeps it.
    static QString ParentDatabasePath();

    int SetDBName(const char *path);
    const QString &GetDBName() const { return m_strDBName; }

    // Opens Data.mdb by the stored path; read-only for calls that only read. Failures
    // raise DaoException (an empty path too).
    std::unique_ptr<Database> OpenDatabase(Database::Mode mode) const;

    // The widget of a window handle, for parenting the plug-in's dialogs.
    static QWidget *WidgetOf(HWND window);
    // The window a dialog without an owner handle stands over: the active one.
    static QWidget *ActiveWindow();

protected:
    QString m_strDBName;
};

// A failure of a plug-in's own (a file that cannot be made or read, a bad key), shown
// with its message like the database's errors.
class PlugInError : public std::exception
{
public:
    explicit PlugInError(const QString &message) : m_message(message) {}
    const char *what() const noexcept override { return "plug-in error"; }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Rewrites a settings file whole with the bytes made (its folder made when missing); any
// failure is dropped, leaving the settings in memory only and the previous file as it was.
void SaveSettingsFile(const QString &path, const std::function<QByteArray()> &bytes);

// A database error told in the operator's words; the database's own message is logged.
void ShowDatabaseError(const DaoException &e);

// The message of an exception caught at the module boundary (a database error in the
// operator's words).
QString ExceptionMessage(std::exception_ptr error);
// Shows it with the framework's error box when the caller's flag asks for messages.
void ReportException(std::exception_ptr error, int showMessages);

// Runs one working export: any exception is reported (only when showMessages is set)
// and answers failed, so that none crosses the module boundary.
template <class Body>
int Guarded(int showMessages, int failed, Body &&body) noexcept
{
    try {
        return body();
    } catch (...) {
        try {
            ReportException(std::current_exception(), showMessages);
        } catch (...) {
        }
        return failed;
    }
}

// The module's one application object, made on the first call into the module (its
// InitInstance reading the settings) and ended when the module unloads. It is not made
// while the library loads: the namespace-scope objects of the module's other files, such
// as the names its settings code reads, are constructed in link order, possibly after it.
template <class AppClass>
AppClass &ModuleApp()
{
    struct Module
    {
        Module() { Guarded(0, 0, [this] { app.InitInstance(); return 1; }); }
        ~Module()
        {
            if constexpr (requires(AppClass &a) { a.ExitInstance(); })
                Guarded(0, 0, [this] { app.ExitInstance(); return 1; });
        }
        AppClass app;
    };
    static Module module;
    return module.app;
}

} // namespace PlugIn

// A plug-in's C export: the only symbols a module shows.
#define HEMRA_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
