// A workstation in "/Sim" on the test's program folder, started as the program starts
// (termination signals, real dialogs and message boxes), that puts itself into one state
// and prints "ready" once it is there; the signal test then ends it with a signal.
//
// hemra_signal_child <state>
//   box          a message box is open
//   dialog       a modal dialog (the login dialog) is open
//   run          a batch of positions 1 to 3 runs on the simulated analyser
//   question     the run's 重试/忽略/中止 question is open (every measurement fails)
//   lostline     the command layer's lost-line box is open
//   options      设置 → 选项, the service sheet, is open
//   steady       the steady-state dialog measures its pre-run
//   calibration  the calibration sheet measures a standard
//   repeat       the repeatability sheet (system check) measures
#include "analyser/CCmdPimbra.h"
#include "app/AppLocale.h"
#include "app/CHemraApp.h"
#include "app/CMainFrame.h"
#include "app/QuitSignals.h"
#include "document/CHemraDoc.h"
#include "document/DocumentCommands.h"
#include "model/AppSettings.h"
#include "pages/C485PropertySheet.h"
#include "pages/CCaliPage.h"
#include "pages/CRepeatPage.h"
#include "pages/CStableTestDlg.h"
#include "platform/CPrompter.h"
#include "platform/CSettingsStore.h"
#include "platformgui/CGuiPrompter.h"
#include "screens/CGroupInputDlg.h"
#include "widgets/CInputDlg.h"
#include "widgets/CWaitDlg.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <clocale>
#include <cstdio>
#include <functional>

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

// The batch entry and a standard's nominal viscosity are filled in as an operator would;
// every other dialog is shown.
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
        if (auto *input = dynamic_cast<CInputDlg *>(&dialog)) {
            input->valueEdit()->setText(QStringLiteral("20"));
            input->accept();
            return input->result();
        }
        return CHemraApp::RunModal(dialog);
    }
};

// The model's command set, whose measurements fail at once (the run asks its question) or
// last until the shut-down (the measuring dialogs stay in their measurement).
class ChildSet : public CCmdPimbra
{
public:
    enum class Runs { Fail, UntilShutDown };
    ChildSet(const BusOptions &options, Runs runs) : CCmdPimbra(options), m_runs(runs) {}
    bool RunTest(CPointArray *, quint32, CSendTest *, QString *error) override
    {
        while (m_runs == Runs::UntilShutDown && !ShuttingDown())
            QThread::msleep(20);
        if (error)
            *error = QStringLiteral("加速超时!");
        return false;
    }

private:
    const Runs m_runs;
};

void useChildSet(ChildApp &app, ChildSet::Runs runs)
{
    auto set = std::make_unique<ChildSet>(app.GetBusOptions(), runs);
    set->Connect();
    app.Document()->SetCommand(std::move(set));
}

// Calls the step every 20 ms until it gives true.
void repeatUntil(QObject *parent, std::function<bool()> step)
{
    auto *timer = new QTimer(parent);
    QObject::connect(timer, &QTimer::timeout, parent, [timer, step] {
        timer->stop();   // the step may run an event loop of its own
        if (!step())
            timer->start();
    });
    timer->start(20);
}

template<class T>
T *shownModal()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (auto *widget = qobject_cast<T *>(modal))
        return widget;
    return modal ? modal->findChild<T *>() : nullptr;
}

bool waitDialogShown()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<CWaitDlg *>(w) && w->isVisible())
            return true;
    return false;
}

// Says "ready" once the condition holds.
void readyWhen(QObject *parent, std::function<bool()> condition)
{
    repeatUntil(parent, [condition] {
        if (!condition())
            return false;
        ready();
        return true;
    });
}

// Opens the command's dialog on the set whose measurements last until the shut-down, starts
// the measurement of its part T once it is shown, and says "ready" once it measures.
template<class T>
void measureIn(ChildApp &app, int command, void (*start)(T &), std::function<bool()> measuring)
{
    useChildSet(app, ChildSet::Runs::UntilShutDown);
    repeatUntil(&app, [start] {
        T *part = shownModal<T>();
        if (part)
            start(*part);
        return part != nullptr;
    });
    readyWhen(&app, std::move(measuring));
    app.Document()->OnCommand(command);
}

void enter(ChildApp &app, const QString &mode)
{
    CHemraDoc *doc = app.Document();
    if (mode == QLatin1String("question")) {
        useChildSet(app, ChildSet::Runs::Fail);
        readyWhen(&app, [] { return shownModal<QMessageBox>() != nullptr; });
        doc->pCmd->StartTest(0, 0);
    } else if (mode == QLatin1String("lostline")) {
        readyWhen(&app, [] { return shownModal<QMessageBox>() != nullptr; });
        doc->pCmd->OnLineState(false);
    } else if (mode == QLatin1String("options")) {
        readyWhen(&app, [] { return shownModal<C485PropertySheet>() != nullptr; });
        doc->OnCommand(ID_OPTIONS);
    } else if (mode == QLatin1String("steady")) {
        measureIn<CStableTestDlg>(app, ID_STEADY_STATE, [](CStableTestDlg &dialog) { dialog.OnStart(); }, [] {
            const CStableTestDlg *dialog = shownModal<CStableTestDlg>();
            return dialog && dialog->Running();
        });
    } else if (mode == QLatin1String("calibration")) {
        measureIn<CCaliPage>(app, ID_CALIBRATE, [](CCaliPage &page) { page.OnAdd(); }, waitDialogShown);
    } else if (mode == QLatin1String("repeat")) {
        measureIn<CRepeatPage>(app, ID_SYSTEM_CHECK, [](CRepeatPage &page) { page.OnStart(); }, waitDialogShown);
    } else if (mode == QLatin1String("box")) {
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
