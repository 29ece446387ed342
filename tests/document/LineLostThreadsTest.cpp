// The serial adapter is pulled in the middle of a run and plugged in again at the same
// path: the document and the bus connection over a pseudo-terminal, with the document's
// monitor running.
#include "CmdFixture.h"

#include "analyser/CCmdOstrel.h"
#include "analyser/CCmdPimbra.h"
#include "analyser/CDevicePump.h"
#include "analyser/CMervik.h"
#include "brontil/base/CComm.h"
#include "sim/SimAnalyser.h"

#include <QThread>
#include <chrono>
#include <thread>

using Script = SimUnits::TestScript;
using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

namespace {

// The times of every write and open on the port.
struct PortLog
{
    std::mutex mutex;
    std::vector<SteadyClock::time_point> writes;   // guarded by mutex
    std::vector<SteadyClock::time_point> opens;    // guarded by mutex

    int count(const std::vector<SteadyClock::time_point> &list, SteadyClock::time_point from,
              SteadyClock::time_point to)
    {
        std::lock_guard lock(mutex);
        return int(std::count_if(list.begin(), list.end(), [&](auto t) { return t >= from && t < to; }));
    }
};

class CountingComm : public CComm
{
public:
    explicit CountingComm(std::shared_ptr<PortLog> log) : m_log(std::move(log)) {}
    using CComm::Open;
    bool Open(const char *name) override
    {
        {
            std::lock_guard lock(m_log->mutex);
            m_log->opens.push_back(SteadyClock::now());
        }
        return CComm::Open(name);
    }
    bool Write(const void *buffer, quint32 count, quint32 *done) override
    {
        {
            std::lock_guard lock(m_log->mutex);
            m_log->writes.push_back(SteadyClock::now());
        }
        return CComm::Write(buffer, count, done);
    }

private:
    std::shared_ptr<PortLog> m_log;
};

const QList<double> kDownTo30 = {200, 150, 120, 100, 80, 60, 45, 30};

} // namespace

class LineLostThreads : public CmdFixture
{
protected:
    // Runs the UI thread's events for a while.
    static void runFor(std::chrono::milliseconds time)
    {
        const auto until = SteadyClock::now() + time;
        while (SteadyClock::now() < until) {
            QCoreApplication::sendPostedEvents();
            std::this_thread::sleep_for(5ms);
        }
    }
    // waitFor with a longer limit, for what the monitor does every few seconds.
    static bool waitLong(const std::function<bool()> &condition) { return waitFor(condition, 15s); }
    int messageCount(const QString &text) const { return int(TestEnv::prompter().messages().count(text)); }

    RecordingPane pane;
};

// One lost-line message besides the run's question, no write while the port is gone and
// the monitor's reopening at most every few seconds; Abort leaves the position stopped,
// 取消测试 frees it with nothing stored, and once the adapter is back the monitor restores
// the line (one status line) and a new run completes, with the same program.
TEST_F(LineLostThreads, AdapterPulledMidRunAndPluggedInAgain)
{
    SimAnalyser line("AC");
    SimUnits units("AC");
    units.setMemory('A', SimUnits::configuredImage('A'));
    units.setMemory('C', SimUnits::configuredImage('C'));
    units.setTestScript(Script::neverAccelerates());
    units.silence('A', 'I', -1);   // the run waits in its polls when the adapter goes
    units.setPumpBusyPolls(1);
    units.install(line);
    line.start();
    options.bFixedPort = true;
    options.strPort = line.stablePath();

    auto log = std::make_shared<PortLog>();
    TestDoc &d = makeDoc("Avrel", false);
    auto owned = std::make_unique<CCmdOstrel>(options, [log] {
        return std::make_unique<CMervik>(std::make_unique<CountingComm>(log));
    });
    owned->Connect();
    placeSinglePosition(d, std::move(owned), &pane);
    d.realInit = true;
    d.monitorInterval = 100ms;
    d.StartMonitor();

    const QString lost = QString::fromUtf8(CCmd::kLineLostText);
    prompter().answer(IDOK);      // the lost line's message
    prompter().answer(IDRETRY);   // the adapter is still out: the question comes again
    prompter().answer(IDABORT);
    ASSERT_TRUE(d.StartSingleTest(0));
    ASSERT_TRUE(waitFor([&] { return !units.requests('A', 'I').isEmpty(); }));
    line.unplug();
    const auto pulled = SteadyClock::now();

    ASSERT_TRUE(waitFor([&] { return d.holes[0].bStopped; }));
    EXPECT_EQ(d.holes[0].nState, 5);
    EXPECT_FALSE(d.bInitialised);
    // Out for a while: the monitor tries the path now and then, and nothing is written.
    runFor(4500ms);
    const auto replugged = SteadyClock::now();
    // The write that found the line gone may come just after the pull.
    const auto settled = pulled + 300ms;
    const double seconds = std::chrono::duration<double>(replugged - settled).count();
    EXPECT_LE(log->count(log->writes, settled, replugged), int(seconds));
    // The monitor's tries every three seconds, and the one of the operator's Retry.
    const int opens = log->count(log->opens, settled, replugged);
    EXPECT_GE(opens, 1);
    EXPECT_LE(opens, int(seconds / 3.0) + 2);

    const QStringList messages = prompter().messages();
    EXPECT_EQ(messages.count(lost), 1);
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_EQ(messages.first(), lost);
    EXPECT_EQ(prompter().calls().size(), 3) << messages.join(" | ").toStdString();

    // 取消测试 frees the stopped position; nothing was stored for it.
    d.CancelTest(0);
    EXPECT_EQ(d.holes[0].nState, 0);
    EXPECT_FALSE(d.holes[0].bStopped);
    if (auto stored = record(1)) {
        EXPECT_TRUE(stored->GetFieldValue("ViscRaw").isNull());
        EXPECT_TRUE(stored->GetFieldValue("全血粘度数据").isNull());
    }

    // Back at the same path: the monitor reopens it and initialises the units.
    units.silence('A', 'I', 0);
    units.setTestScript(Script::cassonSample(2.0, 1.0, kDownTo30));
    units.clearJournal();
    line.replug();
    ASSERT_TRUE(waitLong([&] { return d.bInitialised.load(); }));
    EXPECT_FALSE(d.pCmd->LineLost());
    EXPECT_FALSE(units.requests('A', 'E').isEmpty()) << "the units were initialised";
    EXPECT_EQ(d.TakeStatusLine(), QString::fromUtf8(CHemraDoc::kLineBackText));
    EXPECT_TRUE(d.TakeStatusLine().isEmpty());

    // A new run completes.
    ASSERT_TRUE(d.StartSingleTest(0));
    ASSERT_TRUE(waitLong([&] { return d.holes[0].nSerial == 2; })) << d.holes[0].nState;
    auto stored = record(1);
    ASSERT_NE(stored, nullptr);
    EXPECT_FALSE(stored->GetFieldValue("ViscRaw").isNull());
    EXPECT_EQ(prompter().messages().count(lost), 1);

    d.SetCommand(nullptr);
    line.stop();
}

// The initialisation thread of the first queued test finds the line gone: it tells the
// operator through the command layer's boxes, on the UI thread, never from the thread that
// holds the unit locks, and not a second time beside the command layer's own message; the
// position waits, untaken, for the line.
TEST_F(LineLostThreads, InitialisationThreadReportsTheLostLineThroughTheCommandLayer)
{
    SimAnalyser line("ABC");
    SimUnits units("ABC");
    for (char u : QByteArray("ABC"))
        units.setMemory(u, SimUnits::configuredImage(u));
    units.install(line);
    line.start();
    options.bFixedPort = true;
    options.strPort = line.stablePath();

    struct ThreadPrompter : CScriptedPrompter
    {
        QStringList threads;   // where each box was asked for
        int messageBox(const QString &text, const QString &caption, UINT type) override
        {
            threads << (QThread::currentThread() == QCoreApplication::instance()->thread() ? "ui" : "worker");
            return CScriptedPrompter::messageBox(text, caption, type);
        }
    } boxes;
    PrompterOverride use(boxes);

    TestDoc &d = makeDoc("Bexan", false);
    auto owned = std::make_unique<CCmdPimbra>(options);
    owned->Connect();
    CCmdPimbra &cmd = *owned;
    d.SetCommand(std::move(owned));
    d.SetScreenServices(&screens);
    d.realInit = true;
    d.realInitThread = true;
    line.unplug();
    int busy = 0;
    cmd.PumpUnit()->ReadPumpStatus(&busy);   // this exchange finds the line gone
    ASSERT_TRUE(cmd.LineLost());

    ASSERT_TRUE(d.QueueTest(5, 0, -1, false, true));
    // The UI thread runs its events only once the thread has ended, so both messages, the
    // thread's and the command layer's own, wait at once.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (d.bInitRunning && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_FALSE(d.bInitRunning);
    EXPECT_EQ(d.seams, (QStringList{"StartInitThread", "Init"}));
    settle();
    EXPECT_EQ(boxes.messages(), QStringList{QString::fromUtf8(CCmd::kLineLostText)});
    EXPECT_EQ(boxes.threads, QStringList{"ui"});
    EXPECT_EQ(d.holes[5].nState, 1);
    EXPECT_EQ(cmd.GetRunCount(), 0);

    d.SetCommand(nullptr);
    line.stop();
}
