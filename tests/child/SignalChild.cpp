// A workstation in "/Sim" on the test's program folder, started as the program starts
// (termination signals, real dialogs and message boxes), that puts itself into one state
// and prints "ready" once it is there; the signal test then ends it with a signal.
//
// hemra_signal_child box|dialog|run
//   box     a message box is open
//   dialog  a modal dialog (the login dialog) is open
//   run     a batch of positions 1 to 3 runs on the simulated analyser
#include "app/AppLocale.h"
#include "app/CHemraApp.h"
#include "app/CMainFrame.h"
#include "app/QuitSignals.h"
#include "document/CHemraDoc.h"
#include "document/DocumentCommands.h"
#include "model/AppSettings.h"
#include "platform/CPrompter.h"
#include "platform/CSettingsStore.h"
#include "platformgui/CGuiPrompter.h"
#include "screens/CGroupInputDlg.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <clocale>
#include <cstdio>

namespace {

// The start on a fresh folder says "仪器还没有标定!": that box is answered here, so that the
// states are entered from the main window; every later box is shown.
class StartPrompter : public CPrompter
{
public:
    explicit StartPrompter(CPrompter &shown) : m_shown(shown) {}
    bool started = false;
    int messageBox(const QString &text, const QString &caption, UINT type) override
    {
        return started ? m_shown.messageBox(text, caption, type) : defaultAnswer(type);
    }
    QString openFileName(QWidget *parent, const QString &caption, const QString &path, const QString &filter) override
    {
        return m_shown.openFileName(parent, caption, path, filter);
    }
    QString saveFileName(QWidget *parent, const QString &caption, const QString &path, const QString &filter) override
    {
        return m_shown.saveFileName(parent, caption, path, filter);
    }
    bool printDialog(QPrinter *printer, QWidget *parent) override { return m_shown.printDialog(printer, parent); }
    bool openUrl(const QUrl &url) override { return m_shown.openUrl(url); }

private:
    CPrompter &m_shown;
};

void ready()
{
    std::printf("ready\n");
    std::fflush(stdout);
}

// The batch entry is filled in as an operator would; every other dialog is shown.
class ChildApp : public CHemraApp
{
public:
    int RunModal(QDialog &dialog) override
    {
        if (auto *entry = dynamic_cast<CGroupInputDlg *>(&dialog)) {
            entry->Edit(CGroupInputDlg::IDC_FIRST_HOLE)->setText(QStringLiteral("1"));
            entry->Edit(CGroupInputDlg::IDC_LAST_HOLE)->setText(QStringLiteral("3"));
            entry->accept();
            return entry->result();
        }
        return CHemraApp::RunModal(dialog);
    }
};

void enter(ChildApp &app, const QString &mode)
{
    if (mode == QLatin1String("box")) {
        ready();
        AfxMessageBox(QStringLiteral("请确认"), MB_YESNO | MB_ICONQUESTION);
    } else if (mode == QLatin1String("dialog")) {
        ready();
        app.OnLogin();
    } else if (mode == QLatin1String("run")) {
        app.MainFrame()->UpdateCommandUI();
        app.MainFrame()->Action(ID_WHOLE_BLOOD_TEST)->trigger();
        auto *poll = new QTimer(&app);
        QObject::connect(poll, &QTimer::timeout, &app, [&app, poll] {
            const CHemraDoc *doc = app.Document();
            for (int i = 0; doc && i < 3; ++i) {
                if (doc->holes[size_t(i)].nState >= 2 && doc->holes[size_t(i)].nState <= 5) {
                    poll->stop();
                    ready();
                    return;
                }
            }
        });
        poll->start(20);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QApplication qapp(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QuitSignals::Install(&qapp);
    SetApplicationTitle();
    InstallGuiPrompter();
    if (argc != 2)
        return 2;
    const QString mode = QString::fromLatin1(argv[1]);
    {
        // No login prompt at the start: the states are entered from here.
        CSettingsStore settings(CSettingsStore::kWorkstation);
        settings.WriteProfileInt(AppSettings::kSettings, AppSettings::kPromptLog, 0);
    }
    StartPrompter start(CPrompter::instance());
    CPrompter::setInstance(&start);
    int result = 0;
    {
        ChildApp app;
        if (!app.InitInstance({QStringLiteral("/Sim"), QStringLiteral("/Type"), QStringLiteral("Bexani")}))
            return 1;
        QTimer::singleShot(0, &app, [&app, &start, mode] {
            start.started = true;
            enter(app, mode);
        });
        if (!QuitSignals::Received())
            result = QApplication::exec();
        app.ExitInstance();
    }
    CPrompter::setInstance(nullptr);
    return result;
}
