// Whole autosampler runs through the document on the simulated analyser: the command
// layer's state machine drives the autosampler and capillary sets from mixing to
// cleaning, in process and over a pseudo-terminal, and the command object can be
// deleted in the middle of a run.
#include "CmdFixture.h"

#include "analyser/CCmdPimbra.h"
#include "analyser/CCmdQuenvaPlus.h"
#include "analyser/CDeviceMotor.h"
#include "analyser/CDevicePump.h"
#include "analyser/CMotorParams.h"
#include "analyser/CPumpParams.h"
#include "sim/SimAnalyser.h"

#include <chrono>
#include <thread>

using namespace std::chrono_literals;

namespace {

const QList<double> kDownTo30 = {200, 150, 120, 100, 80, 60, 45, 30};
constexpr SampleCode kCapillaryPlasma = kCapillaryChannel | 1;

// The states of the watched positions each time the document announces a state change.
struct StateView : IDocumentView
{
    CHemraDoc *doc = nullptr;
    QList<int> watched;
    QList<QList<int>> snapshots;

    void OnUpdate(IDocumentView *, int hint, void *) override
    {
        if (hint != CHemraDoc::HINT_POSITION_STATE || !doc)
            return;
        QList<int> states;
        for (int p : watched)
            states << doc->holes[size_t(p)].nState;
        if (snapshots.isEmpty() || snapshots.last() != states)
            snapshots << states;
    }
    // The states one position went through from waiting on, repeats dropped. Mixed (3)
    // is announced only when the position has to wait for its sampling.
    QList<int> path(int index) const
    {
        QList<int> list;
        for (const QList<int> &s : snapshots) {
            const int state = s[index];
            if ((list.isEmpty() && state == 0) || state == 3 || (!list.isEmpty() && list.last() == state))
                continue;
            list << state;
        }
        return list;
    }
    bool ever(const std::function<bool(const QList<int> &)> &condition) const
    {
        return std::any_of(snapshots.begin(), snapshots.end(), condition);
    }
};

} // namespace

class AutosamplerRun : public CmdFixture
{
protected:
    void TearDown() override
    {
        if (doc)
            doc->SetCommand(nullptr);
        if (line)
            line->stop();
        CmdFixture::TearDown();
    }
    // The set on the document of the model, connected through the factory's transport
    // (in process) or the options' port; volumes as the analyser leaves the factory.
    template<class Cmd>
    Cmd &start(const char *model)
    {
        TestDoc &d = makeDoc(model, false);
        auto owned = line ? std::make_unique<Cmd>(options) : std::make_unique<Cmd>(options, factory());
        owned->Connect();
        Cmd &cmd = *owned;
        d.SetCommand(std::move(owned));
        d.SetScreenServices(&screens);
        d.bInitDone = true;
        d.nLiquid = 4;   // the liquids fine, the waste container not full
        states.doc = &d;
        d.AddView(&states);
        CPumpParams &p = cmd.PumpUnit()->PumpParams();
        p.aspirateUlPerStep = p.dispenseUlPerStep = p.samplingUlPerStep = 0.5f;
        cmd.MotorUnit()->MotorParams().plasmaUseSensor = 1;
        return cmd;
    }
    // The analyser on a pseudo-terminal, found on the options' port.
    SimUnits &onPseudoTerminal()
    {
        line = std::make_unique<SimAnalyser>("ABCD");
        for (char u : QByteArray("ABC"))
            lineUnits.setMemory(u, SimUnits::configuredImage(u));
        lineUnits.install(*line);
        line->start();
        options.bFixedPort = true;
        options.strPort = line->portPath();
        return lineUnits;
    }
    void queue(const QList<QPair<int, SampleCode>> &positions)
    {
        for (const auto &position : positions)
            states.watched << position.first;
        for (const auto &[p, code] : positions) {
            ASSERT_TRUE(doc->QueueTest(p, code, -1, false, false));
        }
    }
    bool allDone() const
    {
        for (int p : states.watched)
            if (doc->holes[size_t(p)].nState != 6 || doc->pCmd->IsQueued(p))
                return false;
        return doc->pCmd->GetRunCount() == 0;
    }
    void expectStored()
    {
        for (int p : states.watched) {
            SCOPED_TRACE(p);
            EXPECT_NE(record(doc->holes[size_t(p)].nSerial), nullptr);
            EXPECT_EQ(states.path(int(states.watched.indexOf(p))), (QList<int>{1, 2, 4, 5, 6}));
        }
    }

    StateView states;
    std::unique_ptr<SimAnalyser> line;
    SimUnits lineUnits;
};

// Two whole-blood positions and one capillary-plasma position on a model with both
// channels: each goes from waiting to done, the capillary position is mixed while the
// first is tested and then tested beside it, the second whole-blood position waits
// behind the capillary one; every result is stored.
TEST_F(AutosamplerRun, BothChannelsSideBySide)
{
    clock.setSleepHook([](quint32) { std::this_thread::sleep_for(50us); });
    start<CCmdQuenvaPlus>("BexanPlus");
    sim.setTestScript(SimUnits::TestScript::cassonSample(2.0, 1.0, kDownTo30));
    sim.holdTest(true);
    queue({{0, 0}, {1, 0}, {2, kCapillaryPlasma}});
    // The channels alternate in the run queue.
    EXPECT_EQ(doc->queue[1], 2u);
    // The capillary position is tested while the first one's test stands still.
    ASSERT_TRUE(waitFor([&] { return !sim.requests('D', 'I').isEmpty(); })) << states.snapshots.size();
    ASSERT_TRUE(waitFor([&] { return doc->holes[2].nState == 6; }));
    EXPECT_EQ(doc->holes[0].nState, 5);
    sim.holdTest(false);
    ASSERT_TRUE(waitFor([&] { return allDone(); }));
    expectStored();
    EXPECT_TRUE(states.ever([](const QList<int> &s) { return s[0] == 5 && (s[2] == 2 || s[2] == 3); }));
    EXPECT_TRUE(states.ever([](const QList<int> &s) { return s[0] == 5 && s[2] == 5; }));
    // Position 1 was taken only once the capillary position had left the run.
    EXPECT_FALSE(states.ever([](const QList<int> &s) { return s[1] >= 2 && s[2] < 6; }));
    // The capillary was rinsed once, after its test.
    EXPECT_EQ(sim.requests('D', 'H').size(), 1);
    EXPECT_TRUE(prompter().messages().isEmpty()) << prompter().messages().join(",").toStdString();
}

// Two whole-blood positions of the autosampler set over a pseudo-terminal: the second is
// mixed while the first is tested.
TEST_F(AutosamplerRun, TwoPositionsOverAPseudoTerminal)
{
    SimUnits &units = onPseudoTerminal();
    start<CCmdPimbra>("Bexan");
    units.setTestScript(SimUnits::TestScript::cassonSample(2.0, 1.0, kDownTo30));
    units.setPumpBusyPolls(1);
    queue({{3, 0}, {4, 0}});
    ASSERT_TRUE(waitFor([&] { return allDone(); }));
    expectStored();
    EXPECT_TRUE(states.ever([](const QList<int> &s) { return s[0] == 5 && (s[1] == 2 || s[1] == 3); }));
    EXPECT_FALSE(units.cuttingDiscRunning());
    EXPECT_TRUE(prompter().messages().isEmpty()) << prompter().messages().join(",").toStdString();
}

// The adapter is pulled while the first of two positions is mixed: the lost line's message
// names it and what frees it, it ends as stopped, and the second is not taken without the
// line. Once the monitor has the line back the run goes on with the second, while the
// first stays stopped until a retest frees it and runs it to its result.
TEST_F(AutosamplerRun, LineLostWhileMixing)
{
    SimUnits &units = onPseudoTerminal();
    options.strPort = line->stablePath();
    CCmdPimbra &cmd = start<CCmdPimbra>("Bexan");
    // The volumes go into the units too: the line's return reads the blocks back.
    ASSERT_TRUE(cmd.WriteParamsToInstrument());
    units.setTestScript(SimUnits::TestScript::cassonSample(2.0, 1.0, kDownTo30));
    units.setPumpBusyPolls(1000000);   // the mixing waits for its needle pump
    doc->monitorInterval = 50ms;
    doc->lineRetryInterval = 200ms;
    doc->StartMonitor();
    queue({{3, 0}, {4, 0}});
    ASSERT_TRUE(waitFor([&] { return doc->holes[3].nState == 2 && units.pumpMoves() > 0; }));
    line->unplug();
    ASSERT_TRUE(waitFor([&] { return CHemraDoc::IsStopped(doc->holes[3]); }));
    settle();
    QStringList messages = prompter().messages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QString::fromUtf8(CCmd::kLineLostText)));
    EXPECT_TRUE(messages[0].contains(QStringLiteral("孔位 4 "))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("取消测试")));
    EXPECT_EQ(doc->holes[4].nState, 1);

    units.setPumpBusyPolls(1);
    line->replug();
    ASSERT_TRUE(waitFor([&] { return doc->holes[4].nState == 6 && cmd.GetRunCount() == 0; }, 15s))
        << doc->holes[4].nState;
    EXPECT_NE(record(doc->holes[4].nSerial), nullptr);
    EXPECT_TRUE(CHemraDoc::IsStopped(doc->holes[3]));
    EXPECT_EQ(doc->queue.Find(3), -1);

    // A retest frees it, for the same number.
    const int serial = doc->holes[3].nSerial;
    ASSERT_TRUE(doc->QueueTest(3, 0, -1, false, false));
    EXPECT_FALSE(doc->holes[3].bStopped);
    ASSERT_TRUE(waitFor([&] { return doc->holes[3].nState == 6 && cmd.GetRunCount() == 0; }, 15s))
        << doc->holes[3].nState;
    EXPECT_EQ(doc->holes[3].nSerial, serial);
    EXPECT_NE(record(serial), nullptr);
    EXPECT_EQ(prompter().messages().size(), 1) << prompter().messages().join(" | ").toStdString();
}

// Deleting the command object while a position is sampled and the next mixed returns at
// once; nothing reaches a handler afterwards and the analyser hears nothing more.
TEST_F(AutosamplerRun, DeletedDuringARun)
{
    clock.setSleepHook([](quint32) { std::this_thread::sleep_for(200us); });
    start<CCmdPimbra>("Bexan");
    sim.setTestScript(SimUnits::TestScript::cassonSample(2.0, 1.0, kDownTo30));
    sim.setPumpBusyPolls(3);
    queue({{0, 0}, {1, 0}});
    ASSERT_TRUE(waitFor([&] { return doc->holes[1].nState == 2; }));
    const auto begun = std::chrono::steady_clock::now();
    doc->SetCommand(nullptr);
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 2s);
    const int requests = int(sim.requests().size());
    const int snapshots = int(states.snapshots.size());
    view.hints.clear();
    QCoreApplication::sendPostedEvents();
    std::this_thread::sleep_for(20ms);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(view.hints.isEmpty());
    EXPECT_EQ(int(states.snapshots.size()), snapshots);
    EXPECT_EQ(int(sim.requests().size()), requests);
    EXPECT_TRUE(prompter().messages().isEmpty());
}
