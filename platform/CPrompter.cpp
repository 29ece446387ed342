/*
 * Decides who answers the program's questions to the operator. instance() tries the installed
 * prompter, then the default one, and at last a built-in one that logs the message and gives the
 * default button's answer. The two pointers and the quitting flag are atomics, so they can be set
 * and read from different threads. The optional dialogs report a cancel unless a prompter
 * overrides them.
 */
#include "platform/CPrompter.h"

#include <QLoggingCategory>
#include <QUrl>
#include <atomic>

namespace {

Q_LOGGING_CATEGORY(lcPrompter, "hemra.prompter")

// Stands in where no window can be shown (a program without widgets, or before the GUI
// prompter is set): the message goes to the log and gets the default button's answer.
class CLogPrompter : public CPrompter
{
public:
    int messageBox(const QString &text, const QString &caption, UINT type) override
    {
        qCWarning(lcPrompter).noquote() << caption << text;
        return defaultAnswer(type);
    }
    QString openFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(QWidget *, const QString &, const QString &, const QString &) override { return {}; }
    bool printDialog(QPrinter *, QWidget *) override { return false; }
    bool openUrl(const QUrl &url) override
    {
        qCWarning(lcPrompter) << "cannot open" << url.toString();
        return false;
    }
};

// Raw pointers that are not deleted here: a prompter must stay alive until it is replaced and no
// call into it is still running.
std::atomic<CPrompter *> g_prompter {nullptr};
std::atomic<bool> g_quitting {false};
std::atomic<CPrompter *> g_default {nullptr};

} // namespace

CPrompter::~CPrompter() = default;

int CPrompter::defaultAnswer(UINT type)
{
    static const int buttons[][3] = {
        {IDOK, 0, 0},                    // MB_OK
        {IDOK, IDCANCEL, 0},             // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},    // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},         // MB_YESNOCANCEL
        {IDYES, IDNO, 0},                // MB_YESNO
        {IDRETRY, IDCANCEL, 0},          // MB_RETRYCANCEL
    };
    // A default button the type does not have falls back to the first one.
    const UINT kind = type & MB_TYPEMASK;
    // Shifts the default-button bits down to a column index: MB_YESNO | MB_DEFBUTTON2 is 0x104, so
    // kind is 4, def is 1 and the answer is IDNO.
    const UINT def = (type & MB_DEFMASK) >> 8;
    if (kind > MB_RETRYCANCEL)
        return IDOK;
    // The bound on def is tested first, because the mask lets values up to 15 through and a row
    // has three cells. MB_OKCANCEL with MB_DEFBUTTON3 reaches a 0 cell and gives IDOK.
    if (def > 2 || buttons[kind][def] == 0)
        return buttons[kind][0];
    return buttons[kind][def];
}

int CPrompter::escapeAnswer(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
    case MB_YESNOCANCEL:
    case MB_RETRYCANCEL:
        return IDCANCEL;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNO:
        return IDNO;
    default:
        return IDOK;
    }
}

void CPrompter::setQuitting() { g_quitting = true; }

bool CPrompter::quitting() { return g_quitting; }

CPrompter &CPrompter::instance()
{
    if (CPrompter *installed = g_prompter.load())
        return *installed;
    if (CPrompter *fallback = g_default.load())
        return *fallback;
    static CLogPrompter log;
    return log;
}

void CPrompter::setInstance(CPrompter *prompter)
{
    g_prompter = prompter;
}

void CPrompter::setDefault(CPrompter *prompter)
{
    g_default = prompter;
}

bool CPrompter::chooseDataSource(QWidget *, const QStringList &, QString &)
{
    return false;
}

QString CPrompter::chooseFolder(QWidget *, const QString &, const QString &)
{
    return QString();
}

bool CPrompter::chooseColor(QWidget *, quint32 &)
{
    return false;
}
