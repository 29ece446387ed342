// The document's threads: the connection and its monitor on the simulated analyser in
// process, the alarm sound, the maintenance and initialisation threads, and closing the
// document while they run.
#include "CmdFixture.h"

#include "analyser/CCmdPimbra.h"
#include "analyser/CDevicePump.h"
#include "analyser/CStringException.h"
#include "analyser/CUserException.h"
#include "document/DocumentCommands.h"
#include "document/DocumentSettings.h"
#include "document/IDocumentDialogs.h"
#include "model/AppSettings.h"
#include "platform/CSettingsStore.h"

#include <condition_variable>

namespace {

constexpr UINT kIdleUpdate = 0x363;
constexpr UINT kResumeQueue = 0x510;

// The main window as the document's threads see it: keeps what they post, and resumes
// the queue on 0x510 as the main frame does.
class MainWindowStandIn : public QObject
{
public:
    CHemraDoc *doc = nullptr;
    QList<UINT> messages;

protected:
    bool event(QEvent *e) override
    {
        CMessageEvent *m = CMessageEvent::from(e);
        if (!m)
            return QObject::event(e);
        messages << m->message();
        if (m->message() == kResumeQueue && doc)
            doc->KickQueue();
        return true;
    }
};

// A command object whose operations are scripted: each records its call and whether every
// listed lock was held by its thread; one may fail, or block until released or closed.
struct MaintCmd : CCmd
{
    std::mutex mutex;   // guards calls, failWith, blocking, released, closed
    std::condition_variable wake;
    QStringList calls;
    std::function<void()> failWith;
    bool blocking = false;
    bool released = false;
    bool closed = false;
    RankedMutex lockA{LockRankArm, "a"};
    RankedMutex lockB{LockRankFluidics, "b"};

    MaintCmd() : CCmd(false) {}
    void CollectLocks(std::vector<RankedMutex *> &locks) override
    {
        locks.push_back(&lockA);
        locks.push_back(&lockTest);
        locks.push_back(&lockB);
    }
    // True when another thread can take none of the locks.
    bool allLocksHeld()
    {
        std::vector<RankedMutex *> locks;
        CollectLocks(locks);
        bool held = true;
        std::thread([&] {
            for (RankedMutex *l : locks) {
                if (l->try_lock()) {
                    held = false;
                    l->unlock();
                }
            }
        }).join();
        return held;
    }
    void op(const QString &what)
    {
        const QString entry = what + (allLocksHeld() ? " locked" : "");
        std::unique_lock lock(mutex);
        calls << entry;
        wake.notify_all();
        if (blocking) {
            wake.wait(lock, [&] { return released || closed; });
            if (closed)
                throw CUserException();
        }
        if (failWith) {
            auto fail = failWith;
            lock.unlock();
            fail();
        }
    }
    QStringList takeCalls()
    {
        std::lock_guard lock(mutex);
        return std::exchange(calls, {});
    }
    bool waitForCall()
    {
        std::unique_lock lock(mutex);
        return wake.wait_for(lock, std::chrono::seconds(5), [&] { return !calls.isEmpty(); });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        wake.notify_all();
    }

    void Connect(int) override {}
    void Mix(int) override {}
    void AddSample(int) override {}
    void CleanNeedle(int kind) override { op(QString("CleanNeedle %1").arg(kind)); }
    void Clean(int p, bool capillary, bool async) override
    {
        op(QString("Clean %1 %2 %3").arg(p).arg(int(capillary)).arg(int(async)));
    }
    void Drain(int) override { op("Drain"); }
    void Enqueue(int p) override
    {
        std::lock_guard lock(mutex);
        calls << QString("Enqueue %1").arg(p);
    }
    bool RunTest(CPointArray *, quint32, CSendTest *, QString *) override { return true; }
    bool WriteParamsToInstrument() override { return true; }
    bool LoadParamsFromInstrument() override { return true; }
    void Close() override
    {
        std::lock_guard lock(mutex);
        closed = true;
        wake.notify_all();
    }
};

// The wait dialog and the dialogs of the intensive maintenance; each status is handed to
// the test.
struct HookWait : IWaitDialog
{
    std::function<void(const QString &)> &onStatus;
    explicit HookWait(std::function<void(const QString &)> &hook) : onStatus(hook) {}
    void SetStatus(const QString &text) override { onStatus(text); }
    bool CheckCancelButton() override { return false; }
};

struct HookDialogs : IDocumentDialogs
{
    std::function<void(const QString &)> onStatus;
    std::unique_ptr<IWaitDialog> NewWaitDialog(const QString &) override { return std::make_unique<HookWait>(onStatus); }
    std::optional<int> AskNumber(const QString &, int) override { return std::nullopt; }
    bool RunAutoClean(int &, int &) override { return false; }
    void PrintRecord(CHemraRecordset &) override {}
    void SetWaitCursor(bool) override {}
    int CurrentLevel() const override { return 0; }
};

} // namespace

class DocThreads : public CmdFixture
{
protected:
    void TearDown() override
    {
        tdoc.reset();
        CmdFixture::TearDown();
    }
    ThreadDoc &make(const char *model)
    {
        tdoc.reset();
        modelScope.reset();
        modelScope = std::make_unique<CaliFixture::ModelScope>(model);
        tdoc = std::make_unique<ThreadDoc>(host);
        tdoc->monitorInterval = std::chrono::milliseconds(2);
        tdoc->SetMainWindow(CMailbox::of(&window));
        window.doc = tdoc.get();
        return *tdoc;
    }
    MaintCmd &withMaintCmd(ThreadDoc &d)
    {
        auto owned = std::make_unique<MaintCmd>();
        MaintCmd &ref = *owned;
        d.SetCommand(std::move(owned));
        return ref;
    }
    bool ended(ThreadDoc &d)
    {
        return waitFor([&] { return !d.bMaintRunning && window.messages.contains(kIdleUpdate); });
    }

    MainWindowStandIn window;
    std::unique_ptr<ThreadDoc> tdoc;
};

// The monitor takes temperatures from -10 to 50 °C only, keeps the last one after a
// failed read, and gives no liquid word before its first reading.
TEST_F(DocThreads, MonitorReadsTemperatureAndLiquid)
{
    ThreadDoc &d = make("Bexani");
    EXPECT_EQ(d.LiquidWord(), CHemraDoc::kLiquidAllClear);   // no alarm before a reading
    d.makeCmd = [this] { return std::make_unique<CCmdPimbra>(options, factory()); };
    sim.setReplySequence('C', 'H', {std::nullopt});
    ASSERT_TRUE(d.Connect());
    const struct
    {
        std::optional<QByteArray> reply;
        float expect;
    } cases[] = {
        {QByteArray("02000200"), 36.6f},    // 51.2 °C
        {QByteArray("FF9BFF9B"), 36.6f},    // -10.1 °C
        {QByteArray("FF9CFF9C"), -10.0f},
        {QByteArray("01F401F4"), 50.0f},
        {std::nullopt, 36.6f},               // a failed read
    };
    for (const auto &c : cases) {
        sim.setReplySequence('A', 'L', {c.reply});
        const int seen = sim.requestCount('A', 'L');
        ASSERT_TRUE(waitFor([&] { return sim.requestCount('A', 'L') >= seen + 1; }));
        d.fTemperature = 36.6f;
        const int now = sim.requestCount('A', 'L');
        ASSERT_TRUE(waitFor([&] { return sim.requestCount('A', 'L') >= now + 2; }));
        EXPECT_FLOAT_EQ(d.fTemperature, c.expect) << (c.reply ? c.reply->constData() : "silent");
    }
    EXPECT_FALSE(d.bLiquidRead);
    EXPECT_EQ(d.LiquidWord(), CHemraDoc::kLiquidAllClear);
    // The first reading, then failed reads keep it.
    const int before = sim.requestCount('C', 'H');
    sim.setReplySequence('C', 'H', {QByteArray("03"), std::nullopt});
    ASSERT_TRUE(waitFor([&] { return sim.requestCount('C', 'H') >= before + 4; }));
    EXPECT_TRUE(d.bLiquidRead);
    EXPECT_EQ(d.LiquidWord(), 3u);
}

// Under "/Sim" the monitor reads nothing.
TEST_F(DocThreads, SimulatedAnalyserIsNotRead)
{
    ThreadDoc &d = make("Bexani");
    host.simulated = true;
    options.bSim = true;
    d.makeCmd = [this] { return std::make_unique<CCmdPimbra>(options, factory()); };
    ASSERT_TRUE(d.Connect());
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(sim.requests().isEmpty());
    EXPECT_FALSE(d.bLiquidRead);
    EXPECT_TRUE(d.bInitialised);
}

// A connection that fails is reported and leaves no command object.
TEST_F(DocThreads, FailedConnectionLeavesNoCommand)
{
    ThreadDoc &d = make("Bexani");
    d.makeCmd = [this] { return std::make_unique<CCmdPimbra>(options, factory()); };
    prepareDriver = [](SimPortsDriver &driver) { driver.ports.clear(); };
    EXPECT_FALSE(d.Connect());
    EXPECT_EQ(d.pCmd, nullptr);
    EXPECT_EQ(prompter().messages().size(), 1);
}

// The alarm beeps until it is acknowledged.
TEST_F(DocThreads, AlarmBeepsUntilAcknowledged)
{
    ThreadDoc &d = make("Bexan");
    d.SetAlarmSound(true);
    d.SetAlarmSound(true);   // one thread only
    auto beeps = [&] {
        std::lock_guard lock(sound.mutex);
        return sound.beeps.size();
    };
    ASSERT_TRUE(waitFor([&] { return beeps() >= 2; }));
    CommandState state;
    ASSERT_TRUE(d.OnUpdateCommand(ID_ALARM_ACK, state));
    EXPECT_TRUE(state.enabled);
    d.OnCommand(ID_ALARM_ACK);
    ASSERT_TRUE(waitFor([&] { return !d.IsAlarmSounding(); }));
    const qsizetype after = beeps();
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(beeps(), after);
    {
        std::lock_guard lock(sound.mutex);
        EXPECT_EQ(sound.beeps.first(), qMakePair(2000, 500));
    }
    d.OnUpdateCommand(ID_ALARM_ACK, state);
    EXPECT_FALSE(state.enabled);
    // It can sound again.
    d.SetAlarmSound(true);
    ASSERT_TRUE(waitFor([&] { return beeps() > after; }));
}

// The five operations; 1 and 3 run under every lock; each ends with 0x363 and its flag
// cleared.
TEST_F(DocThreads, MaintenanceOperations)
{
    const struct
    {
        int command;
        QStringList calls;
    } cases[] = {
        {ID_CLEAN_NEEDLE, {"CleanNeedle 0"}},
        {ID_CLEAN_CELL, {"Clean -1 0 0 locked", "Clean -1 0 0 locked", "Clean -1 0 0 locked"}},
        {ID_DRAIN, {"Drain"}},
        {ID_MAINTAIN, {"Clean -1 0 0 locked", "Clean -1 0 0 locked", "Clean -1 0 0 locked", "CleanNeedle 0 locked"}},
        {ID_CLEAN_CAPILLARY, {"Clean -1 1 0"}},
    };
    for (const auto &c : cases) {
        ThreadDoc &d = make("Bexan");
        MaintCmd &cmd = withMaintCmd(d);
        window.messages.clear();
        ASSERT_TRUE(d.OnCommand(c.command));
        ASSERT_TRUE(ended(d)) << c.command;
        EXPECT_EQ(cmd.takeCalls(), c.calls) << c.command;
    }
}

// A failure releases the locks and is reported; the user exception is silent.
TEST_F(DocThreads, MaintenanceFailures)
{
    for (bool silent : {false, true}) {
        ThreadDoc &d = make("Bexan");
        MaintCmd &cmd = withMaintCmd(d);
        prompter().clear();
        window.messages.clear();
        cmd.failWith = [silent] {
            if (silent)
                throw CUserException();
            throw CStringException(QStringLiteral("清洗失败"));
        };
        d.StartMaintenance(3);
        ASSERT_TRUE(ended(d));
        EXPECT_EQ(cmd.takeCalls(), QStringList{"Clean -1 0 0 locked"});
        EXPECT_FALSE(cmd.allLocksHeld());
        EXPECT_EQ(prompter().messages(), silent ? QStringList() : QStringList{"清洗失败"});
    }
}

// While a maintenance runs, the maintenance commands are disabled and none starts.
TEST_F(DocThreads, RunningMaintenanceDisablesTheCommands)
{
    ThreadDoc &d = make("Bexan");
    MaintCmd &cmd = withMaintCmd(d);
    cmd.blocking = true;
    ASSERT_TRUE(d.StartMaintenance(0));
    ASSERT_TRUE(cmd.waitForCall());
    for (int id : {ID_CLEAN_NEEDLE, ID_CLEAN_CELL, ID_DRAIN, ID_MAINTAIN, ID_MAINTAIN_INTENSIVE}) {
        CommandState state;
        ASSERT_TRUE(d.OnUpdateCommand(id, state));
        EXPECT_FALSE(state.enabled) << id;
    }
    EXPECT_FALSE(d.StartMaintenance(2));
    cmd.release();
    ASSERT_TRUE(ended(d));
    CommandState state;
    d.OnUpdateCommand(ID_DRAIN, state);
    EXPECT_TRUE(state.enabled);
}

// The first queued test starts the initialisation; one that raises leaves bInitDone clear,
// yet the queue resumes through 0x510.
TEST_F(DocThreads, InitialisationThatRaisesStillResumesTheQueue)
{
    ThreadDoc &d = make("Bexan");
    host.simulated = true;
    MaintCmd &cmd = withMaintCmd(d);
    cmd.failWith = [] { throw CStringException(QStringLiteral("初始化失败")); };
    ASSERT_TRUE(d.QueueTest(5, 0, -1, false, true));
    ASSERT_TRUE(waitFor([&] { return window.messages.contains(kResumeQueue); }));
    EXPECT_FALSE(d.bInitDone);
    EXPECT_FALSE(d.bInitRunning);
    EXPECT_EQ(window.messages, (QList<UINT>{kIdleUpdate, kResumeQueue}));
    EXPECT_EQ(cmd.takeCalls(), (QStringList{"Clean -1 0 0 locked", "Enqueue 5"}));
    EXPECT_FALSE(cmd.allLocksHeld());

    // The next first entry initialises again, and this time it completes.
    d.CancelTest(5);
    cmd.failWith = nullptr;
    window.messages.clear();
    ASSERT_TRUE(d.QueueTest(6, 0, -1, false, true));
    ASSERT_TRUE(waitFor([&] { return window.messages.contains(kResumeQueue); }));
    EXPECT_TRUE(d.bInitDone);
}

// Closing while a maintenance or the initialisation runs joins them before the command
// object goes.
TEST_F(DocThreads, ClosingJoinsTheRunningThreads)
{
    for (bool init : {false, true}) {
        ThreadDoc &d = make("Bexan");
        host.simulated = true;
        MaintCmd &cmd = withMaintCmd(d);
        cmd.blocking = true;
        if (init)
            ASSERT_TRUE(d.QueueTest(0, 0, -1, false, true));
        else
            ASSERT_TRUE(d.StartMaintenance(1));
        ASSERT_TRUE(cmd.waitForCall());
        EXPECT_TRUE(d.CanCloseFrame());
        EXPECT_EQ(d.pCmd, nullptr);
        EXPECT_FALSE(d.bMaintRunning);
        EXPECT_FALSE(d.bInitRunning);
        EXPECT_TRUE(prompter().messages().isEmpty());
    }
}

// A mixing started while the intensive maintenance runs waits for its locks: it sends
// nothing before the maintenance has ended.
TEST_F(DocThreads, MixingWaitsForTheIntensiveMaintenance)
{
    ThreadDoc &d = make("Bexan");
    auto owned = std::make_unique<CCmdPimbra>(options, factory());
    CCmdPimbra &cmd = *owned;
    d.SetCommand(std::move(owned));
    cmd.Connect();
    cmd.bNeedleRinseDue = false;
    CPumpParams &p = cmd.PumpUnit()->PumpParams();
    p.aspirateUlPerStep = p.dispenseUlPerStep = 0.5f;
    CSettingsStore(CSettingsStore::kWorkstation).WriteProfileInt(AppSettings::kSettings, DocumentSettings::kSoakTime, 1);
    std::atomic<bool> mixed{false};
    cmd.pWnd->PushInterceptor([&](UINT message, WPARAM, LPARAM) {
        if (message == WM_CMD_MIXED)
            mixed = true;
        return true;
    });
    HookDialogs dialogs;
    qsizetype atSoak = -1, afterWaiting = -1;
    dialogs.onStatus = [&](const QString &text) {
        if (text == "吸入清洗液...")
            cmd.Mix(0);
        if (text.startsWith("浸泡中") && atSoak < 0) {
            atSoak = sim.requests().size();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            afterWaiting = sim.requests().size();
        }
    };
    d.SetDocumentDialogs(&dialogs);
    prompter().answer(IDOK);
    d.OnCommand(ID_MAINTAIN_INTENSIVE);
    ASSERT_GE(atSoak, 0) << prompter().messages().join(" / ").toStdString();
    EXPECT_EQ(afterWaiting, atSoak);
    EXPECT_EQ(prompter().messages().size(), 1);   // only the question before it
    ASSERT_TRUE(waitFor([&] { return bool(mixed); }));
    EXPECT_GT(sim.requests().size(), afterWaiting);
}
