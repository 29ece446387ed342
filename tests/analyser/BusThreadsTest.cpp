// The bus connection with threads: the serial transport to a simulated analyser on its
// own thread, and runs on a worker while the connection is destroyed.
#include "BusFixture.h"

#include "analyser/CDevicePump.h"
#include "analyser/CDeviceTest.h"
#include "analyser/CMervik.h"
#include "analyser/CUserException.h"
#include "model/CPointArray.h"
#include "sim/SimAnalyser.h"
#include "support/CScriptedPrompter.h"
#include "support/Pty.h"

#include <atomic>
#include <chrono>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace {

// The serial transport over a fixed list of pseudo-terminals instead of the machine's ports.
class PtyMervik : public CMervik
{
public:
    explicit PtyMervik(QStringList ports) : m_ports(std::move(ports)) {}
    bool EnumPorts(QStringList &names) override
    {
        names = m_ports;
        return true;
    }

private:
    QStringList m_ports;
};

bool bytesWaiting(int fd)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

} // namespace

using BusConnect = BusFixture;
using BusRunTest = BusFixture;
using Script = SimUnits::TestScript;

// The first pseudo-terminal is silent, the second is the analyser: the connection passes
// the first after its tries and takes the second, with the blocks from the units' memory.
// Naming the analyser's port alone never touches the silent one.
TEST_F(BusConnect, FindsTheAnalyserAmongPseudoTerminals)
{
    Pty silent;
    SimAnalyser line("AC");
    SimUnits units("AC");
    units.setMemory('A', SimUnits::configuredImage('A'));
    units.setMemory('C', SimUnits::configuredImage('C'));
    units.install(line);
    line.start();

    for (bool fixed : {false, true}) {
        SCOPED_TRACE(fixed ? "/COM" : "port list");
        options.bFixedPort = fixed;
        options.strPort = line.portPath();
        const int old = CurrentModelIndex();
        SetCurrentModelIndex(FindModel(QStringLiteral("Avrel")));
        CCmd485 cmd(options, [&] {
            return std::make_unique<PtyMervik>(QStringList{silent.slavePath(), line.portPath()});
        });
        SetCurrentModelIndex(old);

        cmd.Connect();
        ASSERT_NE(cmd.Driver(), nullptr);
        EXPECT_EQ(cmd.TestUnit()->GetVersion(), "1.2.3");
        EXPECT_EQ(cmd.PumpUnit()->GetVersion(), "1.2.5");
        EXPECT_EQ(cmd.TestUnit()->TestParams().clockFrequency, 4000000.0f);
        EXPECT_EQ(cmd.PumpUnit()->PumpParams().cuttingDiscForce, 1800);
        // The serial text keeps ten characters of its eleven bytes.
        QStringList versions;
        cmd.ShowVersions(versions);
        EXPECT_EQ(versions, (QStringList{"测试组件版本：1.2.3 SN: HM-A-00012",
                                         "泵组件版本：1.2.5 SN: HM-C-00078"}));
        EXPECT_EQ(bytesWaiting(silent.masterFd()), !fixed);
        char drain[4096];
        while (bytesWaiting(silent.masterFd()) && ::read(silent.masterFd(), drain, sizeof drain) > 0) {
        }
        EXPECT_TRUE(TestEnv::prompter().messages().isEmpty());
    }
    line.stop();
}

// On the serial line: a run waiting for its unit (a rotational one for a silent test unit,
// a capillary one for a busy capillary unit) is woken when the connection is destroyed and
// ends with the silent user exception; the units go only after the run has left them.
TEST_F(BusConnect, DestroyingTheConnectionWakesARunOnTheLine)
{
    const struct
    {
        const char *model;
        QByteArray units;
        quint32 code;
        char unit, command;   // the request the waiting run repeats
    } cases[] = {
        {"Avrel", "AC", 0, 'A', 'I'},
        {"AvrelPlus", "ABCD", 0x10001, 'D', 'B'},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        SimAnalyser line(c.units);
        SimUnits units(c.units);
        for (char u : QByteArray("ABC"))
            units.setMemory(u, SimUnits::configuredImage(u));
        units.install(line);
        units.setTestScript(SimUnits::TestScript::neverAccelerates());
        units.silence('A', 'I', -1);
        units.setStatusSequence('D', QList<int>(1000000, 1));
        line.start();
        options.bFixedPort = true;
        options.strPort = line.portPath();
        const int old = CurrentModelIndex();
        SetCurrentModelIndex(FindModel(QString::fromLatin1(c.model)));
        auto cmd = std::make_unique<CCmd485>(options);
        SetCurrentModelIndex(old);
        cmd->Connect();
        units.clearJournal();

        std::atomic<RunOutcome> outcome{RunOutcome::Running};
        std::thread worker = runInBackground(cmd.get(), outcome, c.code);
        const auto polled = [&] {
            for (const SimRequest &r : units.requests())
                if (r.unit == c.unit && r.command == c.command)
                    return true;
            return false;
        };
        while (!polled())
            std::this_thread::yield();
        cmd.reset();
        worker.join();
        EXPECT_EQ(outcome, RunOutcome::UserException);
        line.stop();
    }
}

// Destroying the connection while a run (rotational, or capillary) waits between its polls:
// the destruction closes the port, then waits until the run has left its unit before the
// units go; the run ends with the silent user exception.
TEST_F(BusRunTest, DestroyingTheConnectionWaitsForAWaitingRun)
{
    const struct
    {
        const char *model;
        quint32 code;
    } cases[] = {{"Avrel", 0}, {"AvrelPlus", 0x10001}};
    sim.setTestScript(Script::neverAccelerates());
    sim.setStatusSequence('D', QList<int>(1000, 1));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.model);
        auto cmd = connected(c.model);
        std::atomic<bool> waiting{false};
        std::atomic<bool> release{false};
        clock.setSleepHook([&](quint32) {
            if (!waiting.exchange(true)) {
                while (!release)
                    std::this_thread::yield();
            }
        });
        std::atomic<RunOutcome> outcome{RunOutcome::Running};
        std::thread worker = runInBackground(cmd.get(), outcome, c.code);
        while (!waiting)
            std::this_thread::yield();
        std::atomic<bool> destroyed{false};
        std::thread destroyer([&] {
            cmd.reset();
            destroyed = true;
        });
        while (!driver->closed)
            std::this_thread::yield();
        // The run still sits in its wait: the destruction must not get past it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(destroyed);
        release = true;
        destroyer.join();
        worker.join();
        clock.setSleepHook({});
        EXPECT_EQ(outcome, RunOutcome::UserException);
    }
}
