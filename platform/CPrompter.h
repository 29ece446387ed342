#pragma once

#include "platform/HemraWindow.h"

#include <QString>
#include <QStringList>

class QPrinter;
class QUrl;
class QWidget;

// Message box types and answers, with the values every caller of the original knows.
constexpr UINT MB_OK = 0x0;
constexpr UINT MB_OKCANCEL = 0x1;
constexpr UINT MB_ABORTRETRYIGNORE = 0x2;
constexpr UINT MB_YESNOCANCEL = 0x3;
constexpr UINT MB_YESNO = 0x4;
constexpr UINT MB_RETRYCANCEL = 0x5;
constexpr UINT MB_TYPEMASK = 0xF;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x40;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;
constexpr UINT MB_ICONMASK = 0xF0;
constexpr UINT MB_DEFBUTTON1 = 0x0;
constexpr UINT MB_DEFBUTTON2 = 0x100;
constexpr UINT MB_DEFBUTTON3 = 0x200;
constexpr UINT MB_DEFMASK = 0xF00;
constexpr UINT MB_SYSTEMMODAL = 0x1000;
constexpr UINT MB_TASKMODAL = 0x2000;
constexpr UINT MB_TOPMOST = 0x40000;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The one service that asks the operator anything: message boxes and questions, file and
// print dialogs, and opening a file or address in the desktop. The program, its driver
// modules and plug-ins all reach the same installed prompter; tests install a scripted one
// so that no test ever opens a modal window.
class CPrompter
{
public:
    virtual ~CPrompter();

    // Shows text with the buttons and icon of type (MB_*); returns the ID* of the button
    // pressed, or -1 when the message was queued instead of shown. An empty caption means
    // the application's display name. Any thread: off the UI thread the call waits for
    // the UI thread to show the box.
    virtual int messageBox(const QString &text, const QString &caption, UINT type) = 0;

    // File dialogs: the chosen path, empty when cancelled. filter as QFileDialog takes it.
    virtual QString openFileName(QWidget *parent, const QString &caption, const QString &path,
                                 const QString &filter) = 0;
    virtual QString saveFileName(QWidget *parent, const QString &caption, const QString &path,
                                 const QString &filter) = 0;
    // The print dialog on printer; false when cancelled.
    virtual bool printDialog(QPrinter *printer, QWidget *parent) = 0;
    // Opens a file or address with the desktop's program for it.
    virtual bool openUrl(const QUrl &url) = 0;
    // The colour dialog starting at colour (a COLORREF, 0x00BBGGRR); true with the chosen
    // one in colour, false when cancelled (colour unchanged). Without a desktop: false.
    virtual bool chooseColor(QWidget *parent, quint32 &colour);
    // The data-source chooser: the named sources to pick from (ODBC DSNs) and a connect
    // string to edit, with user and password. True with the chosen connect string in
    // connectString, false when cancelled. Without a desktop: false.
    virtual bool chooseDataSource(QWidget *parent, const QStringList &dataSources,
                                  QString &connectString);
    // The folder chooser starting at path: the chosen folder, empty when cancelled.
    // Without a desktop: empty.
    virtual QString chooseFolder(QWidget *parent, const QString &caption, const QString &path);

    // The default button's answer of a type (what Enter gives).
    static int defaultAnswer(UINT type);
    // The answer of the box's escape button: Cancel, No, Abort, or OK when it has none.
    static int escapeAnswer(UINT type);
    // The program is ending on a termination signal: from then on nothing asks the
    // operator; every message box answers at once with its escape answer. Any thread.
    static void setQuitting();
    static bool quitting();

    // The installed prompter (the default one unless replaced).
    static CPrompter &instance();
    // Replaces the prompter for the whole program; nullptr restores the default one.
    static void setInstance(CPrompter *prompter);
    // The prompter that stands while none is installed. A program with windows sets the
    // one that shows real dialogs (InstallGuiPrompter); without one, messages go to the
    // log and get the default button's answer.
    static void setDefault(CPrompter *prompter);
};

// Installs a prompter for the lifetime of the scope.
class PrompterOverride
{
public:
    explicit PrompterOverride(CPrompter &prompter) { CPrompter::setInstance(&prompter); }
    ~PrompterOverride() { CPrompter::setInstance(nullptr); }
    PrompterOverride(const PrompterOverride &) = delete;
    PrompterOverride &operator=(const PrompterOverride &) = delete;
};

// The program's message box, through the installed prompter.
inline int AfxMessageBox(const QString &text, UINT type = MB_OK)
{
    if (CPrompter::quitting())
        return CPrompter::escapeAnswer(type);
    return CPrompter::instance().messageBox(text, QString(), type);
}
