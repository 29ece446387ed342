// The command layer's workers: the test worker and its question, whole single-position
// runs on the simulated analyser (in process and over a pseudo-terminal), error reports
// under a lock, and the shut-down while workers run.
#include "CmdFixture.h"

#include "analyser/CCmdOstrel.h"
#include "analyser/CDevicePump.h"
#include "sim/SimAnalyser.h"

#include <chrono>
#include <thread>

using Script = SimUnits::TestScript;
using namespace std::chrono_literals;

namespace {

const QList<double> kDownTo30 = {200, 150, 120, 100, 80, 60, 45, 30};

// A command set whose measurement fails a given number of times; every try leaves a whole
// curve in the sink, as a run that failed at its end would.
struct FailingCmd : ScriptedCmd
{
    std::atomic<int> failures;
    std::atomic<int> runs{0};
    QString error;
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);   // UI thread

    FailingCmd(QStringList &log, int failing, QString text = {})
        : ScriptedCmd(log), failures(failing), error(std::move(text)) {}
    ~FailingCmd() override { *alive = false; }
    void StartTest(SampleCode code, int p) override { CCmd::StartTest(code, p); }
    bool RunTest(CPointArray *, quint32, CSendTest *sink, QString *text) override
    {
        ++runs;
        for (const CPointF &p : CaliFixture::rawCurve([](double s) { return CaliFixture::casson(2.0, 1.0, s); },
                                                      std::vector<double>(kDownTo30.begin(), kDownTo30.end())))
            sink->AddPoint(p.x, p.y);
        if (failures.fetch_sub(1) <= 0)
            return true;
        *text = error;
        return false;
    }
    // A worker that reports an error while it holds lockTest.
    void reportUnderLock(std::atomic<bool> &holding)
    {
        StartWorker([this, &holding](std::stop_token) {
            std::lock_guard test(lockTest);
            holding = true;
            std::this_thread::sleep_for(20ms);   // the UI thread is waiting for the lock by now
            PostErrorReport(QStringLiteral("组件无应答"), MB_OK);
        });
    }
};

} // namespace

class CmdRunThreads : public CmdFixture
{
protected:
    // Position 1 of an autosampler model in its test, as OnSampleAdded leaves it.
    FailingCmd &testing(int failures, QString error = {})
    {
        TestDoc &d = makeDoc("Bexan", false);
        FailingCmd &cmd = attach<FailingCmd>(d, calls, failures, std::move(error));
        d.queue.Add(1);
        d.holes[1].nSerial = 1;
        d.holes[1].nState = 5;
        cmd.runDeque.push_back(1);
        return cmd;
    }
};

// Five failed tries ask Abort/Retry/Ignore (stop icon, Retry preselected): Retry tries five
// times more, Ignore checks the result as if measured, Abort leaves the position stuck
// until it is cancelled.
TEST_F(CmdRunThreads, TestWorkerAsksAfterFiveFailures)
{
    {
        SCOPED_TRACE("Retry");
        FailingCmd &cmd = testing(7);
        prompter().answer(IDRETRY);
        cmd.StartTest(0, 1);
        ASSERT_TRUE(waitFor([&] { return doc->holes[1].nState == 6; }));
        EXPECT_EQ(cmd.runs, 8);
        EXPECT_EQ(prompter().messages(), QStringList{"测试过程中发生未知错误."});
        EXPECT_EQ(prompter().calls()[0].type, MB_ABORTRETRYIGNORE | MB_ICONSTOP | MB_DEFBUTTON2);
        EXPECT_NE(record(1), nullptr);
        EXPECT_EQ(calls.filter("Clean"), QStringList{"Clean 1 0 1"});
    }
    {
        SCOPED_TRACE("Ignore");
        prompter().clear();
        FailingCmd &cmd = testing(1000, "加速超时!");
        prompter().answer(IDIGNORE);
        cmd.StartTest(0, 1);
        ASSERT_TRUE(waitFor([&] { return doc->holes[1].nState == 6; }));
        EXPECT_EQ(cmd.runs, 5);
        EXPECT_EQ(prompter().messages(), QStringList{"加速超时!"});
        // The last try's curve went through result checking and was stored.
        auto stored = record(1);
        ASSERT_NE(stored, nullptr);
    }
    {
        SCOPED_TRACE("Abort");
        prompter().clear();
        FailingCmd &cmd = testing(1000);
        prompter().answer(IDABORT);
        cmd.StartTest(0, 1);
        ASSERT_TRUE(waitFor([&] { return doc->holes[1].bStopped; }));
        EXPECT_EQ(cmd.runs, 5);
        EXPECT_EQ(doc->holes[1].nState, 5);
        // The failed tries' points were dropped before each retry: one curve is left.
        EXPECT_EQ(doc->holes[1].CopyRaw().GetSize(), kDownTo30.size() + 1);
        doc->CancelTest(1);
        EXPECT_EQ(doc->holes[1].nState, 0);
        EXPECT_EQ(doc->queue.GetSize(), 0);
        EXPECT_EQ(cmd.GetRunCount(), 0);
    }
}

// A box's own event loop runs what is posted meanwhile: a lost line's message and the run's
// question, arriving together, are shown one after the other, never one over the other.
TEST_F(CmdRunThreads, MessageAndQuestionNeverStack)
{
    struct NestingPrompter : CScriptedPrompter
    {
        int depth = 0;
        int deepest = 0;
        int messageBox(const QString &text, const QString &caption, UINT type) override
        {
            deepest = std::max(deepest, ++depth);
            QCoreApplication::sendPostedEvents();   // as the box's own loop would
            const int answer = CScriptedPrompter::messageBox(text, caption, type);
            --depth;
            return answer;
        }
    } nesting;
    PrompterOverride use(nesting);
    FailingCmd &cmd = testing(1000, "加速超时!");
    nesting.answer(IDOK);
    nesting.answer(IDABORT);
    cmd.StartTest(0, 1);
    while (cmd.runs < CCmd::kTestTries)
        std::this_thread::yield();
    std::this_thread::sleep_for(20ms);   // the question is posted by now
    cmd.OnLineState(false);
    ASSERT_TRUE(waitFor([&] { return doc->holes[1].bStopped; }));
    EXPECT_EQ(nesting.deepest, 1);
    EXPECT_EQ(nesting.messages(), (QStringList{QString::fromUtf8(CCmd::kLineLostText), "加速超时!"}));
    EXPECT_FALSE(doc->bInitialised);
}

// A termination signal closes the main window from inside a box of the command layer (the
// run's question, the lost line's message): the shut-down leaves the command object, whose
// window is still handling the message that opened the box, until the box has returned,
// and it goes once the UI thread is back at its event loop.
TEST_F(CmdRunThreads, ShutDownUnderItsOwnBoxKeepsTheObjectUntilTheBoxReturns)
{
    struct ClosingPrompter : CScriptedPrompter
    {
        std::function<void()> onBox;
        int messageBox(const QString &text, const QString &caption, UINT type) override
        {
            const int answer = CScriptedPrompter::messageBox(text, caption, type);
            if (onBox)
                std::exchange(onBox, nullptr)();
            return answer;
        }
    } closing;
    PrompterOverride use(closing);
    const struct
    {
        const char *box;
        std::function<void(FailingCmd &)> open;
    } cases[] = {
        {"question", [](FailingCmd &cmd) { cmd.StartTest(0, 1); }},
        {"lost line", [](FailingCmd &cmd) { cmd.OnLineState(false); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.box);
        FailingCmd &cmd = testing(1000, "加速超时!");
        const std::shared_ptr<bool> alive = cmd.alive;
        bool aliveAfterShutDown = false;
        closing.onBox = [&] {
            closing.answer(IDYES);   // "正在测试, 确实要退出吗?"
            EXPECT_TRUE(doc->CanCloseFrame());
            EXPECT_EQ(doc->pCmd, nullptr);
            aliveAfterShutDown = *alive;
        };
        c.open(cmd);
        ASSERT_TRUE(waitFor([&] { return !*alive; }));
        EXPECT_TRUE(aliveAfterShutDown);
        EXPECT_EQ(closing.messages().size(), 2);
        closing.clear();
    }
}

// A worker posts its error report: the UI thread waiting for the worker's lock gets it,
// and the box comes only when the UI thread runs its events.
TEST_F(CmdRunThreads, ErrorReportUnderALockDoesNotWaitForTheUiThread)
{
    FailingCmd &cmd = testing(0);
    std::atomic<bool> holding{false};
    cmd.reportUnderLock(holding);
    while (!holding)
        std::this_thread::yield();
    {
        std::lock_guard test(cmd.lockTest);
        EXPECT_TRUE(prompter().messages().isEmpty());
    }
    ASSERT_TRUE(waitFor([&] { return !prompter().messages().isEmpty(); }));
    EXPECT_EQ(prompter().messages(), QStringList{"组件无应答"});
}

class CmdSingleRun : public CmdFixture
{
protected:
    // The single-position set of the model on the document, with its pane.
    CCmdOstrel &start(const char *model, std::unique_ptr<CCmdOstrel> owned = {})
    {
        TestDoc &d = makeDoc(model, false);
        if (!owned) {
            owned = std::make_unique<CCmdOstrel>(options, factory());
            owned->Connect();
        }
        CCmdOstrel &cmd = *owned;
        placeSinglePosition(d, std::move(owned), &pane);
        CPumpParams &p = cmd.PumpUnit()->PumpParams();
        p.wholeBloodCleanRounds = 3;
        p.plasmaCleanRounds = 2;
        return cmd;
    }
    // StartSingleTest and everything after it, to the new current record.
    void runOnce(SampleCode code, int expectedSerialAfter)
    {
        pane.bar.messages.clear();
        ASSERT_TRUE(doc->StartSingleTest(code));
        ASSERT_TRUE(waitFor([&] { return doc->holes[0].nSerial == expectedSerialAfter; })) << doc->holes[0].nState;
        // The next number's record, when there is one, becomes current.
        if (auto next = record(expectedSerialAfter)) {
            ASSERT_NE(doc->pCurrent, nullptr);
            EXPECT_EQ(doc->pCurrent->GetFieldInt("序号"), expectedSerialAfter);
        }
        EXPECT_EQ(doc->holes[0].nState, 6);
        EXPECT_EQ(doc->nMode, 0);
    }
    QString rangeOfLastCleaning() const
    {
        for (auto it = pane.bar.messages.crbegin(); it != pane.bar.messages.crend(); ++it) {
            if (it->first == PBM_SETRANGE)
                return QString::number(it->second);
        }
        return {};
    }
    RecordingPane pane;
};

// StartSingleTest, the test on the analyser with live points, the record stored, the
// automatic cleaning (the first twice its rounds, 0 to 20 with byte 48 = 3, the next 0 to
// 11) and the next current record; a plasma sample cleans with byte 49.
TEST_F(CmdSingleRun, WholeRunsOnTheSimulatedAnalyser)
{
    start("Avrel");
    sim.setTestScript(Script::cassonSample(2.0, 1.0, kDownTo30));
    ASSERT_NE(host.GetTestRecord(2, QDate::currentDate(), true), nullptr);
    runOnce(0, 2);
    EXPECT_NE(doc->pCurrent, nullptr);
    EXPECT_NE(record(1), nullptr);
    EXPECT_EQ(rangeOfLastCleaning(), "20");
    EXPECT_EQ(sim.requests('C', 'L').size(), 13);
    EXPECT_FALSE(view.readings.isEmpty());
    EXPECT_TRUE(status.texts().contains("清洗完成"));

    sim.clearJournal();
    runOnce(0, 3);
    EXPECT_NE(record(2), nullptr);
    EXPECT_EQ(rangeOfLastCleaning(), "11");
    EXPECT_EQ(sim.requests('C', 'L').size(), 7);

    sim.clearJournal();
    sim.setTestScript(Script::cassonSample(1.2, 0.1, {200, 150, 120, 100, 80, 60}));
    runOnce(1, 4);
    EXPECT_EQ(rangeOfLastCleaning(), "8");
    EXPECT_EQ(sim.requests('C', 'L').size(), 5);
    EXPECT_TRUE(prompter().messages().isEmpty());
}

// Asynchronous cleanings post WM_CMD_CLEANED also after an overflow (which pauses and
// reports the drain fault first) and at once on a model without a test unit.
TEST_F(CmdSingleRun, AsynchronousCleaningsAlwaysFinish)
{
    CCmdOstrel &cmd = start("Avrel");
    sim.setOverflowOnPumpMove(3);
    doc->nMode = 4;
    cmd.Clean(0, false, true);
    ASSERT_TRUE(waitFor([&] { return status.texts().contains("清洗完成"); }));
    EXPECT_TRUE(doc->bPaused);
    EXPECT_EQ(prompter().messages(), QStringList{"仪器检测到机芯排水故障，请排除后继续！"});
    EXPECT_EQ(doc->nMode, 0);

    CCmdOstrel &none = start("BexanM");
    sim.clearJournal();
    doc->nMode = 4;
    none.Clean(0, false, true);
    ASSERT_TRUE(waitFor([&] { return doc->nMode == 0; }));
    EXPECT_TRUE(sim.requests().isEmpty());
}

// Deleting the command object while a test runs, or while an asynchronous cleaning waits
// for busy pumps, returns at once; nothing reaches a handler afterwards.
TEST_F(CmdSingleRun, ShutDownWhileWorkersRun)
{
    // Each wait of the product takes a little real time, so the workers are caught mid-way.
    clock.setSleepHook([](quint32) { std::this_thread::sleep_for(200us); });
    for (bool cleaning : {false, true}) {
        SCOPED_TRACE(cleaning ? "cleaning" : "test");
        CCmdOstrel &cmd = start("Avrel");
        if (cleaning) {
            sim.setPumpBusyPolls(1000000000);
            cmd.Clean(0, false, true);
            ASSERT_TRUE(waitFor([&] { return sim.requests('C', 'Q').size() > 5; }));
        } else {
            sim.setTestScript(Script::neverAccelerates());
            ASSERT_TRUE(doc->StartSingleTest(0));
            ASSERT_TRUE(waitFor([&] { return sim.testPolls() > 3; }));
        }
        const auto started = std::chrono::steady_clock::now();
        doc->SetCommand(nullptr);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
        view.hints.clear();
        const int polls = int(sim.requests().size());
        QCoreApplication::sendPostedEvents();
        std::this_thread::sleep_for(20ms);
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(view.hints.isEmpty());
        EXPECT_TRUE(prompter().messages().isEmpty());
        EXPECT_EQ(int(sim.requests().size()), polls);
    }
}

// The same run with the serial transport over a pseudo-terminal.
TEST_F(CmdSingleRun, WholeRunOverAPseudoTerminal)
{
    SimAnalyser line("AC");
    SimUnits units("AC");
    units.setMemory('A', SimUnits::configuredImage('A'));
    units.setMemory('C', SimUnits::configuredImage('C'));
    units.setTestScript(Script::cassonSample(2.0, 1.0, kDownTo30));
    units.setPumpBusyPolls(1);
    units.install(line);
    line.start();
    options.bFixedPort = true;
    options.strPort = line.portPath();

    makeDoc("Avrel", false);
    auto owned = std::make_unique<CCmdOstrel>(options);
    owned->Connect();
    start("Avrel", std::move(owned));
    runOnce(0, 2);
    EXPECT_NE(record(1), nullptr);
    EXPECT_EQ(units.requests('C', 'L').size(), 13);
    EXPECT_FALSE(units.cuttingDiscRunning());
    doc->SetCommand(nullptr);
    line.stop();
}
