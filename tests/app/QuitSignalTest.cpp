// Termination signals end a workstation child process within ten seconds whatever it shows
// (a message box, a modal dialog, a running simulated test), asking nothing, through its
// own shut-down, and leave its databases sound.
#include "model/CHemraRecordset.h"
#include "platform/Database.h"
#include "support/TestEnv.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <gtest/gtest.h>
#include <csignal>

namespace {

constexpr int StartLimitMs = 60000;
constexpr int QuitLimitMs = 10000;

// Reads the child's output until a line holds the marker; false when it ended first.
bool waitForLine(QProcess &child, QProcess::ProcessChannel channel, const QByteArray &marker, QByteArray &seen)
{
    child.setReadChannel(channel);
    QElapsedTimer timer;
    timer.start();
    while (!seen.contains(marker)) {
        if (child.state() != QProcess::Running || timer.elapsed() > StartLimitMs)
            return false;
        child.waitForReadyRead(200);
        seen += channel == QProcess::StandardOutput ? child.readAllStandardOutput() : child.readAllStandardError();
    }
    return true;
}

void expectSound(const QString &path)
{
    SCOPED_TRACE(path.toStdString());
    ASSERT_TRUE(QFile::exists(path));
    Database db;
    db.Open(path);
    CHemraRecordset check(&db);
    check.Open(Recordset::dbOpenSnapshot, QStringLiteral("PRAGMA integrity_check"));
    EXPECT_EQ(check.GetFieldValue(0).text(), QStringLiteral("ok"));
}

// Sends the signal once the child is where it should be; expects it gone within the limit
// by its own shut-down (exit code 0, not the watchdog's), and the databases sound (when the
// start had made them).
void endWith(QProcess &child, int signal, bool databases = true)
{
    // Let the box or dialog's own event loop run.
    QThread::msleep(300);
    QElapsedTimer timer;
    timer.start();
    ::kill(pid_t(child.processId()), signal);
    const bool ended = child.waitForFinished(QuitLimitMs + 2000);
    const qint64 took = timer.elapsed();
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    const QByteArray errors = child.readAllStandardError();
    ASSERT_TRUE(ended) << errors.toStdString();
    EXPECT_LT(took, QuitLimitMs);
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << errors.toStdString();
    for (const char *name : {"Data.mdb", "QC.mdb", "Library.mdb"}) {
        if (databases || QFile::exists(TestEnv::programFolder() + QLatin1String(name)))
            expectSound(TestEnv::programFolder() + QLatin1String(name));
    }
}

// The signal child put into the state, ended with the signal once it is there.
void endChildIn(const char *state, int signal)
{
    QProcess child;
    child.start(QStringLiteral(HEMRA_BINARY_DIR "/bin/hemra_signal_child"), {QString::fromLatin1(state)});
    ASSERT_TRUE(child.waitForStarted(StartLimitMs));
    QByteArray seen;
    ASSERT_TRUE(waitForLine(child, QProcess::StandardOutput, "ready", seen)) << child.readAllStandardError().toStdString();
    endWith(child, signal);
}

} // namespace

// hemra /Sim on a fresh program folder: under its first modal dialog (the model selection),
// each signal ends it; with the model given, under the box that says it is not calibrated,
// SIGTERM does.
TEST(QuitSignal, WorkstationUnderItsStartDialogsEndsOnEachSignal)
{
    const struct
    {
        int signal;
        QStringList arguments;
        QByteArray marker;
        bool databases;   // made by then
    } cases[] = {
        {SIGTERM, {"/Sim"}, "the model selection dialog is shown", false},
        {SIGINT, {"/Sim"}, "the model selection dialog is shown", false},
        {SIGHUP, {"/Sim"}, "the model selection dialog is shown", false},
        {SIGTERM, {"/Sim", "/Type", "Bexani"}, "a message box is shown: 仪器还没有标定!", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.marker.toStdString() + " " + std::to_string(c.signal));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("hemra.app.info=true\nhemra.prompter.gui.info=true"));
        child.setProcessEnvironment(env);
        child.start(QStringLiteral(HEMRA_BINARY_DIR "/bin/hemra"), c.arguments);
        ASSERT_TRUE(child.waitForStarted(StartLimitMs));
        QByteArray seen;
        ASSERT_TRUE(waitForLine(child, QProcess::StandardError, c.marker, seen)) << seen.toStdString();
        endWith(child, c.signal, c.databases);
    }
}

// The workstation under the command layer's own boxes, the service sheet and the measuring
// dialogs and sheets, which all use the command object that the shut-down releases from
// inside their event loops: each signal ends it cleanly (under the sanitizers too).
TEST(QuitSignal, WorkstationEndsUnderTheCommandObjectsBoxesAndDialogsOnEachSignal)
{
    for (const char *state : {"question", "lostline", "options", "steady", "calibration", "repeat"}) {
        for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(std::string(state) + " " + std::to_string(signal));
            endChildIn(state, signal);
        }
    }
}

// The workstation (its start's box answered) under a message box, a modal dialog and a
// running simulated batch:
// SIGTERM ends it each time without a question (during the run "正在测试, 确实要退出吗?"
// would otherwise wait for an answer).
TEST(QuitSignal, WorkstationEndsOnSigtermWhateverItShows)
{
    for (const char *state : {"box", "dialog", "run"}) {
        SCOPED_TRACE(state);
        endChildIn(state, SIGTERM);
    }
}
