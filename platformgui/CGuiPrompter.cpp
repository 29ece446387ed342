/*
 * Puts the program's questions to the user through Qt dialogs, whichever thread asks. The dialogs
 * run in lambdas handed to onUiThread(), which holds a calling worker until the user has answered;
 * that wait is what lets the lambdas capture arguments and out-parameters by reference. Message
 * boxes are translated from Win32 flags to Qt buttons and back to Win32 answers.
 * InstallGuiPrompter() registers the one instance that serves as the default.
 */
#include "platformgui/CGuiPrompter.h"

#include "platformgui/CDataSourceDlg.h"
#include "platformgui/FileDialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPrintDialog>
#include <QThread>
#include <QUrl>

namespace {

Q_LOGGING_CATEGORY(lcGuiPrompter, "hemra.prompter.gui", QtWarningMsg)

// Runs fn on the UI thread and returns its result; directly when already there.
template <typename Fn>
auto onUiThread(Fn fn) -> decltype(fn())
{
    QCoreApplication *app = QCoreApplication::instance();
    // A blocking queued call from the UI thread to itself would deadlock, so fn is called directly
    // there. Without an application object there is no thread to carry it to, and it also runs in
    // place.
    if (!app || QThread::currentThread() == app->thread())
        return fn();
    // The result type must be default-constructible, as the lambda assigns to it later. The caller
    // sleeps until then, so it must not hold a lock that the UI thread needs meanwhile.
    decltype(fn()) result {};
    QMetaObject::invokeMethod(app, [&] { result = fn(); }, Qt::BlockingQueuedConnection);
    return result;
}

// The mask strips icon and modality bits first: MB_YESNO | MB_ICONQUESTION is 0x24, and 0x24 &
// 0x0F leaves 0x04, MB_YESNO. MB_OK is zero and lands in the default, as do types not listed.
QMessageBox::StandardButtons buttonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_ABORTRETRYIGNORE: return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case MB_YESNOCANCEL: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MB_YESNO: return QMessageBox::Yes | QMessageBox::No;
    case MB_RETRYCANCEL: return QMessageBox::Retry | QMessageBox::Cancel;
    default: return QMessageBox::Ok;
    }
}

QMessageBox::Icon iconOf(UINT type)
{
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return QMessageBox::Critical;
    case MB_ICONQUESTION: return QMessageBox::Question;
    case MB_ICONEXCLAMATION: return QMessageBox::Warning;
    case MB_ICONASTERISK: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
    }
}

int answerOf(int button)
{
    switch (button) {
    case QMessageBox::Ok: return IDOK;
    case QMessageBox::Cancel: return IDCANCEL;
    case QMessageBox::Abort: return IDABORT;
    case QMessageBox::Retry: return IDRETRY;
    case QMessageBox::Ignore: return IDIGNORE;
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    default: return IDCANCEL;
    }
}

// The inverse of answerOf(), used to mark the default button. IDCANCEL has no case of its own and
// comes out of the default.
QMessageBox::StandardButton buttonOf(int answer)
{
    switch (answer) {
    case IDOK: return QMessageBox::Ok;
    case IDABORT: return QMessageBox::Abort;
    case IDRETRY: return QMessageBox::Retry;
    case IDIGNORE: return QMessageBox::Ignore;
    case IDYES: return QMessageBox::Yes;
    case IDNO: return QMessageBox::No;
    default: return QMessageBox::Cancel;
    }
}

// Call on the UI thread only, since it asks for the active window. The result is still null when
// no window of the program is active.
QWidget *parentOr(QWidget *parent)
{
    return parent ? parent : QApplication::activeWindow();
}

} // namespace

int CGuiPrompter::messageBox(const QString &text, const QString &caption, UINT type)
{
    // Checked before crossing to the UI thread, so a worker asking during shutdown gets its answer
    // without waiting for that thread.
    if (quitting())
        return escapeAnswer(type);
    return onUiThread([&] {
        const QString title = caption.isEmpty() ? QGuiApplication::applicationDisplayName() : caption;
        QMessageBox box(iconOf(type), title, text, buttonsOf(type), parentOr(nullptr));
        box.setDefaultButton(buttonOf(defaultAnswer(type)));
        if (type & (MB_SYSTEMMODAL | MB_TOPMOST))
            box.setWindowFlag(Qt::WindowStaysOnTopHint);
        qCInfo(lcGuiPrompter).noquote() << "a message box is shown:" << text;
        const int button = box.exec();
        // Closing the window counts as the escape button; without one Windows offers
        // no close, so take the default answer.
        return box.clickedButton() ? answerOf(button) : defaultAnswer(type);
    });
}

QString CGuiPrompter::openFileName(QWidget *parent, const QString &caption, const QString &path,
                                   const QString &filter)
{
    // The temporary dialog lives until the end of the full expression, so Run() has already
    // returned the path by value when the dialog is destroyed.
    return onUiThread([&] {
        return FileDialogs::Run(*FileDialogs::Make(FileDialogs::Kind::Open, parentOr(parent), caption, path, filter));
    });
}

QString CGuiPrompter::saveFileName(QWidget *parent, const QString &caption, const QString &path,
                                   const QString &filter)
{
    return onUiThread([&] {
        return FileDialogs::Run(*FileDialogs::Make(FileDialogs::Kind::Save, parentOr(parent), caption, path, filter));
    });
}

bool CGuiPrompter::printDialog(QPrinter *printer, QWidget *parent)
{
    return onUiThread([&] {
        // The dialog edits the caller's printer in place; the return value only tells whether the
        // user accepted.
        QPrintDialog dialog(printer, parentOr(parent));
        return dialog.exec() == QDialog::Accepted;
    });
}

bool CGuiPrompter::openUrl(const QUrl &url)
{
    return onUiThread([&] { return QDesktopServices::openUrl(url); });
}

void InstallGuiPrompter()
{
    // A function-local static, so the registered pointer stays valid after this function returns,
    // and a repeated call registers the same object again.
    static CGuiPrompter gui;
    CPrompter::setDefault(&gui);
}

bool CGuiPrompter::chooseColor(QWidget *parent, quint32 &colour)
{
    return onUiThread([&] {
        // COLORREF keeps red in the low byte.
        const QColor start(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
        const QColor chosen = QColorDialog::getColor(start, parentOr(parent));
        // A cancelled dialog yields an invalid colour; the caller's value then stays untouched.
        if (!chosen.isValid())
            return false;
        // Packs in the order unpacked above: 0x336699 gives red 0x99, green 0x66 and blue 0x33,
        // which shift back to 0x336699. Bits above the low 24 are not carried over.
        colour = quint32(chosen.red()) | (quint32(chosen.green()) << 8) | (quint32(chosen.blue()) << 16);
        return true;
    });
}

bool CGuiPrompter::chooseDataSource(QWidget *parent, const QStringList &dataSources,
                                    QString &connectString)
{
    return onUiThread([&] {
        // connectString is both the dialog's starting text and its result, and is overwritten only
        // after acceptance.
        CDataSourceDlg dialog(dataSources, connectString, parentOr(parent));
        if (dialog.exec() != QDialog::Accepted)
            return false;
        connectString = dialog.connectString();
        return true;
    });
}

QString CGuiPrompter::chooseFolder(QWidget *parent, const QString &caption, const QString &path)
{
    return onUiThread([&] {
        return FileDialogs::Run(*FileDialogs::Make(FileDialogs::Kind::Folder, parentOr(parent), caption, path));
    });
}
